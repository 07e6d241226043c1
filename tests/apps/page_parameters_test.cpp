/*
 * Checks how a web page's query string becomes run options and a level. parsePageParameters
 * returns the options, the optional level and a list of problems together, so one bad value is
 * reported without losing the others. The tests go from plain queries through escapes, repeats and
 * unknown names to values that must be refused.
 */
#include <gtest/gtest.h>

#include "apps/web/page_parameters.h"

namespace {

TEST(PageParametersTest, TheQueryBecomesTheRunOptions) {
    PageParameters p = parsePageParameters("?trace=1&autoplay&seed=3&level=12");
    EXPECT_TRUE(p.problems.empty());
    EXPECT_TRUE(p.options.trace);
    EXPECT_TRUE(p.options.autoplay);
    ASSERT_TRUE(p.options.seed);
    EXPECT_EQ(*p.options.seed, 3u);
    ASSERT_TRUE(p.level);
    EXPECT_EQ(*p.level, 12);

    PageParameters none = parsePageParameters("");
    EXPECT_TRUE(none.problems.empty());
    EXPECT_FALSE(none.options.trace || none.options.autoplay || none.options.seed || none.level);
}

TEST(PageParametersTest, FlagsEscapesAndForeignNames) {
    // The leading question mark is optional, the empty pair between the two ampersands is skipped,
    // and utm_source is passed over without a problem. %34%32 decodes to "42" before the number is
    // read.
    PageParameters p = parsePageParameters("trace=true&autoplay=0&&utm_source=chat&seed=%34%32");
    // The streamed part of a gtest check runs only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(p.problems.empty()) << p.problems.front();
    EXPECT_TRUE(p.options.trace);
    EXPECT_FALSE(p.options.autoplay);
    EXPECT_EQ(p.options.seed.value_or(0), 42u) << "percent escapes are decoded";
    EXPECT_TRUE(parsePageParameters("?autoplay=1&autoplay=false").problems.empty());
    EXPECT_FALSE(parsePageParameters("?autoplay=1&autoplay=false").options.autoplay) << "the last one counts";
}

TEST(PageParametersTest, BadValuesAreRefusedOneByOneAndTheRestStands) {
    struct Case {
        const char* query;
        const char* fragment;
    } cases[] = {
        {"seed=abc", "seed needs a whole number, not \"abc\""},
        {"seed=-1", "seed needs a whole number"},
        {"seed=3.5", "seed needs a whole number"},
        {"seed=", "seed needs a whole number"},
        {"seed=99999999999999999999999", "seed needs a whole number"},
        {"trace=yes", "trace needs 1 or 0, not \"yes\""},
        {"autoplay=2", "autoplay needs 1 or 0"},
        {"level=0", "level needs a whole number from 1 to 100000, not \"0\""},
        {"level=100001", "level needs a whole number from 1"},
        {"level=2x", "level needs a whole number from 1"},
        {"level=%3Cb%3E", "not \"<b>\""},
    };
    for (const Case& c : cases) {
        // The bad value sits between two good ones, so the parser has to carry on past a refusal
        // for autoplay to be set.
        PageParameters p = parsePageParameters(std::string("?trace=1&") + c.query + "&autoplay=1");
        ASSERT_EQ(p.problems.size(), 1u) << c.query;
        EXPECT_NE(p.problems[0].find(c.fragment), std::string::npos) << c.query << ": " << p.problems[0];
        EXPECT_TRUE(p.options.trace && p.options.autoplay) << c.query << ": the good parameters stand";
        EXPECT_FALSE(p.options.seed || p.level) << c.query << ": a refused value keeps the default";
    }
    // The value is 5000 characters long and the whole message must stay under 100, so the quoted
    // part has to be cut.
    PageParameters longValue = parsePageParameters("seed=" + std::string(5000, 'x'));
    ASSERT_EQ(longValue.problems.size(), 1u);
    EXPECT_LT(longValue.problems[0].size(), 100u) << "a long value is quoted short";
}

}  // namespace

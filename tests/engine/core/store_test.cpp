#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <csignal>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/storage/store.h"
#include "support/test_host.h"

using namespace engine;
using testing_support::makeTempDir;
using testing_support::writeFile;

TEST(StoreTest, AValueSurvivesARestart) {
    std::string dir = makeTempDir("store");
    {
        Store s(dir);
        EXPECT_EQ(s.getInt("ShowLevel", 1), 1);
        EXPECT_TRUE(s.setInt("ShowLevel", 7));
    }
    Store again(dir);
    EXPECT_EQ(again.getInt("ShowLevel", 1), 7);
}

TEST(StoreTest, AnInterruptedWriteKeepsThePreviousValue) {
    std::string dir = makeTempDir("store");
    Store(dir).setInt("ShowLevel", 4);
    // A crash mid-write leaves only the temporary file half written.
    writeFile(dir + "/store.json.tmp", "{\"ShowLevel\": 5");
    EXPECT_EQ(Store(dir).getInt("ShowLevel", 1), 4);
}

// A write that the system stops part way (here a file-size limit, as a full disk would) fails
// and leaves the saved file exactly as it was, with no temporary file beside it.
TEST(StoreTest, AWriteThatFailsPartWayLeavesTheSavedFileAsItWas) {
    std::string dir = makeTempDir("store");
    Store s(dir);
    ASSERT_TRUE(s.setInt("ShowLevel", 4));
    const auto saved = std::filesystem::file_size(dir + "/store.json");
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    small.rlim_cur = saved + 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    const bool wrote = s.setInt("AKeyLongEnoughToPassTheLimitOfTheFileSize", 123456);
    setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(log.errors().empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/store.json.tmp"));
    Store again(dir);
    EXPECT_EQ(again.getInt("ShowLevel", 1), 4);
    EXPECT_EQ(again.getInt("AKeyLongEnoughToPassTheLimitOfTheFileSize", -1), -1);
}

TEST(StoreTest, ACorruptFileReadsAsEmptyIsKeptAsideAndLogged) {
    struct Case {
        const char* text;
        const char* reason;
    } cases[] = {{"not json", "not valid JSON"},
                 {"[1, 2]", "not a JSON object of saved values"},
                 {"{\"ShowLevel\": \"x\"}", "\"ShowLevel\" is not a whole number"},
                 {"{\"ShowLevel\": 99999999999}", "\"ShowLevel\" is outside the 32-bit range"}};
    for (auto& c : cases) {
        std::string dir = makeTempDir("store");
        writeFile(dir + "/store.json", c.text);
        LogCapture log;
        Store s(dir);
        EXPECT_EQ(s.getInt("ShowLevel", 1), 1) << c.text;
        ASSERT_EQ(log.texts(LogLevel::Warning).size(), 1u) << c.text;
        EXPECT_NE(log.texts(LogLevel::Warning)[0].find(std::string("is corrupt (") + c.reason), std::string::npos)
            << log.texts(LogLevel::Warning)[0];
        EXPECT_TRUE(std::filesystem::exists(dir + "/store.json.corrupt-1")) << c.text;
        EXPECT_TRUE(s.setInt("ShowLevel", 2));
        EXPECT_EQ(Store(dir).getInt("ShowLevel", 1), 2);
    }
}

TEST(StoreTest, AStoreThatCannotBeReadIsReportedAndNeverOverwritten) {
    namespace fs = std::filesystem;
    // Stand-ins for a saved file that exists but cannot be read (permissions do not stop a test
    // run as root): a link to a folder, which a save could simply replace, and a link to a file
    // that is not there now (a drive not mounted).
    struct Case {
        const char* name;
        bool target;
    } cases[] = {{"a link to a folder", true}, {"a dangling link", false}};
    for (const Case& c : cases) {
        std::string dir = makeTempDir("store");
        std::string target = makeTempDir("store-target") + "/kept";
        // With target false nothing is created at the path, so the link made next dangles;
        // creating a symlink does not need its target to exist.
        if (c.target) fs::create_directories(target);
        fs::create_symlink(target, dir + "/store.json");
        LogCapture log;
        Store s(dir);
        EXPECT_EQ(s.getInt("ShowLevel", 1), 1) << c.name;
        ASSERT_EQ(log.errors().size(), 1u) << c.name;
        EXPECT_NE(log.errors()[0].find("store.json"), std::string::npos) << log.errors()[0];
        EXPECT_FALSE(s.setInt("ShowLevel", 2)) << c.name;
        EXPECT_TRUE(fs::is_symlink(dir + "/store.json")) << c.name << ": the saved progress is left alone";
        EXPECT_FALSE(fs::exists(dir + "/store.json.corrupt-1")) << c.name;
    }
}

TEST(StoreTest, APlantedTemporaryLinkIsReplacedNotFollowed) {
    std::string dir = makeTempDir("store");
    std::string victim = makeTempDir("victim") + "/precious.txt";
    writeFile(victim, "keep me");
    std::filesystem::create_symlink(victim, dir + "/store.json.tmp");
    Store s(dir);
    EXPECT_TRUE(s.setInt("ShowLevel", 3));
    std::ifstream in(victim);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "keep me");
    EXPECT_EQ(Store(dir).getInt("ShowLevel", 1), 3);
    // Renaming the planted link into place would have made store.json a link to the victim file,
    // so the saved file must not be a link.
    EXPECT_FALSE(std::filesystem::is_symlink(dir + "/store.json"));
}

TEST(StoreTest, BadStoreFilesAreSetAsideWithTheirReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"nested thirty thousand deep", std::string(30000, '[') + std::string(30000, ']'), "nested deeper"},
        {"far too big", "{\"ShowLevel\": 4" + std::string(100 << 10, ' ') + "}", "bytes"},
    };
    // The oversized text is valid JSON holding 4, padded with 102400 spaces (100 << 10), so
    // reading the default 1 shows that size alone got it refused.
    for (auto& c : cases) {
        std::string dir = makeTempDir("store");
        writeFile(dir + "/store.json", c.text);
        LogCapture log;
        Store s(dir);
        EXPECT_EQ(s.getInt("ShowLevel", 1), 1) << c.name;
        EXPECT_TRUE(log.contains(c.reason)) << c.name;
        EXPECT_TRUE(std::filesystem::exists(dir + "/store.json.corrupt-1")) << c.name;
    }
}

TEST(StoreTest, AFailedWriteSaysWhy) {
    std::string file = makeTempDir("store") + "/not-a-dir";
    writeFile(file, "x");
    LogCapture log;
    Store s(file);  // the data directory is a file: nothing can be created inside it
    EXPECT_FALSE(s.setInt("ShowLevel", 2));
    EXPECT_TRUE(log.contains("Not a directory")) << (log.errors().empty() ? "" : log.errors()[0]);
}

// The file is written by hand, as the JSON library would write it; keys that need escaping, and
// one that is not ASCII, read back as they went in.
TEST(StoreTest, TheSavedTextIsTheJsonLibrarysAndEveryKeyReadsBack) {
    std::vector<std::pair<std::string, int32_t>> values = {
        {"Coins", 1234},        {"Level.7.Best", -5},     {"quote\"back\\slash", INT32_MIN},
        {"tab\tline\nend", 1},  {std::string("bell\x07") + "\x1f", INT32_MAX}, {"caf\xc3\xa9", 0},
    };
    // More new keys than the store keeps entries for ahead, some longer than those entries hold.
    for (int i = 0; i < 6; ++i) values.push_back({"Settings.AVeryLongKeyNameNumber" + std::to_string(i) + "Of" + "Many", i});
    std::string dir = makeTempDir("store");
    {
        Store s(dir);
        nlohmann::json expected = nlohmann::json::object();
        for (auto& [key, value] : values) {
            ASSERT_TRUE(s.setInt(key, value));
            expected[key] = value;
            std::ifstream in(dir + "/store.json");
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_EQ(text, expected.dump(2) + "\n") << "after " << key;
        }
        s.remove("Coins");
        for (auto& [key, value] : values) s.remove(key);
        std::ifstream in(dir + "/store.json");
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "{}\n");
        for (auto& [key, value] : values) s.setInt(key, value);
    }
    Store again(dir);
    for (auto& [key, value] : values) EXPECT_EQ(again.getInt(key, 42), value) << key;
}

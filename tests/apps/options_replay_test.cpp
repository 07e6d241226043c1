#include <gtest/gtest.h>

#include "apps/gatecrash/options.h"
#include "apps/gatecrash/replay.h"
#include "support/test_host.h"

namespace {

bool parse(std::vector<std::string> args, AppOptions& o, std::string& error) {
    std::vector<char*> argv{const_cast<char*>("gatecrash")};
    for (auto& a : args) argv.push_back(a.data());
    return parseOptions(int(argv.size()), argv.data(), o, error);
}

TEST(OptionsTest, ParsesTheRunOptions) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--headless", "--autoplay", "--seconds", "40", "--trace", "--seed", "7", "--data-dir", "/tmp/x"}, o, error))
        << error;
    EXPECT_TRUE(o.headless && o.autoplay && o.trace);
    EXPECT_EQ(*o.seconds, 40.0);
    EXPECT_EQ(*o.seed, 7u);
    EXPECT_EQ(o.dataDir, "/tmp/x");
}

TEST(OptionsTest, ScreenshotSequencesAndWindowSizes) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(parse({"--screenshots", "/tmp/s", "--every", "0.5", "--window", "700x420"}, o, error)) << error;
    EXPECT_EQ(o.screenshotDir, "/tmp/s");
    EXPECT_EQ(o.screenshotEvery, 0.5);
    EXPECT_EQ(*o.seconds, 30.0) << "a sequence ends by itself";
    EXPECT_EQ(o.windowWidth, 700);
    EXPECT_EQ(o.windowHeight, 420);
}

TEST(OptionsTest, RejectsBadOptionsWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    } cases[] = {
        {{"--seconds"}, "needs a value"},
        {{"--seconds", "abc"}, "number of seconds"},
        {{"--seconds", "-3"}, "number of seconds"},
        {{"--seed", "1.5"}, "whole number"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--record", "a", "--replay", "b"}, "exclude each other"},
        {{"--screenshot", "a.png", "--screenshots", "d"}, "exclude each other"},
        {{"--every", "0"}, "positive number"},
        {{"--window", "700"}, "size like"},
        {{"--window", "700x42"}, "size like"},
        {{"--window", "700x420x"}, "size like"},
    };
    for (auto& c : cases) {
        AppOptions o;
        std::string error;
        EXPECT_FALSE(parse(c.args, o, error)) << c.args[0];
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

TEST(RecordingTest, RoundTripsEveryBitOfTheFrames) {
    std::string dir = testing_support::makeTempDir("rec");
    Recording r;
    r.seed = 123456789012345ull;
    r.startScene = "0.StartScene";
    r.frames = {{1.f / 70.f, false, false, false, 0.f, 720, 1280},
                {0.0142857f, true, false, true, 541.25f, 1081, 1920, 5, 77.5f}};
    std::string error;
    ASSERT_TRUE(saveRecording(dir + "/run.rec", r, error)) << error;
    Recording back;
    ASSERT_TRUE(loadRecording(dir + "/run.rec", back, error)) << error;
    EXPECT_EQ(back.seed, r.seed);
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_EQ(back.frames[0].dt, r.frames[0].dt);
    EXPECT_EQ(back.frames[1].x, 541.25f);
    EXPECT_TRUE(back.frames[1].held && back.frames[1].pressed);
    EXPECT_EQ(back.frames[1].screenWidth, 1081);
    EXPECT_EQ(back.frames[1].keys, 5) << "a pause and a mute are replayed";
    EXPECT_EQ(back.frames[1].y, 77.5f);

    // A file of the earlier seven-value frames still loads.
    testing_support::writeFile(dir + "/old.rec", "{\"version\": 1, \"seed\": 4}\n[0.02,1,0,1,10,720,1280]\n");
    ASSERT_TRUE(loadRecording(dir + "/old.rec", back, error)) << error;
    ASSERT_EQ(back.frames.size(), 1u);
    EXPECT_EQ(back.frames[0].keys, 0);
}

TEST(RecordingTest, RejectsMalformedFiles) {
    std::string dir = testing_support::makeTempDir("rec");
    struct Case {
        const char* text;
        const char* fragment;
    } cases[] = {
        {"", "empty"},
        {"{\"version\": 2, \"seed\": 1}\n", "bad header"},
        {"{\"version\": 1, \"seed\": 1}\n[0.01, 1]\n", ":2: not a frame"},
        {"{\"version\": 1, \"seed\": 1}\n[0.01,0,0,0,5,0,1280]\n", "out of range"},
    };
    for (auto& c : cases) {
        testing_support::writeFile(dir + "/bad.rec", c.text);
        Recording r;
        std::string error;
        EXPECT_FALSE(loadRecording(dir + "/bad.rec", r, error)) << c.text;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
    Recording r;
    std::string error;
    EXPECT_FALSE(loadRecording(dir + "/absent.rec", r, error));
}

}  // namespace

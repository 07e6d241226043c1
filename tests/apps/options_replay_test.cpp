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
        {{"--seconds", "inf"}, "from 0 to 86400"},
        {{"--seconds", "1e308"}, "from 0 to 86400"},
        {{"--seconds", "nan"}, "from 0 to 86400"},
        {{"--at", "1e308"}, "from 0 to 86400"},
        {{"--every", "1e9"}, "at most 86400"},
        {{"--seed", "1.5"}, "whole number"},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--record", "a", "--replay", "b"}, "exclude each other"},
        {{"--screenshot", "a.png", "--screenshots", "d"}, "exclude each other"},
        {{"--every", "0"}, "above 0"},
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

TEST(RecordingTest, RoundTripsEveryBitOfTheFramesAndTheStartingStore) {
    std::string dir = testing_support::makeTempDir("rec");
    Recording r;
    r.seed = 123456789012345ull;
    r.startScene = "0.StartScene";
    r.store = {{"ShowLevel", 7}};
    r.frames = {{1.f / 70.f, false, false, false, 0.f, 720, 1280, 0.f},
                {0.0142857f, true, false, true, 541.25f, 1081, 1920, 1733.5f, true, 5}};
    std::string error;
    ASSERT_TRUE(saveRecording(dir + "/run.rec", r, error)) << error;
    Recording back;
    ASSERT_TRUE(loadRecording(dir + "/run.rec", back, error)) << error;
    EXPECT_EQ(back.version, Recording::kVersion);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.store, r.store);
    ASSERT_EQ(back.frames.size(), 2u);
    EXPECT_EQ(back.frames[0].dt, r.frames[0].dt);
    EXPECT_EQ(back.frames[1].x, 541.25f);
    EXPECT_EQ(back.frames[1].y, 1733.5f);
    EXPECT_TRUE(back.frames[1].hasY);
    EXPECT_TRUE(back.frames[1].held && back.frames[1].pressed);
    EXPECT_EQ(back.frames[1].screenWidth, 1081);
    EXPECT_EQ(back.frames[1].screenHeight, 1920);
    EXPECT_EQ(back.frames[1].keys, 5) << "a pause and a mute are replayed";
}

TEST(RecordingTest, VersionOneFilesReadAsBeforeWithoutY) {
    Recording r;
    std::string error;
    ASSERT_TRUE(parseRecording("{\"version\": 1, \"seed\": 3}\n[0.02,1,0,1,300.5,720,1280]\n", "old.rec", r, error))
        << error;
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.startScene, "0.StartScene");
    ASSERT_EQ(r.frames.size(), 1u);
    EXPECT_EQ(r.frames[0].x, 300.5f);
    EXPECT_FALSE(r.frames[0].hasY);
    EXPECT_EQ(r.frames[0].screenHeight, 1280);
    EXPECT_EQ(r.frames[0].keys, 0);
}

TEST(RecordingTest, RejectsMalformedFiles) {
    std::string dir = testing_support::makeTempDir("rec");
    const std::string v2 = "{\"version\": 2, \"seed\": 1}\n";
    struct Case {
        std::string text;
        const char* fragment;
    } cases[] = {
        {"", "empty"},
        {"{\"version\": 3, \"seed\": 1}\n", "version 3 is not one this game reads"},
        {v2, "a header but no frames"},
        {"{\"version\": 1, \"seed\": 1}\n\n\n", "a header but no frames"},
        {"{\"version\": \"x\", \"seed\": 1}\n", "bad header"},
        {"{\"version\": 2, \"seed\": -1}\n", "bad header"},
        {"{\"version\": 2, \"seed\": 1, \"scene\": 5}\n", "\"scene\""},
        {"{\"version\": 2, \"seed\": 1, \"store\": {\"ShowLevel\": 1e300}}\n", "ShowLevel"},
        {"[[[[1]]]]\n", "not a recording"},
        {"{\"version\": 1, \"seed\": 1}\n[0.01, 1]\n", ":2: not a frame"},
        {"{\"version\": 1, \"seed\": 1}\n[0.01,0,0,0,5,0,1280]\n", "out of range"},
        {v2 + "[0.01,0,0,0,5,720,1280]\n", ":2: not a frame"},  // a version 1 frame in a version 2 file
        {v2 + "[0.01,0,0,0,1e300,5,720,1280,0]\n", "pointer position"},
        {v2 + "[0.01,0,0,0,5,-1e300,720,1280,0]\n", "pointer position"},
        {v2 + "[0.01,2,0,0,5,5,720,1280,0]\n", "button flags"},
        {v2 + "[1e300,0,0,0,5,5,720,1280,0]\n", "time step"},
        {v2 + "[0.01,0,0,0,5,5,720,1e10,0]\n", "screen size"},
        {v2 + "[0.01,0,0,0,5,5,720,\"x\",0]\n", "screen size"},
        {v2 + "[0.01,0,0,0,5,5,720,1280,0]\n[[[[[[\n", ":3: not a frame"},
        {v2 + "[0.01,0,0,0,5,5,720,1280,8]\n", "keys"},
        {v2 + "[0.01,0,0,0,5,5,720,1280]\n", ":2: not a frame"},  // no keys
    };
    for (auto& c : cases) {
        testing_support::writeFile(dir + "/bad.rec", c.text);
        Recording r;
        std::string error;
        EXPECT_FALSE(loadRecording(dir + "/bad.rec", r, error)) << c.text;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << ": " << error;
        EXPECT_NE(error.find("bad.rec"), std::string::npos) << error;
    }
    Recording r;
    std::string error;
    EXPECT_FALSE(loadRecording(dir + "/absent.rec", r, error));
    EXPECT_FALSE(loadRecording("/dev/zero", r, error)) << "a device is not read without end";
}

}  // namespace

/*
 * Checks how command lines become AppOptions and how a recorded run is written to a file, read
 * back and played again. The option tests go through parse(), which builds an argument list as
 * main() would get one and expects either filled fields or an error text. The recording tests save
 * or write small files in temporary folders and load them again, comparing values exactly or
 * looking for a fragment of the error. One test drives GameApp itself: it records system keys
 * frame by frame, then replays short recordings made by hand and looks at the pause menu. These
 * runs share the process-wide engine::systemKeys().
 */
#include <gtest/gtest.h>

#include "apps/gatecrash/game_app.h"
#include "apps/gatecrash/options.h"
#include "apps/gatecrash/replay.h"
#include "engine/log/log.h"
#include "engine/media/input.h"
#include "game/ui/PauseMenu.h"
#include "support/test_host.h"

namespace {

// The pointers in argv lead into the strings of args, which is taken by value so that they are
// writable and live until parseOptions returns. No null pointer closes the list, so the parser has
// to go by the count alone.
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
    // The command line has no --seconds, so the 30 has to come from a default.
    EXPECT_EQ(*o.seconds, 30.0) << "a sequence ends by itself";
    EXPECT_EQ(o.windowWidth, 700);
    EXPECT_EQ(o.windowHeight, 420);
}

// Each case must fail and also say why, so a refusal for the wrong reason is caught by the
// fragment. Text such as inf, nan and 1e308 can pass as a number and needs the range check after
// parsing; nan compares false with everything, so a check for "below 0 or above 86400" alone would
// let it through. 700x42 has the right form but is refused for its size, while 700x420 passes in
// the test above.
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
    // This seed is larger than 32 bits can hold, so a seed narrowed on the way to the file or back
    // would not compare equal.
    r.seed = 123456789012345ull;
    r.startScene = "0.StartScene";
    r.store = {{"ShowLevel", 7}};
    // 1/70 has no exact decimal or binary form, and dt is compared with EXPECT_EQ, so the file
    // must carry enough digits to give back the same float. A rounded step would make a replay
    // drift from its run.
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

// Each platform key is recorded as its own bit and replayed as itself: a focus loss opens the
// pause menu on replay, a mute does not, a back press does.
TEST(RecordingTest, EachRecordedKeyIsReplayedAsItself) {
    engine::log::setQuiet(true);
    const std::string dir = testing_support::makeTempDir("keys");
    auto options = [&](const std::string& name) {
        AppOptions o;
        o.headless = true;
        o.seed = 5;
        o.dataDir = dir + "/" + name;
        o.startScene = "2.GamePlayScene";
        return o;
    };
    {
        AppOptions o = options("record");
        o.recordFile = dir + "/keys.rec";
        GameApp app(o);
        std::string error;
        ASSERT_TRUE(app.init(error)) << error;
        const int keysOfFrame[] = {0, 2, 0, 4, 0, 1};
        for (int keys : keysOfFrame) {
            // The keys are shared by the whole process, so all three are set on each frame;
            // otherwise a key from the frame before could be recorded again. The bits are 1 for
            // back, 2 for focus loss and 4 for mute.
            engine::SystemKeys& k = engine::systemKeys();
            k.backPressed = keys & 1;
            k.focusLost = keys & 2;
            k.mutePressed = keys & 4;
            app.runOneFrame(0.02f, nullptr);
        }
        // finish() must succeed before the file is loaded below, and the end of this block
        // destroys the recording app before the replays create theirs.
        ASSERT_TRUE(app.finish());
    }
    Recording r;
    std::string error;
    ASSERT_TRUE(loadRecording(dir + "/keys.rec", r, error)) << error;
    ASSERT_GE(r.frames.size(), 6u);
    std::vector<int> recorded;
    // Only the last six frames are compared, so frames recorded ahead of the loop would not upset
    // the test.
    for (size_t i = r.frames.size() - 6; i < r.frames.size(); ++i) recorded.push_back(r.frames[i].keys);
    EXPECT_EQ(recorded, (std::vector<int>{0, 2, 0, 4, 0, 1}));

    struct Case {
        int keys;
        bool opens;
    };
    // Mute runs right after the focus loss, so a pause key left over from the case before would
    // show up as an open menu.
    for (const Case& c : {Case{2, true}, Case{4, false}, Case{1, true}}) {
        SCOPED_TRACE(c.keys);
        Recording one;
        one.seed = 5;
        one.startScene = "2.GamePlayScene";
        one.frames.assign(4, RecordedFrame{0.02f});
        // The key sits on the third frame, and three frames are run below, so the menu is checked
        // once the key has been played. No live pointer or key is supplied there; the key comes
        // from the file.
        one.frames[2].keys = c.keys;
        const std::string file = dir + "/one-" + std::to_string(c.keys) + ".rec";
        ASSERT_TRUE(saveRecording(file, one, error)) << error;
        AppOptions o = options("replay-" + std::to_string(c.keys));
        o.replayFile = file;
        GameApp app(o);
        ASSERT_TRUE(app.init(error)) << error;
        for (int i = 0; i < 3; ++i) app.runOneFrame(0.02f, nullptr);
        PauseMenu* menu = app.host().findFirst<PauseMenu>();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->IsOpen(), c.opens);
    }
}

TEST(RecordingTest, VersionOneFilesReadAsBeforeWithoutY) {
    Recording r;
    std::string error;
    // A version 1 frame has seven values: time step, three flags, x, width and height. With no y,
    // keys or scene in the file, the reader must fill in hasY false, keys 0 and the start scene.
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
    // Values like 1e300 are valid JSON numbers but do not fit a float, and 1e10 does not fit a
    // 32-bit int, so ranges must be checked before converting. Keys of 8 is the first value past
    // the three bits, 1 + 2 + 4 = 7.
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
    // Only the refusal is checked here, not its wording. Reading /dev/zero up to its end would
    // never return, so a missing guard would hang the test rather than fail it.
    EXPECT_FALSE(loadRecording(dir + "/absent.rec", r, error));
    EXPECT_FALSE(loadRecording("/dev/zero", r, error)) << "a device is not read without end";
}

}  // namespace

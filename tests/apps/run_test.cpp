// Whole runs of the game, headless, through the app's own frame function.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "support/test_host.h"

namespace {

std::vector<nlohmann::json> runTrace(AppOptions o) {
    o.headless = true;
    o.trace = true;
    GameApp app(o);
    app.trace().keepLines(true);
    std::string error;
    EXPECT_TRUE(app.init(error)) << error;
    EXPECT_EQ(app.runHeadless(), 0);
    std::vector<nlohmann::json> out;
    for (auto& l : app.trace().lines()) out.push_back(nlohmann::json::parse(l));
    return out;
}

AppOptions baseOptions(const std::string& label) {
    AppOptions o;
    o.dataDir = testing_support::makeTempDir(label);
    o.seed = 5;
    return o;
}

TEST(RunTest, ThreeSecondsGiveATraceLinePerSecond) {
    engine::log::setQuiet(true);
    AppOptions o = baseOptions("run3");
    o.seconds = 3;
    auto lines = runTrace(o);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front()["scene"], "0.StartScene");
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_NEAR(lines[i]["t"].get<double>(), double(i), 0.02);
}

TEST(RunTest, AutoplayReachesThePlaySceneReleasesTheCarAndDrives) {
    engine::log::setQuiet(true);
    AppOptions o = baseOptions("run40");
    o.seconds = 40;
    o.autoplay = true;
    auto lines = runTrace(o);
    std::vector<std::string> scenes;
    for (auto& l : lines)
        if (scenes.empty() || scenes.back() != l["scene"]) scenes.push_back(l["scene"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"0.StartScene", "1.LoadingScene", "2.GamePlayScene"}));
    size_t allowed = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].value("allowContact", false)) {
            allowed = i;
            break;
        }
    ASSERT_LT(allowed + 10, lines.size()) << "touch was never allowed";
    // Ten seconds on, still in the first level (it ends at its final gate some seconds later).
    auto& late = lines[allowed + 10];
    ASSERT_TRUE(late["car"].is_object());
    EXPECT_FALSE(late["car"]["forceStop"].get<bool>());
    EXPECT_GT(late["car"]["z"].get<double>(), lines[allowed]["car"]["z"].get<double>() + 50.0);
    EXPECT_EQ(late["hud"]["level"], "Level 1");
}

TEST(RunTest, AReplayedAutoplayRunGivesTheIdenticalTrace) {
    engine::log::setQuiet(true);
    std::string dir = testing_support::makeTempDir("replay");
    AppOptions rec = baseOptions("rec");
    rec.seconds = 25;
    rec.autoplay = true;
    rec.recordFile = dir + "/run.rec";
    auto recorded = runTrace(rec);

    AppOptions play;
    play.dataDir = testing_support::makeTempDir("play");
    play.replayFile = dir + "/run.rec";
    auto replayed = runTrace(play);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(replayed, recorded);
}

}  // namespace

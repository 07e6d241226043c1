// Whole runs of the game, headless, through the app's own frame function.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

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

std::string readAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// A version-1 recording (which kept no saved values) replays in a folder of its own too: the
// player's saved progress and app events are neither read nor touched.
TEST(RunTest, AVersionOneReplayLeavesThePlayersDataFolderAlone) {
    engine::log::setQuiet(true);
    const std::string dir = testing_support::makeTempDir("replay1");
    std::string rec = "{\"version\": 1, \"seed\": 4}\n";
    for (int i = 0; i < 480; ++i) rec += i == 200 ? "[0.0166667,1,0,1,360,720,1280]\n" : "[0.0166667,0,0,0,360,720,1280]\n";
    testing_support::writeFile(dir + "/old.rec", rec);
    AppOptions play;
    play.dataDir = testing_support::makeTempDir("replay1-player");
    const std::string saved = R"({"ShowLevel": 7})";
    testing_support::writeFile(play.dataDir + "/store.json", saved);
    play.replayFile = dir + "/old.rec";
    auto lines = runTrace(play);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["hud"]["level"], "Level 1") << "started from no saved values, not the player's";
    EXPECT_EQ(readAll(play.dataDir + "/store.json"), saved);
    EXPECT_FALSE(std::filesystem::exists(play.dataDir + "/events.jsonl"));
}

// A copy of the game's content in which level 2 can be won and level 1, a wall of blocks across
// the road, can only be lost.
std::string contentWithALosableLevel() {
    namespace fs = std::filesystem;
    std::string dir = testing_support::makeTempDir("losable") + "/content";
    fs::copy(GATECRASH_CONTENT_DIR, dir, fs::copy_options::recursive);
    testing_support::writeFile(dir + "/Data/LevelData.json",
                               R"({"levelInfo": [{"level": 1, "roadMapId": [6]}, {"level": 2, "roadMapId": [1]}]})");
    // Five 6.5-wide gates of blocks leave no lane free.
    std::string wall;
    for (int i = 0; i < 5; ++i)
        wall += std::string(i ? "," : "") + R"({"template": "Gates/SingleGate", "name": "Wall)" + std::to_string(i) +
                R"(", "position": [)" + std::to_string(-9.0 + 4.5 * i) +
                R"(, 0, 45], "components": [{"type": "GateController", "_ObjectType": "Block", "_Value": 1000}]})";
    testing_support::writeFile(dir + "/Blocks/RoadMap6.json", R"({"name": "Wall",
        "components": [{"type": "RouteController", "count": 1}],
        "children": [{"name": "Gates", "children": [)" + wall + "]}]}");
    return dir;
}

// Record in one process and replay in another: nothing may leak from the recording run (the
// pointer's last position, the saved counter) into the replay, so the traces must match line
// for line over a win, the next-level button, a loss and the try-again button. The run starts
// from saved progress (level 2), which the replay must start from too.
TEST(RunTest, ARunRecordedInOneProcessReplaysIdenticallyInAnother) {
    const std::string dir = testing_support::makeTempDir("twoproc");
    const std::string content = contentWithALosableLevel();
    testing_support::writeFile(dir + "/data/store.json", R"({"ShowLevel": 2})");
    const std::string program = GATECRASH_PROGRAM;
    const std::string record = program + " --headless --autoplay --trace --seconds 75 --seed 11 --content " + content +
                               " --data-dir " + dir + "/data --record " + dir + "/run.rec > " + dir + "/recorded.txt 2>/dev/null";
    ASSERT_EQ(std::system(record.c_str()), 0) << record;
    const std::string replay = program + " --headless --trace --content " + content + " --data-dir " + dir +
                               "/other --replay " + dir + "/run.rec > " + dir + "/replayed.txt 2>/dev/null";
    ASSERT_EQ(std::system(replay.c_str()), 0) << replay;

    const std::string recorded = readAll(dir + "/recorded.txt");
    std::vector<nlohmann::json> lines;
    std::istringstream in(recorded);
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    ASSERT_GE(lines.size(), 70u);
    // The run did what the test is about: level 2 won and left by its button, then the wall
    // (level 1 again as the catalogue repeats) lost and started again by its button.
    bool startedAt2 = false, movedOn = false, lost = false, triedAgain = false;
    for (auto& l : lines) {
        if (!l["car"].is_object()) continue;
        if (!movedOn && l["showLevel"] == 2 && l["level"] == 2) startedAt2 = true;
        if (startedAt2 && l["showLevel"] == 3) movedOn = true;
        if (movedOn && l["car"]["dead"] == true) lost = true;
        if (lost && l["car"]["dead"] == false && l["showLevel"] == 3) triedAgain = true;
    }
    EXPECT_TRUE(startedAt2 && movedOn && lost && triedAgain) << recorded;
    EXPECT_EQ(readAll(dir + "/replayed.txt"), recorded);
    EXPECT_FALSE(std::filesystem::exists(dir + "/other/store.json")) << "a replay leaves saved progress alone";
    EXPECT_NE(readAll(dir + "/data/store.json").find("3"), std::string::npos) << "the recorded run saved its progress";
}

}  // namespace

// In normal play the game's informational log lines (the car's slow-zone lines) stay off
// standard error; --verbose brings them back. Warnings would still show.
TEST(RunTest, InformationalLinesReachStandardErrorOnlyWithVerbose) {
    const std::string dir = testing_support::makeTempDir("verbose");
    const std::string program = GATECRASH_PROGRAM;
    for (const bool verbose : {false, true}) {
        const std::string err = dir + (verbose ? "/verbose.txt" : "/plain.txt");
        const std::string run = program + " --headless --autoplay --seconds 20 --seed 3 --data-dir " + dir + "/data" +
                                (verbose ? " --verbose" : "") + " > /dev/null 2> " + err;
        ASSERT_EQ(std::system(run.c_str()), 0) << run;
        EXPECT_EQ(readAll(err).find("OnTriggerEnter SlowZone") != std::string::npos, verbose) << readAll(err);
    }
}

// A --content that is no content folder is named as such before any scene is looked for; an
// empty start scene loads with a warning that it is empty.
TEST(RunTest, AContentFolderThatIsNoneIsNamedAndAnEmptySceneIsWarnedOf) {
    const std::string dir = testing_support::makeTempDir("content-arg");
    testing_support::writeFile(dir + "/file.txt", "x");
    struct Case {
        std::string content, fragment;
    } cases[] = {
        {dir + "/missing", ": no such folder"},
        {dir + "/file.txt", ": not a folder"},
        {"/", ": not a content folder (it has no Scenes folder)"},
    };
    for (const Case& c : cases) {
        AppOptions o = baseOptions("content-arg-data");
        o.contentDir = c.content;
        GameApp app(o);
        std::string error;
        EXPECT_FALSE(app.init(error)) << c.content;
        EXPECT_EQ(error, "--content " + c.content + c.fragment);
    }
    testing_support::writeFile(dir + "/empty/Scenes/0.StartScene.json", R"({"objects": []})");
    AppOptions o = baseOptions("content-arg-data");
    o.contentDir = dir + "/empty";
    o.headless = true;
    engine::LogCapture log;
    GameApp app(o);
    std::string error;
    ASSERT_TRUE(app.init(error)) << error;
    EXPECT_TRUE(log.contains("Scenes/0.StartScene.json has no objects; the scene is empty"));
}

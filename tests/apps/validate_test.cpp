// The level validator: the shipped levels played and reported, what a run measures, and the
// catalogue problems that fail a validation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/author/commands.h"
#include "apps/author/level_report.h"
#include "apps/author/validate_catalogue.h"
#include "apps/author/validate_run.h"
#include "engine/host/resources.h"
#include "engine/log/log.h"
#include "support/test_host.h"

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error, so a missing report shows up as
// a failed search in the test that reads it.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// rfind with position 0 only tries the start of the string, so this is a prefix test on the first
// four bytes of the PNG signature. A missing file reads as empty and gives false.
bool isPng(const fs::path& path) { return readFile(path).rfind("\x89PNG", 0) == 0; }

// A block of `count` road units with single gates at (x, z) holding (kind, value).
struct GateAt {
    float x, z;
    const char* kind;
    int value;
};
// Gates are named Gate0, Gate1 and so on in list order and hang under a "Gates" child. The
// "Zombies" child is present but empty, so blocks built here bring no zombie damage into a run.
std::string blockJson(const std::string& name, int count, const std::vector<GateAt>& gates) {
    nlohmann::json children = nlohmann::json::array();
    for (size_t i = 0; i < gates.size(); ++i)
        children.push_back({{"template", "Gates/SingleGate"},
                            {"name", "Gate" + std::to_string(i)},
                            {"position", {gates[i].x, 0, gates[i].z}},
                            {"components", {{{"type", "GateController"}, {"_ObjectType", gates[i].kind}, {"_Value", gates[i].value}}}}});
    nlohmann::json block = {{"name", name},
                            {"components", {{{"type", "RouteController"}, {"count", count}}}},
                            {"children", {{{"name", "Gates"}, {"children", children}}, {{"name", "Zombies"}}}}};
    return block.dump();
}

// A copy of the game's own content (links out of a content folder are refused) with its own
// catalogue, block list and blocks (the start and end blocks are the game's).
std::string fixtureContent(const std::string& label, const std::vector<std::pair<std::string, std::string>>& blocks,
                           const std::string& catalogue) {
    const fs::path dir = testing_support::makeTempDir(label);
    const fs::path game = engine::defaultContentDir();
    for (const auto& entry : fs::directory_iterator(game)) {
        const std::string name = entry.path().filename().string();
        // The three folders left out are rebuilt below with chosen files. Copying Blocks whole
        // would bring in block files that the new scene does not list, and the catalogue check
        // reports each of those as a problem.
        if (name != "Data" && name != "Scenes" && name != "Blocks") fs::copy(entry.path(), dir / name, fs::copy_options::recursive);
    }
    fs::create_directories(dir / "Scenes");
    fs::create_directories(dir / "Blocks");
    for (const char* scene : {"0.StartScene.json", "1.LoadingScene.json"})
        fs::copy(game / "Scenes" / scene, dir / "Scenes" / scene);
    for (const char* end : {"StartBlock.json", "EndBlock.json"}) fs::copy(game / "Blocks" / end, dir / "Blocks" / end);
    nlohmann::json scene = nlohmann::json::parse(readFile(game / "Scenes/2.GamePlayScene.json"));
    nlohmann::json list = nlohmann::json::array();
    // The order of `blocks` sets the road-map ids, which count from 1: the first pair is id 1 in
    // the catalogue, the second id 2.
    for (const auto& [name, json] : blocks) {
        list.push_back("Blocks/" + name);
        testing_support::writeFile((dir / "Blocks" / (name + ".json")).string(), json);
    }
    // Only the manager's block list is swapped. Its other fields, and the rest of the play scene,
    // stay as the game has them.
    for (auto& object : scene["objects"])
        if (object.contains("components"))
            for (auto& c : object["components"])
                if (c["type"] == "GamePlayManager") c["_Block"] = list;
    testing_support::writeFile((dir / "Scenes/2.GamePlayScene.json").string(), scene.dump());
    testing_support::writeFile((dir / "Data/LevelData.json").string(), catalogue);
    return dir.string();
}

// Level 1 drives through one gate of each kind that the car meets at the road's middle; level
// 2 is a wall of blocks no lane escapes.
std::string lineAndWall() {
    // With x at 0 the idle car meets all four gates without steering. From 125 hit points it goes
    // to 105 at the block, 90 at the tank, stays there at the gear and ends at 100 after the fuel.
    const std::string line = blockJson("Line", 2, {{0, 30, "Block", 20}, {0, 70, "HugeFuel", 15}, {0, 110, "Gear", 0}, {0, 150, "Fuel", 10}});
    std::vector<GateAt> wall;
    // Four rows of three blocks at 40 each. A car starting with 125 that takes one hit per row has
    // 85, 45 and then 5 left, so the fourth row ends the run.
    for (float z : {30.f, 60.f, 90.f, 120.f})
        for (float x : {-6.f, 0.f, 6.f}) wall.push_back({x, z, "Block", 40});
    return fixtureContent("validate-fixture", {{"Line", line}, {"Wall", blockJson("Wall", 2, wall)}},
                          R"({"levelInfo": [{"level": 1, "roadMapId": [1]}, {"level": 2, "roadMapId": [2]}]})");
}

// A short run of the shipped levels 1 to 5: the casual bot finishes them all (they are tuned so
// that a person on a phone does), the skilled bot too, and the idle bot none from level 2 on
// (each asks for steering), side by side in one report.
TEST(ValidateTest, ShippedLevelsOneToFiveAreFinishedByTheSteeringBotsOnlyAndReported) {
    engine::log::setQuiet(true);
    const std::string report = testing_support::makeTempDir("validate-shipped");
    // A folder of the user's own by the old scratch name is left alone.
    testing_support::writeFile(report + "/.runs/mine.txt", "keep");
    // No --bot is given, so all three bots play: 5 levels by 3 bots by 2 seeds is 30 runs, shared
    // among 4 jobs.
    ASSERT_EQ(validateCommand({"--levels", "1..5", "--seeds", "2", "--jobs", "4", "--report", report}), 0);
    const nlohmann::json results = nlohmann::json::parse(readFile(fs::path(report) / "results.json"));
    ASSERT_EQ(results["bots"], nlohmann::json({"idle", "casual", "skilled"}));
    ASSERT_EQ(results["levels"].size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto& level = results["levels"][size_t(i)];
        EXPECT_EQ(level["level"], i + 1);
        for (const char* bot : {"casual", "skilled"}) {
            const auto& b = level["bots"][bot];
            ASSERT_EQ(b["runs"].size(), 2u) << bot;
            EXPECT_EQ(b["finishRate"].get<double>(), 1.0) << "level " << i + 1 << ", " << bot;
            EXPECT_FALSE(b["runs"][0].contains("hpByDistance")) << "the series stay out of the report's file";
        }
        // Level 1 is exempt, as the curve asks for steering only from level 2 on.
        if (i > 0) EXPECT_EQ(level["bots"]["idle"]["finishRate"].get<double>(), 0.0) << "level " << i + 1;
        EXPECT_GT(level["drivingTime"].get<double>(), 20.0);
    }
    const std::string md = readFile(fs::path(report) / "report.md");
    // The leading newline and the closing bar tie the match to a row's first cell, so level 1 is
    // not found in a row for level 10 or in another column.
    for (int level = 1; level <= 5; ++level) EXPECT_NE(md.find("\n| " + std::to_string(level) + " | "), std::string::npos);
    EXPECT_NE(md.find("## Against the curve"), std::string::npos);
    EXPECT_NE(md.find("- Casual finish rate at least 95 % on levels 1 to 5: missed by none."), std::string::npos) << md;
    for (const char* png : {"hp_by_distance_idle.png", "hp_by_distance_casual.png", "hp_by_distance_skilled.png", "finish_rate.png",
                            "lowest_hp.png", "hp_left.png"})
        EXPECT_TRUE(isPng(fs::path(report) / png)) << png;
    EXPECT_EQ(readFile(fs::path(report) / ".runs/mine.txt"), "keep");
    // The trailing hyphen matters: it matches the validator's own scratch folders but not the
    // user's ".runs", which has to survive.
    for (const auto& entry : fs::directory_iterator(report))
        EXPECT_NE(entry.path().filename().string().rfind(".runs-", 0), 0u) << "scratch left: " << entry.path();
}

// A crowd's pass is all it takes over its contacts: the idle car drives through the middle of
// the shipped level 4's slow-lane crowd (20 zombies of 5 per contact) and loses far more to it
// than one contact's damage.
TEST(ValidateTest, ACrowdsPassSumsItsContacts) {
    engine::log::setQuiet(true);
    RunSetup setup;
    setup.level = 4;
    setup.bot = BotKind::Idle;
    setup.dataDir = testing_support::makeTempDir("validate-crowd");
    const RunResult r = playLevel(setup);
    ASSERT_EQ(r.worstPassSource, "crowd") << r.end;
    // At 5 per contact, more than 40 takes at least nine contacts in one pass. All 20 zombies
    // together could deal 100.
    EXPECT_GT(r.worstPass, 40.f);
    // One pass is part of the run's whole zombie damage, so it can equal that total but not exceed
    // it.
    EXPECT_LE(r.worstPass, r.damageZombies);
    // The share is taken of the car's 125 maximum hit points: a pass of 50 would be 0.4.
    EXPECT_FLOAT_EQ(r.worstPassShare, r.worstPass / 125.f);
}

// The report's curve section names the levels that miss each figure, from the runs alone.
TEST(ValidateTest, TheCurveSectionNamesTheLevelsThatMissEachFigure) {
    // Builds `of` runs of one level with seeds from 1 up, the first `finished` of them won.
    // runs(2, 8, 10, 0.6f) gives a finish rate of 80 % and a worst pass of 75 in every run.
    auto runs = [](int level, int finished, int of, float worstShare = 0.1f, double time = 25) {
        LevelRuns l{level, {level}, {}};
        for (int i = 0; i < of; ++i) {
            RunResult r;
            r.level = level;
            r.seed = uint64_t(i + 1);
            r.finished = i < finished;
            r.end = r.finished ? "final gate" : "no hit points";
            r.endTime = time;
            r.worstPass = 125 * worstShare, r.worstPassShare = worstShare, r.worstPassSource = "crowd";
            l.runs.push_back(r);
        }
        return l;
    };
    // Casual: level 2 drops 20 points and has a pass of 60 %; level 3 climbs back 20.
    BotLevels casual{"casual", {runs(1, 10, 10), runs(2, 8, 10, 0.6f), runs(3, 10, 10, 0.1f, 10)}};
    // Winning all of level 1 is allowed for the idle bot, while a single win in ten on level 3 is
    // enough to miss the figure.
    BotLevels idle{"idle", {runs(1, 10, 10), runs(2, 0, 10), runs(3, 1, 10)}};
    // Level 2 sits exactly on the 90 % limit and must pass, as the figure says "at least"; level 3
    // at 80 % misses it.
    BotLevels skilled{"skilled", {runs(1, 10, 10), runs(2, 9, 10), runs(3, 8, 10)}};
    const std::string dir = testing_support::makeTempDir("validate-curve");
    std::string error;
    ASSERT_TRUE(writeReport(dir, ReportHeader{10, "test", 0}, {idle, casual, skilled}, error)) << error;
    const std::string md = readFile(fs::path(dir) / "report.md");
    // Each figure is missed by some levels and met by others, so a line naming too many levels
    // fails as surely as one naming too few. For the driving time, only the casual runs of level 3
    // last 10 s; all other runs last 25 s, inside the 20 to 30 s band.
    for (const char* line : {"- Casual finish rate at least 95 % on levels 1 to 5: missed by level 2.",
                             "- Casual finish rate within 15 points of the level before: missed by levels 2, 3.",
                             "- Levels 1 to 10: no single pass takes the casual bot more than half its maximum hit points: missed by level 2.",
                             "- The idle bot finishes no run from level 2 on: missed by level 3.",
                             "- Skilled finish rate at least 90 %: missed by level 3.",
                             "- Driving time 20 to 30 s on levels 1 to 5, 30 to 50 s from level 10 on: missed by level 3."})
        EXPECT_NE(md.find(line), std::string::npos) << line << "\n" << md;
    // The idle bot's section lists the runs it won; the others the runs they lost.
    EXPECT_NE(md.find("### Runs it finished\n\n- Level 1, seed 1: final gate"), std::string::npos) << md;
}

// Plays the fixture's "Line" level, where each source of damage has its own known amount, so that
// a hit booked under the wrong source changes two figures at once.
TEST(ValidateTest, ARunCountsDamageByItsSourceAndTheGatesTaken) {
    engine::log::setQuiet(true);
    RunSetup setup;
    setup.contentDir = lineAndWall();
    setup.dataDir = testing_support::makeTempDir("validate-data");
    setup.bot = BotKind::Idle;
    const RunResult r = playLevel(setup);
    ASSERT_TRUE(r.finished) << r.end;
    EXPECT_EQ(r.end, "final gate");
    EXPECT_FLOAT_EQ(r.damageBlocks, 20.f);
    EXPECT_FLOAT_EQ(r.damageTanks, 15.f);
    EXPECT_FLOAT_EQ(r.damageZombies, 0.f);
    // The worst pass is the largest single one, the block's 20 and not the tank's 15, and not
    // their sum of 35.
    EXPECT_FLOAT_EQ(r.worstPass, 20.f);
    EXPECT_EQ(r.worstPassSource, "block");
    EXPECT_FLOAT_EQ(r.worstPassShare, 20.f / 125.f);
    // The gear counts as a gate taken although its value is 0 and it leaves the hit points alone.
    EXPECT_EQ(r.gates, (std::map<std::string, int>{{"Block", 1}, {"Fuel", 1}, {"Gear", 1}, {"HugeFuel", 1}}));
    // The lowest point comes after the tank, 125 - 20 - 15 = 90. The fuel then adds 10, so the
    // final figure is higher than the lowest.
    EXPECT_FLOAT_EQ(r.lowestHp, 90.f);
    EXPECT_FLOAT_EQ(r.finalHp, 100.f);
    // Start block 100, this block 200, the final gate 44 into the end block: about 8 s at 36 per s.
    EXPECT_GT(r.endTime, 6.0);
    EXPECT_LT(r.endTime, 11.0);
    // The series holds pairs with the hit points second, and starts with the full 125 before any
    // gate is met.
    ASSERT_GE(r.hpByDistance.size(), 3u);
    EXPECT_FLOAT_EQ(r.hpByDistance.front().second, 125.f);
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list. The catalogue tests below rely on the same rule.
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
}

TEST(ValidateTest, ALevelNoSeedFinishesFailsAndIsListedWithItsSeedAndTime) {
    engine::log::setQuiet(true);
    const std::string content = lineAndWall();
    const std::string report = testing_support::makeTempDir("validate-wall");
    // Without --levels both of the fixture's levels are played. Level 1 is finished, so the status
    // 1 comes from the wall in level 2.
    EXPECT_EQ(validateCommand({"--content", content, "--seeds", "2", "--bot", "skilled", "--report", report}), 1);
    const std::string md = readFile(fs::path(report) / "report.md");
    EXPECT_NE(md.find("| 1 | 1 | 100 % |"), std::string::npos) << md;
    EXPECT_NE(md.find("| 2 | 2 | 0 % |"), std::string::npos) << md;
    EXPECT_NE(md.find("- Level 2, seed 1: no hit points after "), std::string::npos) << md;
    EXPECT_NE(md.find("- Level 2, seed 2: no hit points after "), std::string::npos) << md;
    // A finished level must leave no entry among the lost runs, which are listed by level and
    // seed.
    EXPECT_EQ(md.find("- Level 1, seed"), std::string::npos) << md;
}

// A content folder with just a catalogue, a play scene naming `blocks`, and block files.
std::string catalogueOnly(const std::string& catalogue, const std::vector<std::string>& blocks,
                          const std::vector<std::string>& files) {
    // The block files written here hold just "{}", which is enough for a check that they exist but
    // gives nothing to drive on. Use fixtureContent() for a level that is to be played.
    const fs::path dir = testing_support::makeTempDir("catalogue");
    testing_support::writeFile((dir / "Data/LevelData.json").string(), catalogue);
    // The start and end blocks are always named in the scene, so a test makes one go missing by
    // leaving it out of `files`.
    nlohmann::json gm = {{"type", "GamePlayManager"}, {"_Block", blocks}, {"_StartBlock", "Blocks/StartBlock"}, {"_EndBlock", "Blocks/EndBlock"}};
    nlohmann::json scene = {{"objects", {{{"name", "GamePlayManager"}, {"components", {gm}}}}}};
    testing_support::writeFile((dir / "Scenes/2.GamePlayScene.json").string(), scene.dump());
    // `files` takes bare names while `blocks` takes paths such as "Blocks/A", and the two lists
    // are independent, so a test can list a block without its file or the reverse.
    for (const std::string& f : files) testing_support::writeFile((dir / "Blocks" / (f + ".json")).string(), "{}");
    return dir.string();
}

// Each faulty catalogue breaks one rule and keeps the others. In the case with id 3, for example,
// level 1 still uses both blocks, so no unused block is reported beside the bad id.
TEST(CatalogueCheckTest, NamesEachProblemWithItsFileAndEntry) {
    const std::vector<std::string> two = {"Blocks/A", "Blocks/B"};
    const std::vector<std::string> files = {"A", "B", "StartBlock", "EndBlock"};
    struct Case {
        const char* what;
        std::string catalogue;
        std::vector<std::string> blocks, files;
        std::string problem;  // empty: none expected
    } cases[] = {
        {"a sound catalogue", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}, {"level": 2, "roadMapId": [2]}]})", two, files, ""},
        {"an id past the block list", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}, {"level": 2, "roadMapId": [3]}]})", two, files,
         "Data/LevelData.json: level 2 uses road-map id 3, but Scenes/2.GamePlayScene.json lists 2 blocks"},
        {"a listed block without its file", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}]})", two, {"A", "StartBlock", "EndBlock"},
         "Scenes/2.GamePlayScene.json: block 2 (Blocks/B) is missing: no Blocks/B.json"},
        {"a listed block no level uses", R"({"levelInfo": [{"level": 1, "roadMapId": [1]}]})", two, files,
         "Data/LevelData.json: block 2 (Blocks/B) is used by no level"},
        {"a block file the scene does not list", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}]})", two,
         {"A", "B", "Spare", "StartBlock", "EndBlock"}, "Blocks/Spare.json is used by no level: Scenes/2.GamePlayScene.json does not list it"},
        {"two levels on one route", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}, {"level": 2, "roadMapId": [1, 2]}]})", two, files,
         "Data/LevelData.json: levels 1 and 2 have the same route [1, 2]"},
        {"a missing level number", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}, {"level": 3, "roadMapId": [2]}]})", two, files,
         "Data/LevelData.json: no entry for level 2 of 2"},
        {"a missing end block", R"({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}]})", two, {"A", "B", "StartBlock"},
         "Scenes/2.GamePlayScene.json: Blocks/EndBlock is missing"},
        {"a catalogue that is not JSON", "{levelInfo", two, files, "Data/LevelData.json: not valid JSON"},
    };
    for (const Case& c : cases) {
        const CatalogueCheck check = checkCatalogue(catalogueOnly(c.catalogue, c.blocks, c.files));
        if (c.problem.empty()) {
            EXPECT_TRUE(check.problems.empty()) << c.what << ": " << check.problems.front();
            continue;
        }
        // Exactly one problem is allowed, so a fault that sets off further messages fails too.
        // Stopping here also keeps front() below from reading an empty list.
        ASSERT_EQ(check.problems.size(), 1u) << c.what << (check.problems.empty() ? "" : ": " + check.problems.front());
        // The expected text is compared as a prefix, so a message may go on with details, such as
        // those of a JSON parser, without failing the case.
        EXPECT_EQ(check.problems.front().rfind(c.problem, 0), 0u) << c.what << ": " << check.problems.front();
    }
}

TEST(CatalogueCheckTest, TheShippedCatalogueHasNoProblemAndUsesEveryKindFromRecords) {
    const fs::path content = engine::defaultContentDir();
    const CatalogueCheck check = checkCatalogue(content.string());
    EXPECT_TRUE(check.problems.empty()) << check.problems.front();
    EXPECT_GE(check.routes.size(), 30u);
    EXPECT_GE(check.blocks.size(), 20u);
    // Every block comes from a road-map record; together they place every item kind, both zombie
    // placements and both kinds of zone.
    std::set<std::string> placed;
    for (const std::string& block : check.blocks) {
        // The record shares the block's file name: "Blocks/X" is looked up as RoadMaps/X.json.
        const fs::path record = content / "RoadMaps" / (fs::path(block).filename().string() + ".json");
        ASSERT_TRUE(fs::exists(record)) << block << " has no road-map record";
        const nlohmann::json j = nlohmann::json::parse(readFile(record));
        // Items are collected by name and zones by tag into one set, so the list of kinds below
        // can mix both. A record without zones is valid.
        for (const auto& item : j["data"]) placed.insert(item["name"].get<std::string>());
        if (j.contains("zones"))
            for (const auto& zone : j["zones"]) placed.insert(zone["tag"].get<std::string>());
    }
    for (const char* kind : {"Fuel", "HugeFuel", "Gear", "Block", "HeadAmour", "Saw", "GrenateLauncher", "FrontSaw",
                             "CombatDrone", "ZombieGroup", "ZombieZone", "SlowZone", "WarningZone"})
        EXPECT_TRUE(placed.count(kind)) << kind;
}

TEST(ValidateTest, ACatalogueProblemFailsBeforeAnyLevelIsPlayed) {
    engine::log::setQuiet(true);
    // Block 2 is listed and has its file, but no level uses it. The status alone would not show
    // that nothing was played; the absent report.md does.
    const std::string content = catalogueOnly(R"({"levelInfo": [{"level": 1, "roadMapId": [1]}]})", {"Blocks/A", "Blocks/B"},
                                              {"A", "B", "StartBlock", "EndBlock"});
    const std::string report = testing_support::makeTempDir("validate-catalogue");
    EXPECT_EQ(validateCommand({"--content", content, "--report", report}), 1);
    EXPECT_FALSE(fs::exists(fs::path(report) / "report.md"));
}

TEST(ValidateTest, BadOptionsAreUsageErrors) {
    // Status 2 marks a usage error, apart from the 1 of a failed validation. The cases cover zero,
    // reversed, open-ended and oversized numbers, unknown, repeated and empty bots, an option
    // without its value and an unknown option.
    for (const AuthorArgs& args : std::vector<AuthorArgs>{{"--seeds", "0"}, {"--levels", "3..1"}, {"--levels", "2.."}, {"--levels", "0..2"}, {"--bot", "lazy"},
                                                          {"--bot", "casual,casual"}, {"--bot", "casual,"}, {"--bot", ""},
                                                          {"--jobs"}, {"--frobnicate", "1"}, {"--levels", "1..999"},
                                                          {"--seeds", "2147483647"}, {"--seeds", "1001"}, {"--jobs", "65"},
                                                          {"--time-limit", "3601"}})
        EXPECT_EQ(validateCommand(args), 2) << args.front() << " " << args.back();
    // A report is never written into the content folder (here an empty one, so that a run that
    // went ahead would stop at its catalogue).
    const std::string content = testing_support::makeTempDir("validate-content");
    // The last path climbs out of Data but still ends inside the content folder, so comparing the
    // text with known folder names would not be enough to refuse it.
    for (const std::string& report : {content, content + "/Reports", content + "/Data/../x"})
        EXPECT_EQ(validateCommand({"--content", content, "--report", report, "--levels", "1", "--seeds", "1"}), 2) << report;
    // Refusal has to come before any folder is created, or the content folder would no longer be
    // empty.
    EXPECT_TRUE(fs::is_empty(content));
    EXPECT_EQ(validateCommand({"--help"}), 0);
}

}  // namespace

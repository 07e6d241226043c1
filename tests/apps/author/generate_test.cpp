// The level generator: drafts that show every kind of thing a player meets, the same files from
// the same seed whatever the number of jobs, and drafts the bots cannot finish left out.
#include <gtest/gtest.h>

#include <filesystem>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "apps/author/commands.h"
#include "apps/author/level_generator.h"
#include "apps/author/road_map_record.h"
#include "apps/author/validate_catalogue.h"
#include "game/levels/RoadMapData.h"
#include "engine/host/resources.h"
#include "support/test_host.h"

namespace {
namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int run(const AuthorArgs& args, std::string* out = nullptr) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = generateCommand(args);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text + err;
    return code;
}

bool isGenerated(const fs::path& p) { return p.filename().string().rfind("Level", 0) == 0; }

// The game's content as the hand-made levels alone: no generated record or block, the catalogue
// cut after the last hand-made level and the block list after the last hand-made block.
std::string handMadeContent(const std::string& label) {
    const fs::path dir = testing_support::makeTempDir(label);
    const fs::path game = engine::defaultContentDir();
    for (const auto& entry : fs::recursive_directory_iterator(game)) {
        const fs::path to = dir / fs::relative(entry.path(), game);
        if (entry.is_directory()) fs::create_directories(to);
        else if (!isGenerated(entry.path())) fs::copy_file(entry.path(), to);
    }
    nlohmann::json catalogue = nlohmann::json::parse(readFile(game / "Data/LevelData.json"));
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& l : catalogue["levelInfo"])
        if (l["level"].get<int>() <= kLastHandMadeLevel) kept.push_back(l);
    catalogue["levelInfo"] = kept;
    testing_support::writeFile((dir / "Data/LevelData.json").string(), catalogue.dump(1));
    std::string scene = readFile(game / "Scenes/2.GamePlayScene.json");
    scene = std::regex_replace(scene, std::regex(", \"Blocks/Level(Opener)?[0-9]+\""), "");
    testing_support::writeFile((dir / "Scenes/2.GamePlayScene.json").string(), scene);
    return dir.string();
}

// Every file of the content that the generator writes, by its path.
std::map<std::string, std::string> generatedFiles(const fs::path& content) {
    std::map<std::string, std::string> out;
    for (const char* sub : {"RoadMaps", "Blocks"})
        for (const auto& e : fs::directory_iterator(content / sub))
            if (isGenerated(e.path())) out[std::string(sub) + "/" + e.path().filename().string()] = readFile(e.path());
    for (const char* file : {"Data/LevelData.json", "Scenes/2.GamePlayScene.json"}) out[file] = readFile(content / file);
    return out;
}

}  // namespace

// Across any ten generated levels a player meets every item kind, both zombie placements and
// both kinds of zone, in records the tool reads.
TEST(LevelGenerator, AnyTenLevelsShowEveryKindOfThing) {
    const std::set<std::string> everything = {"Fuel",      "HugeFuel",       "Gear",       "Block",
                                              "HeadAmour", "Saw",            "GrenateLauncher", "FrontSaw",
                                              "CombatDrone", "ZombieGroup",  "ZombieZone", "SlowZone", "WarningZone"};
    std::vector<std::set<std::string>> seen;
    for (int level = kLastHandMadeLevel + 1; level <= 100; ++level) {
        DraftRequest r;
        r.level = level;
        r.seed = 26;
        const Draft d = draftLevel(r);
        RoadMapRecord record;
        std::string error;
        ASSERT_TRUE(parseRoadMapRecord(d.recordText, d.name, record, error)) << error;
        ASSERT_EQ(record.info.roadInfo.amount, kLevelLength);
        std::set<std::string> kinds;
        for (const ItemInfo& item : record.info.data) {
            kinds.insert(item.name);
            engine::Vec3 p;
            ASSERT_TRUE(RoadMapData::ParseVector(item.position, p));
            EXPECT_GE(p.z, 0.f) << d.name;
            EXPECT_LE(p.z, 100.f * kLevelLength) << d.name;
            EXPECT_LE(std::fabs(p.x), 10.f) << d.name;
        }
        for (const ZoneInfo& z : record.zones) kinds.insert(z.tag);
        seen.push_back(kinds);
    }
    for (size_t first = 0; first + 10 <= seen.size(); ++first) {
        std::set<std::string> window;
        for (size_t i = first; i < first + 10; ++i) window.insert(seen[i].begin(), seen[i].end());
        EXPECT_EQ(window, everything) << "levels " << first + kLastHandMadeLevel + 1 << " and the nine after";
    }
}

// The curve starts where the hand-made one ends, falls slowly, and lifts on each breather.
TEST(LevelGenerator, TheTargetFallsSlowlyWithABreatherEveryFewLevels) {
    EXPECT_NEAR(targetFinishRate(kLastHandMadeLevel + 1), 0.5, 0.01);
    for (int level = kLastHandMadeLevel + 2; level <= 100; ++level) {
        const double step = targetFinishRate(level) - targetFinishRate(level - 1);
        if (isBreatherLevel(level)) EXPECT_GT(step, 0.05) << level;
        else if (isBreatherLevel(level - 1)) EXPECT_LT(step, -0.05) << level;
        else EXPECT_TRUE(step <= 0 && step > -0.01) << level << ": " << step;
    }
    EXPECT_GT(targetFinishRate(100), 0.2);
    // Whatever marks them, a player meets a lift within every five levels.
    for (int first = kLastHandMadeLevel + 2; first + 4 <= 100; ++first) {
        bool lift = false;
        for (int level = first; level < first + 5; ++level)
            lift = lift || targetFinishRate(level) > targetFinishRate(level - 1) + 0.05;
        EXPECT_TRUE(lift) << "levels " << first << " to " << first + 4;
    }
}

// Two short levels from one seed, once in one process and once in two: the same bytes.
TEST(GenerateCommand, TheSameSeedWritesTheSameFilesWhateverTheJobs) {
    const std::string a = handMadeContent("generate-a"), b = handMadeContent("generate-b");
    const std::string reportA = testing_support::makeTempDir("generate-report-a");
    const std::string reportB = testing_support::makeTempDir("generate-report-b");
    const AuthorArgs common = {"--levels", "31..32", "--seed", "7", "--seeds", "1", "--tries", "1", "--band", "100",
                               "--length", "1", "--difficulty", "1"};
    AuthorArgs one = common, two = common;
    one.insert(one.end(), {"--out", a, "--report", reportA, "--jobs", "1"});
    two.insert(two.end(), {"--out", b, "--report", reportB, "--jobs", "2"});
    std::string log;
    ASSERT_EQ(run(one, &log), 0) << log;
    ASSERT_EQ(run(two, &log), 0) << log;
    const auto filesA = generatedFiles(a), filesB = generatedFiles(b);
    ASSERT_TRUE(filesA.count("Blocks/Level31.json") && filesA.count("Blocks/Level32.json") &&
                filesA.count("RoadMaps/Level32.json") && filesA.count("Blocks/LevelOpener1.json"));
    EXPECT_TRUE(filesA == filesB);
    // The catalogue goes on from level 30 to the new levels.
    const nlohmann::json catalogue = nlohmann::json::parse(filesA.at("Data/LevelData.json"));
    ASSERT_EQ(catalogue["levelInfo"].size(), 32u);
    EXPECT_EQ(catalogue["levelInfo"][31]["level"], 32);
    EXPECT_NE(readFile(fs::path(reportA) / "generation.md").find("| 32 | "), std::string::npos);
}

// A draft that breaks a rule is refused: one no bot finishes, one only the casual bot's band
// would let through but the skilled bot cannot finish, one the idle bot finishes without
// steering. Nothing of it is written or linked, and the report says what it could not meet.
TEST(GenerateCommand, ADraftTheBotsCannotFinishIsRefused) {
    struct Case {
        const char* difficulty;
        const char* band;
        const char* verdict;
    } cases[] = {
        {"3", "10", "too hard"},
        {"3", "100", "skilled bot failed"},
        {"0", "100", "idle bot finished"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        const std::string content = handMadeContent("generate-refused");
        const std::string report = testing_support::makeTempDir("generate-report-refused");
        std::string log;
        EXPECT_EQ(run({"--levels", "31", "--seed", "7", "--seeds", "1", "--tries", "1", "--length", "1", "--difficulty",
                       c.difficulty, "--band", c.band, "--out", content, "--report", report},
                      &log),
                  1);
        EXPECT_NE(log.find("level 31 refused"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(fs::path(content) / "Blocks/Level31.json"));
        EXPECT_FALSE(fs::exists(fs::path(content) / "RoadMaps/Level31.json"));
        EXPECT_FALSE(fs::exists(fs::path(content) / "Blocks/LevelOpener1.json"));
        EXPECT_EQ(readFile(fs::path(content) / "Data/LevelData.json").find("\"level\": 31"), std::string::npos);
        const std::string md = readFile(fs::path(report) / "generation.md");
        EXPECT_NE(md.find(std::string("refused: no draft in 1 tries met every rule; the last: ") + c.verdict),
                  std::string::npos)
            << md;
    }
}

TEST(GenerateCommand, BadOptionsAreUsageErrors) {
    for (const AuthorArgs& args : std::vector<AuthorArgs>{{"--levels", "30..31", "--seed", "1"},
                                                          {"--levels", "31..32"},
                                                          {"--levels", "31", "--seed", "x"},
                                                          {"--levels", "31", "--seed", "1", "--band", "101"},
                                                          {"--levels", "31", "--seed", "1", "--jobs", "0"}})
        EXPECT_EQ(run(args), 2) << args[1];
}

// When the hand-made block list grows, relinking moves the generated blocks' ids after it, and
// every level's route still names the same blocks; the blocks themselves are not touched.
TEST(GenerateCommand, RelinkingAfterTheHandMadeBlocksChangedKeepsEachRoutesBlocks) {
    const std::string content = handMadeContent("generate-relink");
    const std::string report = testing_support::makeTempDir("generate-report-relink");
    std::string log;
    ASSERT_EQ(run({"--levels", "31", "--seed", "7", "--seeds", "1", "--tries", "1", "--band", "100", "--length", "1",
                   "--difficulty", "1", "--out", content, "--report", report},
                  &log),
              0)
        << log;
    auto routeNames = [&] {
        // (Openers level 31 does not use, and the copied block, are reported unused: not this test's matter.)
        const CatalogueCheck check = checkCatalogue(content);
        std::vector<std::string> names;
        for (int id : check.routes.at(kLastHandMadeLevel)) names.push_back(check.blocks.at(size_t(id - 1)));
        return std::make_pair(names, check.routes.at(kLastHandMadeLevel));
    };
    const auto [before, idsBefore] = routeNames();
    const std::string block = readFile(fs::path(content) / "Blocks/Level31.json");
    // A new hand-made block after the last one, used by level 30.
    const fs::path scene = fs::path(content) / "Scenes/2.GamePlayScene.json";
    std::string text = readFile(scene);
    text = std::regex_replace(text, std::regex("\"Blocks/LevelOpener1\""), "\"Blocks/RoadMap1\", \"Blocks/LevelOpener1\"");
    testing_support::writeFile(scene.string(), text);
    ASSERT_EQ(run({"--levels", "31", "--relink", "yes", "--out", content}, &log), 0) << log;
    const auto [after, idsAfter] = routeNames();
    EXPECT_EQ(after, before);
    EXPECT_EQ(idsAfter[2], idsBefore[2] + 1);
    EXPECT_EQ(readFile(fs::path(content) / "Blocks/Level31.json"), block);
    EXPECT_EQ(readFile(fs::path(content) / "RoadMaps/Level31.json").rfind("{\"id\": " + std::to_string(idsAfter[2]) + ",", 0), 0u);
}

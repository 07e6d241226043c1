// The tool's subcommands as a designer runs them: help, refusals that name the file and the entry
// and leave no file behind, and the work they save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "apps/author/author_host.h"
#include "apps/author/commands.h"
#include "apps/author/route_map.h"
#include "engine/host/resources.h"
#include "engine/host/template_io.h"
#include "engine/log/log.h"
#include "engine/platform/image_io.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/RouteController.h"
#include "support/test_host.h"

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a subcommand with its standard output and error captured.
struct Outcome {
    int code = 0;
    std::string out, err;
};
Outcome run(int (*command)(const AuthorArgs&), const AuthorArgs& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Outcome r;
    r.code = command(args);
    r.err = testing::internal::GetCapturedStderr();
    r.out = testing::internal::GetCapturedStdout();
    return r;
}

struct AuthorCommands : ::testing::Test {
    std::string dir = testing_support::makeTempDir("author");
    std::string content = engine::defaultContentDir();
    std::string file(const std::string& name) const { return dir + "/" + name; }
    std::string copy(const std::string& fromContent, const std::string& name) const {
        std::filesystem::copy_file(content + "/" + fromContent, file(name));
        return file(name);
    }
};

}  // namespace

TEST_F(AuthorCommands, EverySubcommandHasHelpAndRefusesBadUsage) {
    for (auto* command : {buildBlockCommand, formationCommand, designCommand, mapCommand, generateCommand}) {
        Outcome help = run(command, {"--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_EQ(help.out.rfind("usage: gatecrash-author ", 0), 0u) << help.out;
        Outcome bad = run(command, {"--bogus", "x"});
        EXPECT_EQ(bad.code, 2);
        EXPECT_NE(bad.err.find("unknown option '--bogus'"), std::string::npos) << bad.err;
        EXPECT_NE(bad.err.find("usage: gatecrash-author"), std::string::npos) << bad.err;
    }
    // Numbers are whole numbers to the last character, and an option at the end still needs its value.
    struct Case {
        int (*command)(const AuthorArgs&);
        AuthorArgs args;
        const char* message;
    } cases[] = {
        {formationCommand, {file("G.json"), "--amount", "-3"}, "--amount cannot be negative (-3)"},
        {formationCommand, {file("G.json"), "--amount", "5x"}, "--amount needs a whole number, not '5x'"},
        {formationCommand, {file("G.json"), "--amount"}, "--amount needs a value"},
        {buildBlockCommand, {file("R.json"), "--out", file("B.json"), "--seed", "7 "}, "--seed needs a whole number"},
        {mapCommand, {"--level", "2.5", "--out", file("m.png")}, "--level needs a whole number, not '2.5'"},
    };
    for (const Case& c : cases) {
        Outcome bad = run(c.command, c.args);
        EXPECT_EQ(bad.code, 2) << c.message;
        EXPECT_NE(bad.err.find(c.message), std::string::npos) << bad.err;
    }
}

// A refused record names the file and the entry, and no block (nor a temporary file) is written.
TEST_F(AuthorCommands, BuildBlockRefusesABadRecordAndWritesNothing) {
    std::ofstream(file("bad.json"))
        << R"({"roadInfo": {"amount": 1}, "data": [{"name": "Fuel", "position": "0,zero,4"}]})";
    Outcome r = run(buildBlockCommand, {file("bad.json"), "--out", file("Out.json")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(file("bad.json") + ": data[0]: \"position\" \"0,zero,4\""), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("Out.json")));
    EXPECT_FALSE(std::filesystem::exists(file("Out.json.tmp")));
}

// A block that cannot take the place of its --out (here a folder of that name) is reported, and
// neither the folder nor a temporary file is left changed.
TEST_F(AuthorCommands, BuildBlockThatCannotBeWrittenLeavesNoTemporaryFile) {
    std::ofstream(file("r.json")) << R"({"id": 3, "roadInfo": {"name": "R", "amount": 1}, "data": []})";
    std::filesystem::create_directories(file("Taken.json/inside"));
    Outcome r = run(buildBlockCommand, {file("r.json"), "--out", file("Taken.json")});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(file("Taken.json") + ": could not be written"), std::string::npos) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(file("Taken.json/inside")));
    EXPECT_FALSE(std::filesystem::exists(file("Taken.json.tmp")));
}

// An output that is one of the command's inputs (by any path to it) is refused, and the input
// stays as it was.
TEST_F(AuthorCommands, AnOutputThatIsTheInputIsRefused) {
    const std::string record = R"({"id": 3, "roadInfo": {"name": "R", "amount": 1}, "data": []})";
    std::ofstream(file("r.json")) << record;
    ASSERT_EQ(run(buildBlockCommand, {file("r.json"), "--out", file("B.json")}).code, 0);
    const std::string block = readFile(file("B.json"));
    std::filesystem::create_symlink(file("r.json"), file("link.json"));
    std::filesystem::create_hard_link(file("r.json"), file("hard.json"));
    struct Case {
        int (*command)(const AuthorArgs&);
        AuthorArgs args;
        std::string input, fragment;
    } cases[] = {
        {buildBlockCommand, {file("r.json"), "--out", file("r.json")}, file("r.json"), "is the record itself"},
        {buildBlockCommand, {file("r.json"), "--out", dir + "/./sub/../r.json"}, file("r.json"), "is the record itself"},
        {buildBlockCommand, {file("link.json"), "--out", file("r.json")}, file("r.json"), "is the record itself"},
        {buildBlockCommand, {file("r.json"), "--out", file("hard.json")}, file("r.json"), "is the record itself"},
        {mapCommand, {file("B.json"), "--out", file("B.json")}, file("B.json"), "is the block itself"},
    };
    for (const Case& c : cases) {
        const std::string before = readFile(c.input);
        Outcome r = run(c.command, c.args);
        EXPECT_EQ(r.code, 2) << c.args.back();
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
        EXPECT_EQ(readFile(c.input), before) << c.args.back();
    }
    EXPECT_EQ(readFile(file("r.json")), record);
    EXPECT_EQ(readFile(file("B.json")), block);
}

// A link planted where build-block writes its temporary file is replaced, never followed.
TEST_F(AuthorCommands, BuildBlockNeverFollowsALinkPlantedAtItsTemporaryFile) {
    std::ofstream(file("r.json")) << R"({"id": 3, "roadInfo": {"name": "R", "amount": 1}, "data": []})";
    std::ofstream(file("victim.txt")) << "keep";
    std::filesystem::create_symlink(file("victim.txt"), file("Out.json.tmp"));
    Outcome r = run(buildBlockCommand, {file("r.json"), "--out", file("Out.json")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(readFile(file("victim.txt")), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(file("Out.json")));
}

// build-block writes a block the game loads, with its length and the record's zones; a name
// that places nothing is only a warning.
TEST_F(AuthorCommands, BuildBlockWritesABlockOfTheRecord) {
    std::ofstream(file("r.json")) << R"({"id": 9, "roadInfo": {"name": "R", "amount": 2}, "data": [
        {"name": "HugeFuel", "position": "6,0,40", "value": 0, "showGateModel": true},
        {"name": "Block", "position": "-6,0,60", "value": -12, "showGateModel": true},
        {"name": "ZombieGroup", "position": "0,0,120", "value": 6, "zombiePosition": "0,0,2", "zombieDamage": 2},
        {"name": "ZombieGhoul", "position": "0,0,150"}],
        "zones": [{"tag": "WarningZone", "position": "0,0,100", "size": "24,4,6"}]})";
    Outcome r = run(buildBlockCommand, {file("r.json"), "--out", file("Made.json")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(std::filesystem::exists(file("Made.json.tmp"))) << "the temporary file became the block";
    EXPECT_NE(r.err.find("warning: " + file("r.json") + ": data[3] (\"ZombieGhoul\")"), std::string::npos) << r.err;

    AuthorHost author;
    std::string error;
    engine::SceneObject* block = author.instantiateFile(file("Made.json"), error);
    ASSERT_NE(block, nullptr) << error;
    EXPECT_EQ(block->name(), "Made");
    RouteMap map = describeRoute({block}, "Made");
    EXPECT_FLOAT_EQ(map.zEnd, 200.f) << "two pieces long";
    std::vector<std::string> labels;
    for (auto& m : map.labels) labels.push_back(m.text);
    // The car takes a block's damage by its size, so the map shows no sign.
    EXPECT_EQ(labels, (std::vector<std::string>{"HugeFuel 30", "Block 12", "Group 6", "WARNING"}));
    EXPECT_EQ(map.zombies.size(), 6u);
}

// command runs a design-time command by name and saves; a wrong path or name is refused with what
// the object offers, and the template stays as it was.
TEST_F(AuthorCommands, CommandRunsADesignCommandByNameAndSaves) {
    const std::string gate = copy("Gates/SingleGate.json", "Gate.json");
    const std::string before = readFile(gate);
    Outcome wrongPath = run(designCommand, {gate, "Frame/Nope", "HideRenderer"});
    EXPECT_EQ(wrongPath.code, 1);
    EXPECT_NE(wrongPath.err.find(gate + ": no object at 'Frame/Nope'"), std::string::npos) << wrongPath.err;
    Outcome wrongName = run(designCommand, {gate, ".", "Explode"});
    EXPECT_EQ(wrongName.code, 1);
    EXPECT_NE(wrongName.err.find("HelperEditSingleGate.HideRenderer"), std::string::npos) << wrongName.err;
    EXPECT_EQ(readFile(gate), before);

    Outcome hide = run(designCommand, {gate, ".", "HelperEditSingleGate.HideRenderer"});
    ASSERT_EQ(hide.code, 0) << hide.err;
    AuthorHost author;
    std::string error;
    engine::SceneObject* saved = author.instantiateFile(gate, error);
    ASSERT_NE(saved, nullptr) << error;
    EXPECT_FALSE(saved->node().find("Frame/Sign")->object().activeSelf());
}

// formation lays out a zone's zombies and keeps their positions in the template.
TEST_F(AuthorCommands, FormationKeepsTheLayoutInTheTemplate) {
    const std::string zone = copy("Zombies/ZombieZone.json", "Zone.json");
    Outcome r = run(formationCommand, {zone, "--amount", "12", "--seed", "5"});
    ASSERT_EQ(r.code, 0) << r.err;
    const engine::Json saved = engine::Json::parse(readFile(zone));
    const engine::Json* positions = nullptr;
    for (const engine::Json& c : saved["components"])
        if (c["type"] == "ZombieZoneController") positions = &c["_ZombiePosition"];
    ASSERT_NE(positions, nullptr);
    ASSERT_EQ(positions->size(), 12u);
    for (const engine::Json& p : *positions) {
        EXPECT_LE(std::abs(p[0].get<float>()), 10.f) << "inside the 20-wide area";
        EXPECT_LE(std::abs(p[2].get<float>()), 8.f) << "inside the 16-deep area: 12 lay out in one row";
    }
}

// The map of a shipped level: one column of the picture per 200 units of route.
TEST_F(AuthorCommands, MapDrawsALevelInColumnsAlongTheRoute) {
    Outcome bad = run(mapCommand, {"--level", "999", "--out", file("m.png")});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("no level 999 in Data/LevelData"), std::string::npos) << bad.err;
    Outcome r = run(mapCommand, {"--level", "1", "--out", file("level1.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    engine::RgbaImage image;
    std::string error;
    ASSERT_TRUE(engine::loadImageRgba(file("level1.png"), image, error)) << error;
    EXPECT_EQ(image.height, 1600);
    EXPECT_EQ(image.width % 560, 0);
    EXPECT_GE(image.width / 560, 3) << "start block, two blocks and the end block: at least 500 units";
}

// The map of a block is drawn from straight above at 8 pixels per unit: a one-piece road with a
// block gate at (6, 40) shows the road at the centre, the gate's red marker where the gate stands
// and grass past the road's end.
TEST_F(AuthorCommands, MapDrawsABlockFromAboveToScale) {
    std::ofstream(file("r.json")) << R"({"roadInfo": {"amount": 1}, "data": [
        {"name": "Block", "position": "6,0,40", "showGateModel": true}]})";
    ASSERT_EQ(run(buildBlockCommand, {file("r.json"), "--out", file("One.json")}).code, 0);
    Outcome r = run(mapCommand, {file("One.json"), "--out", file("one.png")});
    ASSERT_EQ(r.code, 0) << r.err;
    engine::RgbaImage image;
    std::string error;
    ASSERT_TRUE(engine::loadImageRgba(file("one.png"), image, error)) << error;
    ASSERT_EQ(image.width, 560);
    auto pixel = [&](float x, float z) {
        const int px = int((x + 35.f) * 8.f), py = int(1600.f - z * 8.f);
        const std::uint8_t* p = &image.pixels[(size_t(py) * size_t(image.width) + size_t(px)) * 4];
        return engine::Vec3(p[0], p[1], p[2]);
    };
    const engine::Vec3 road = pixel(1.5f, 60), gate = pixel(6, 40), grass = pixel(1.5f, 160);
    EXPECT_LT(road.x, 90.f);
    EXPECT_NEAR(road.x, road.y, 12.f) << "grey asphalt";
    EXPECT_GT(gate.x, 150.f);
    EXPECT_GT(gate.x, gate.y + 60.f) << "the red marker of a block gate";
    EXPECT_GT(grass.y, grass.x + 20.f) << "green past the road's end";
}

// Every level of the shipped catalogue lays out as play lays it out: its blocks end to end from
// the start block to the end block, which holds the one final gate.
TEST_F(AuthorCommands, EveryShippedLevelLaysOutForItsMap) {
    AuthorHost author;
    GamePlayManager* director = author.addDirector();
    ASSERT_NE(director, nullptr);
    const std::vector<LevelInfo> levels = director->_LevelData.levelInfo;
    ASSERT_GE(levels.size(), 10u);
    for (const LevelInfo& level : levels) {
        SCOPED_TRACE("level " + std::to_string(level.level));
        std::vector<engine::SceneObject*> blocks;
        std::string title, error;
        ASSERT_TRUE(layOutLevel(author, *director, level.level, blocks, title, error)) << error;
        ASSERT_EQ(blocks.size(), level.roadMapId.size() + 2);
        float z = 0.f;
        for (engine::SceneObject* block : blocks) {
            EXPECT_FLOAT_EQ(block->node().position().z, z) << block->name();
            z += 100.f * float(block->getComponent<RouteController>()->count);
        }
        const RouteMap map = describeRoute(blocks, title);
        EXPECT_FLOAT_EQ(map.zEnd, z);
        int finals = 0;
        for (const RouteMap::Mark& m : map.labels) finals += m.text == "FINAL GATE";
        EXPECT_EQ(finals, 1);
        for (engine::SceneObject* block : blocks) author.host().destroyImmediate(block);
    }
}

// The formation helper through two commands, as a designer uses it: the placed zombies are saved
// with the template between the commands, and saving them moves their positions into the group.
TEST_F(AuthorCommands, GenerateThenSaveZombiePositionAsTwoCommands) {
    const std::string group = copy("Zombies/ZombieGroup.json", "Group.json");
    engine::Json j = engine::Json::parse(readFile(group));
    j["components"].push_back({{"type", "HelperEditZombieZone"},
                               {"_Amount", 6},
                               {"_Group", "Formation"},
                               {"_ZombiePrefab", "Zombies/Zombie"}});
    std::ofstream(group) << j.dump();
    auto component = [](const engine::Json& t, const char* type) {
        for (const engine::Json& c : t["components"])
            if (c["type"] == type) return c;
        return engine::Json();
    };
    ASSERT_EQ(run(designCommand, {group, ".", "GenerateZombie"}).code, 0);
    j = engine::Json::parse(readFile(group));
    EXPECT_EQ(component(j, "HelperEditZombieZone")["_zomList"].size(), 6u);
    EXPECT_EQ(component(j, "HelperEditZombieZone")["_DoGenerate"], false) << "saved once the layout was done";
    EXPECT_EQ(j["children"][0]["children"].size(), 6u) << "the placed zombies stand under the formation node";

    ASSERT_EQ(run(designCommand, {group, ".", "SaveZombiePosition"}).code, 0);
    j = engine::Json::parse(readFile(group));
    EXPECT_EQ(component(j, "ZombieGroupController")["_ZombiePosition"].size(), 6u);
    EXPECT_TRUE(component(j, "HelperEditZombieZone")["_zomList"].empty());
    EXPECT_TRUE(j["children"][0]["children"].empty());
}

// A formation whose zombie template is missing is refused with the helper's message and the
// template is left as it was.
TEST_F(AuthorCommands, FormationWithAMissingZombieTemplateSavesNothing) {
    const std::string group = copy("Zombies/ZombieGroup.json", "Group.json");
    engine::Json j = engine::Json::parse(readFile(group));
    for (engine::Json& c : j["components"])
        if (c["type"] == "ZombieGroupController") c["_ZombiePrefab"] = "Zombies/Nobody";
    std::ofstream(group) << j.dump();
    const std::string before = readFile(group);
    Outcome r = run(formationCommand, {group, "--amount", "4"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(group + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Zombies/Nobody"), std::string::npos) << r.err;
    EXPECT_EQ(readFile(group), before);
}

// Store folders left by author runs that died are removed by the next run; those of live runs,
// of the older naming but recent, links and other files are left alone.
TEST(AuthorStore, FoldersOfDeadRunsAreRemovedAndOthersKept) {
    namespace fs = std::filesystem;
    const std::string tmp = testing_support::makeTempDir("stores");
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string prefix = tmp + "/gatecrash-author-store-";
    const std::string deadRun = prefix + std::to_string(dead) + "-abc123", live = prefix + std::to_string(getpid()) + "-abc123";
    const std::string oldFresh = prefix + "Xy12Zw", oldStale = prefix + "Qq34Rr", other = tmp + "/mine";
    for (const std::string& d : {deadRun, live, oldFresh, oldStale, other}) testing_support::writeFile(d + "/store.json", "{}");
    fs::last_write_time(oldStale, fs::file_time_type::clock::now() - std::chrono::hours(25));
    fs::create_symlink(other, prefix + "1-link");
    removeStaleDataDirs(tmp);
    EXPECT_FALSE(fs::exists(deadRun));
    EXPECT_FALSE(fs::exists(oldStale));
    EXPECT_TRUE(fs::exists(live + "/store.json"));
    EXPECT_TRUE(fs::exists(oldFresh + "/store.json"));
    EXPECT_TRUE(fs::exists(other + "/store.json"));
    EXPECT_TRUE(fs::is_symlink(prefix + "1-link"));
}

// The shipped blocks and formations are the tool's output: rebuilding them from their records
// (and the formations from their fixed seed) gives the shipped files exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/author/author_host.h"
#include "apps/author/build_block.h"
#include "apps/author/design_commands.h"
#include "apps/author/level_generator.h"
#include "apps/author/validate_catalogue.h"
#include "engine/core/random.h"
#include "engine/host/resources.h"

namespace {
// Binary mode keeps line endings as they are on disk, which the exact comparisons below depend on.
// A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

// The record's file name ties the two folders together: RoadMaps/X.json must build the text of
// Blocks/X.json, and X is also the name given to the block.
TEST(ShippedContent, EveryBlockRebuildsFromItsRecord) {
    const std::string content = engine::defaultContentDir();
    int records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(content + "/RoadMaps")) {
        const std::string name = entry.path().stem().string();
        SCOPED_TRACE(name);
        ++records;
        RoadMapRecord record;
        std::string error;
        ASSERT_TRUE(readRoadMapRecord(entry.path().string(), record, error)) << error;
        // A new host for each record, so nothing built for one block can carry over into the next,
        // whatever order the directory is listed in.
        AuthorHost author;
        author.addDirector();
        BlockBuildOptions options;
        options.name = name;
        engine::SceneObject* block = buildBlock(author, record, options, error);
        ASSERT_NE(block, nullptr) << error;
        // Compared inside EXPECT_TRUE so that a mismatch prints the advice below instead of both
        // files in full.
        EXPECT_TRUE(AuthorHost::templateText(*block) == readFile(content + "/Blocks/" + name + ".json"))
            << "content/Blocks/" << name << ".json is not what build-block makes of content/RoadMaps/" << name
            << ".json; rebuild the blocks with scripts/build-blocks";
    }
    // An empty folder would run the loop zero times and pass; this lower bound stops that.
    EXPECT_GE(records, 6);
}

// The formation is run on the shipped file itself, so a second run with the same seed and amount
// has to reproduce its own result. Only the loaded objects change; the file is not written.
TEST(ShippedContent, GroupAndZoneFormationsRebuildFromTheirSeed) {
    const std::string content = engine::defaultContentDir();
    struct Case {
        const char* file;
        int amount;
    };
    for (const Case& c : {Case{"/Zombies/ZombieGroup.json", 10}, Case{"/Zombies/ZombieZone.json", 30}}) {
        SCOPED_TRACE(c.file);
        const std::string shipped = readFile(content + c.file);
        AuthorHost author;
        std::string error;
        engine::SceneObject* root = author.instantiateFile(content + c.file, error);
        ASSERT_NE(root, nullptr) << error;
        // Seeded right before the formation and again for each file: numbers drawn in between, or
        // by the file before, would shift the sequence and change the places.
        engine::random::seed(1);
        ASSERT_TRUE(runFormation(author, *root, c.amount, error)) << error;
        EXPECT_TRUE(AuthorHost::templateText(*root) == shipped)
            << c.file << " is not the formation of seed 1 (gatecrash-author formation FILE --amount " << c.amount
            << " --seed 1)";
    }
}

// Every level after the hand-made ones is a generated one: two shared openers, then its own
// block, each a generated record of the content.
TEST(ShippedContent, TheLevelsAfterThirtyAreTwoOpenersAndTheirOwnBlock) {
    const std::string content = engine::defaultContentDir();
    const CatalogueCheck check = checkCatalogue(content);
    ASSERT_TRUE(check.problems.empty()) << check.problems.front();
    // Strictly greater, so the loop below has at least one generated level to check.
    ASSERT_GT(check.routes.size(), size_t(kLastHandMadeLevel));
    // Routes are indexed from 0 and levels from 1, so index 30 is level 31.
    for (size_t i = kLastHandMadeLevel; i < check.routes.size(); ++i) {
        const int level = int(i) + 1;
        const std::vector<int>& route = check.routes[i];
        ASSERT_EQ(route.size(), 3u) << level;
        std::vector<std::string> names;
        // Block ids count from 1: id 1 is blocks[0].
        for (int id : route) names.push_back(check.blocks[size_t(id - 1)]);
        const std::vector<int> openers = openersOf(level);
        // openersOf counts from 0 and the file names from 1, so opener 0 is Blocks/LevelOpener1.
        // The order in the route matters as well, not just which openers are used.
        EXPECT_EQ(names[0], "Blocks/LevelOpener" + std::to_string(openers[0] + 1)) << level;
        EXPECT_EQ(names[1], "Blocks/LevelOpener" + std::to_string(openers[1] + 1)) << level;
        EXPECT_EQ(names[2], "Blocks/Level" + std::to_string(level));
        EXPECT_TRUE(std::filesystem::exists(content + "/RoadMaps/Level" + std::to_string(level) + ".json")) << level;
    }
}

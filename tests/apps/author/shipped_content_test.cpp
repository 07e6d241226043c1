// The shipped blocks and formations are the tool's output: rebuilding them from their records
// (and the formations from their fixed seed) gives the shipped files exactly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/author/author_host.h"
#include "apps/author/build_block.h"
#include "apps/author/design_commands.h"
#include "engine/core/random.h"
#include "engine/host/resources.h"

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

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
        AuthorHost author;
        author.addDirector();
        BlockBuildOptions options;
        options.name = name;
        engine::SceneObject* block = buildBlock(author, record, options, error);
        ASSERT_NE(block, nullptr) << error;
        EXPECT_TRUE(AuthorHost::templateText(*block) == readFile(content + "/Blocks/" + name + ".json"))
            << "content/Blocks/" << name << ".json is not what build-block makes of content/RoadMaps/" << name
            << ".json; rebuild the blocks with scripts/build-blocks";
    }
    EXPECT_GE(records, 6);
}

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
        engine::random::seed(1);
        ASSERT_TRUE(runFormation(author, *root, c.amount, error)) << error;
        EXPECT_TRUE(AuthorHost::templateText(*root) == shipped)
            << c.file << " is not the formation of seed 1 (gatecrash-author formation FILE --amount " << c.amount
            << " --seed 1)";
    }
}

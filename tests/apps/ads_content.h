#pragma once
// A copy of the project's content (links to its folders) whose first road map cannot be
// survived: a wall of heavy blocks spans the road, so every run ends on the lose screen.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/resources.h"
#include "support/test_host.h"

namespace apps_testing {

inline std::string losingContent() {
    namespace fs = std::filesystem;
    const fs::path project = engine::defaultContentDir();
    const fs::path dir = testing_support::makeTempDir("losing-content");
    for (const auto& entry : fs::directory_iterator(project))
        if (entry.path().filename() != "Blocks") fs::create_directory_symlink(entry.path(), dir / entry.path().filename());
    fs::create_directories(dir / "Blocks");
    for (const auto& entry : fs::directory_iterator(project / "Blocks"))
        if (entry.path().filename() != "RoadMap1.json") fs::create_symlink(entry.path(), dir / "Blocks" / entry.path().filename());
    std::ifstream in(project / "Blocks/RoadMap1.json");
    nlohmann::json block = nlohmann::json::parse(in);
    for (auto& child : block["children"]) {
        if (child["name"] != "Gates") continue;
        child["children"] = nlohmann::json::array();
        for (int x : {-7, 0, 7})
            child["children"].push_back({{"template", "Gates/SingleGate"},
                                         {"name", "Wall" + std::to_string(x)},
                                         {"position", {x, 0, 45}},
                                         {"components", {{{"type", "GateController"}, {"_ObjectType", "Block"}, {"_Value", 1000}}}}});
    }
    std::ofstream(dir / "Blocks/RoadMap1.json") << block.dump();
    return dir.string();
}

}  // namespace apps_testing

#pragma once
// A copy of the project's content (links to its folders) whose first road map cannot be
// survived: a wall of heavy blocks spans the road, so every run ends on the lose screen.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/resources.h"
#include "support/test_host.h"

namespace apps_testing {

// Links every entry of `from` into `to` except the names in `own`, which the caller writes.
inline void linkAllBut(const std::filesystem::path& from, const std::filesystem::path& to,
                       std::initializer_list<const char*> own) {
    namespace fs = std::filesystem;
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        bool owned = false;
        for (const char* name : own) owned = owned || entry.path().filename() == name;
        if (!owned) fs::create_symlink(entry.path(), to / entry.path().filename());
    }
}

inline std::string losingContent() {
    namespace fs = std::filesystem;
    const fs::path project = engine::defaultContentDir();
    const fs::path dir = testing_support::makeTempDir("losing-content");
    linkAllBut(project, dir, {"Blocks", "Data"});
    linkAllBut(project / "Blocks", dir / "Blocks", {"RoadMap1.json"});
    linkAllBut(project / "Data", dir / "Data", {"LevelData.json"});
    // Every level is the first road map, and the first road map is a wall.
    std::ofstream(dir / "Data/LevelData.json") << R"({"levelInfo": [{"level": 1, "roadMapId": [1]}]})";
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

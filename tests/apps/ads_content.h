#pragma once
// A copy of the project's content whose one level, the first road map, cannot be
// survived: a wall of heavy blocks spans the road, so every run ends on the lose screen.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/host/resources.h"
#include "support/test_host.h"

namespace apps_testing {

inline std::string losingContent() {
    namespace fs = std::filesystem;
    const fs::path project = engine::defaultContentDir();
    const fs::path dir = testing_support::makeTempDir("losing-content");
    for (const auto& entry : fs::directory_iterator(project))
        if (entry.path().filename() != "Blocks") fs::copy(entry.path(), dir / entry.path().filename(), fs::copy_options::recursive);
    fs::create_directories(dir / "Blocks");
    for (const auto& entry : fs::directory_iterator(project / "Blocks"))
        if (entry.path().filename() != "RoadMap1.json") fs::copy(entry.path(), dir / "Blocks" / entry.path().filename());
    std::ifstream in(project / "Blocks/RoadMap1.json");
    nlohmann::json block = nlohmann::json::parse(in);
    for (auto& child : block["children"]) {
        if (child["name"] != "Gates") continue;
        child["children"] = nlohmann::json::array();
        for (int i = 0; i < 5; ++i) {
            const float x = -9.f + 4.5f * float(i);  // 6.5-wide gates: no lane left free
            child["children"].push_back({{"template", "Gates/SingleGate"},
                                         {"name", "Wall" + std::to_string(i)},
                                         {"position", {x, 0, 45}},
                                         {"components", {{{"type", "GateController"}, {"_ObjectType", "Block"}, {"_Value", 1000}}}}});
        }
    }
    std::ofstream(dir / "Blocks/RoadMap1.json") << block.dump();
    std::ofstream(dir / "Data/LevelData.json") << R"({"levelInfo": [{"level": 1, "roadMapId": [1]}]})";
    return dir.string();
}

}  // namespace apps_testing

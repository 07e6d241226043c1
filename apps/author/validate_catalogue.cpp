/*
 * Compares the level catalogue with the play scene's block list and the block files on disk,
 * without starting the game, and gathers what is wrong as lines of text. checkCatalogue first puts
 * the routes in level order, then has readBlockList fetch the blocks, because a road-map id is a
 * 1-based position in that list. The later checks work on these two lists: ids in range, files
 * present, blocks used, routes distinct. A finding is added to `problems` and the checks go on,
 * except when the catalogue yields no levels or the block list cannot be had; then the result so
 * far is returned.
 */
#include "apps/author/validate_catalogue.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/untrusted.h"
#include "game/levels/LevelData.h"

namespace {
namespace fs = std::filesystem;

// Relative to the content folder; the same text opens the problem lines about that file.
constexpr const char* kCatalogue = "Data/LevelData.json";
constexpr const char* kPlayScene = "Scenes/2.GamePlayScene.json";

// The reason in `why` is dropped, as both callers report just that the file cannot be read.
bool readText(const fs::path& path, std::string& out) {
    std::string why;
    return engine::readFileCapped(path.string(), engine::kMaxTextFileBytes, out, why);
}

// {3, 1, 4} becomes "[3, 1, 4]" and an empty route "[]".
std::string routeText(const std::vector<int>& route) {
    std::string out = "[";
    for (size_t i = 0; i < route.size(); ++i) out += (i ? ", " : "") + std::to_string(route[i]);
    return out + "]";
}

// The director's block templates in the play scene: _Block, and the start and end blocks.
bool readBlockList(const fs::path& content, CatalogueCheck& out, std::vector<std::string>& routeEnds) {
    std::string text;
    if (!readText(content / kPlayScene, text)) {
        out.problems.push_back(std::string(kPlayScene) + ": cannot be read");
        return false;
    }
    // A text that does not parse gives a discarded value, not an exception; it is no object, so
    // control falls through to the problem at the end.
    const nlohmann::json scene = nlohmann::json::parse(text, nullptr, false);
    if (scene.is_object() && scene.contains("objects") && scene["objects"].is_array())
        for (const auto& object : scene["objects"]) {
            if (!object.is_object() || !object.contains("components") || !object["components"].is_array()) continue;
            for (const auto& c : object["components"]) {
                if (!c.is_object() || c.value("type", "") != "GamePlayManager") continue;
                // An entry that is not a string still takes a place in the list. Dropping it would
                // shift the blocks after it, and their road-map ids would name the wrong ones.
                if (c.contains("_Block") && c["_Block"].is_array())
                    for (const auto& b : c["_Block"]) out.blocks.push_back(b.is_string() ? b.get<std::string>() : "");
                // Kept apart from the blocks because no road-map id refers to them: they must
                // exist, but need not be used by a level.
                for (const char* end : {"_StartBlock", "_EndBlock"})
                    if (c.contains(end) && c[end].is_string()) routeEnds.push_back(c[end].get<std::string>());
                return true;
            }
        }
    out.problems.push_back(std::string(kPlayScene) + ": no GamePlayManager with a _Block list");
    return false;
}

}  // namespace

CatalogueCheck checkCatalogue(const std::string& contentDir) {
    CatalogueCheck out;
    const fs::path content(contentDir);
    std::string text;
    LevelData data;
    std::string error;
    if (!readText(content / kCatalogue, text)) {
        out.problems.push_back(std::string(kCatalogue) + ": cannot be read");
        return out;
    }
    if (!LevelData::Parse(text, data, error)) {
        out.problems.push_back(std::string(kCatalogue) + ": " + error);
        // Nothing more can be said of a catalogue that did not parse at all.
        if (data.levelInfo.empty()) return out;
    }

    // Level numbers 1..N, the first entry of a number winning, as the game reads them.
    const int n = int(data.levelInfo.size());
    // The pointers lead into data.levelInfo, which must not change while the map is in use.
    std::map<int, const LevelInfo*> byLevel;
    for (const LevelInfo& info : data.levelInfo) byLevel.emplace(info.level, &info);
    // `n` counts entries, not distinct numbers, so a repeated number shows up as a gap: entries 1,
    // 2, 2 give n = 3 and "no entry for level 3 of 3".
    for (int level = 1; level <= n; ++level) {
        auto it = byLevel.find(level);
        if (it == byLevel.end()) {
            out.problems.push_back(std::string(kCatalogue) + ": no entry for level " + std::to_string(level) + " of " +
                                   std::to_string(n));
            // An empty route holds the place, so that routes[level - 1] stays right for the levels
            // after it.
            out.routes.push_back({});
        } else {
            out.routes.push_back(it->second->roadMapId);
        }
    }

    std::vector<std::string> routeEnds;
    if (!readBlockList(content, out, routeEnds)) return out;
    std::vector<bool> used(out.blocks.size(), false);
    for (int level = 1; level <= n; ++level) {
        const std::vector<int>& route = out.routes[size_t(level - 1)];
        // A level without an entry also has an empty route but was reported above, hence the
        // second test.
        if (route.empty() && byLevel.count(level))
            out.problems.push_back(std::string(kCatalogue) + ": level " + std::to_string(level) + " has no road-map block");
        for (int id : route) {
            // With 8 blocks the ids 1 to 8 pass. The test has to come before `id - 1` is used as
            // an index.
            if (id < 1 || id > int(out.blocks.size())) {
                out.problems.push_back(std::string(kCatalogue) + ": level " + std::to_string(level) + " uses road-map id " +
                                       std::to_string(id) + ", but " + kPlayScene + " lists " +
                                       std::to_string(out.blocks.size()) + " blocks");
                continue;
            }
            used[size_t(id - 1)] = true;
        }
    }
    // Everything the play scene names, start and end blocks included, so that those two are not
    // reported as unlisted further down.
    std::set<std::string> listed(routeEnds.begin(), routeEnds.end());
    for (size_t i = 0; i < out.blocks.size(); ++i) {
        const std::string& path = out.blocks[i];
        listed.insert(path);
        const std::string what = "block " + std::to_string(i + 1) + " (" + path + ")";
        if (!fs::exists(content / (path + ".json")))
            out.problems.push_back(std::string(kPlayScene) + ": " + what + " is missing: no " + path + ".json");
        if (!used[i]) out.problems.push_back(std::string(kCatalogue) + ": " + what + " is used by no level");
    }
    for (const std::string& end : routeEnds)
        if (!fs::exists(content / (end + ".json")))
            out.problems.push_back(std::string(kPlayScene) + ": " + end + " is missing: no " + end + ".json");

    // A block template in Blocks/ that the play scene does not list can be used by no level.
    std::error_code ec;
    std::vector<std::string> unlisted;
    // Given `ec`, a folder that cannot be opened yields an empty range instead of an exception.
    for (const auto& entry : fs::directory_iterator(content / "Blocks", ec)) {
        if (entry.path().extension() != ".json") continue;
        // Brought to the form the scene uses, folder and name without extension, so that it can be
        // looked up in `listed`.
        const std::string path = "Blocks/" + entry.path().stem().string();
        if (!listed.count(path)) unlisted.push_back(path);
    }
    // Directory order is unspecified; sorting gives the same report on every machine.
    std::sort(unlisted.begin(), unlisted.end());
    for (const std::string& path : unlisted)
        out.problems.push_back(path + ".json is used by no level: " + kPlayScene + " does not list it");

    // The order of ids counts: [1, 2] and [2, 1] are different routes. emplace keeps the first
    // level, so if levels 2, 5 and 9 share a route the pairs reported are 2 and 5, then 2 and 9.
    std::map<std::vector<int>, int> firstWithRoute;
    for (int level = 1; level <= n; ++level) {
        const std::vector<int>& route = out.routes[size_t(level - 1)];
        // Otherwise two levels with no route would be reported as sharing one.
        if (route.empty()) continue;
        auto [it, fresh] = firstWithRoute.emplace(route, level);
        if (!fresh)
            out.problems.push_back(std::string(kCatalogue) + ": levels " + std::to_string(it->second) + " and " +
                                   std::to_string(level) + " have the same route " + routeText(route));
    }
    return out;
}

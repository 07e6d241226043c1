/*
 * Turns catalogue text into level entries, tolerating damage where it can. Problems with the
 * document as a whole end the parse with no entries, while a bad entry or id is left out and the
 * loop goes on, its message joined to the earlier ones with "; ".
 */
#include "game/levels/LevelData.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "engine/core/untrusted.h"

namespace {
void addProblem(std::string& error, const std::string& problem) {
    if (!error.empty()) error += "; ";
    error += problem;
}

bool isInt32(const nlohmann::json& j) {
    // A number written as 2.0 counts as floating point and is refused. Reading into long long
    // first lets 2147483648 fail the range check instead of being narrowed, so callers can use
    // get<int>() afterwards.
    if (!j.is_number_integer()) return false;
    const auto v = j.get<long long>();
    return v >= INT32_MIN && v <= INT32_MAX;
}
}  // namespace

bool LevelData::Parse(const std::string& text, LevelData& out, std::string& error) {
    // Cleared before anything can fail, so an early return never leaves levels from a previous
    // parse.
    out.levelInfo.clear();
    error.clear();
    const nlohmann::json root = engine::parseJsonText(text, error);
    if (root.is_discarded()) return false;
    if (!root.is_object() || !root.contains("levelInfo") || !root["levelInfo"].is_array()) {
        error = "no \"levelInfo\" array";
        return false;
    }
    const nlohmann::json& entries = root["levelInfo"];
    if (entries.size() > kMaxLevels) {
        error = "\"levelInfo\" has " + std::to_string(entries.size()) + " entries; at most " +
                std::to_string(kMaxLevels) + " are allowed";
        return false;
    }
    for (size_t i = 0; i < entries.size(); ++i) {
        const nlohmann::json& e = entries[i];
        const std::string where = "entry " + std::to_string(i);
        if (!e.is_object()) {
            addProblem(error, where + " is not an object; dropped");
            continue;
        }
        LevelInfo info;
        if (e.contains("level")) {
            if (!isInt32(e["level"])) {
                addProblem(error, where + ": \"level\" is not an integer; dropped");
                continue;
            }
            info.level = e["level"].get<int>();
        }
        if (e.contains("roadMapId")) {
            const nlohmann::json& ids = e["roadMapId"];
            if (!ids.is_array()) {
                addProblem(error, where + " (level " + std::to_string(info.level) + "): \"roadMapId\" is not an array; dropped");
                continue;
            }
            // Counts the raw array before ids are checked, so 65 ids drop the entry even if some
            // are not integers.
            if (ids.size() > kMaxRoadMapIds) {
                addProblem(error, where + " (level " + std::to_string(info.level) + "): " + std::to_string(ids.size()) +
                                      " road-map ids, more than the " + std::to_string(kMaxRoadMapIds) +
                                      " a level may have; dropped");
                continue;
            }
            for (size_t k = 0; k < ids.size(); ++k) {
                // A bad id costs only itself and later ids move up: [1, "x", 3] becomes 1, 3.
                if (isInt32(ids[k])) info.roadMapId.push_back(ids[k].get<int>());
                else addProblem(error, where + " (level " + std::to_string(info.level) + "): road-map id " +
                                           engine::jsonExcerpt(ids[k]) + " is not an integer; dropped");
            }
        }
        out.levelInfo.push_back(std::move(info));
    }
    // False can still come with usable entries in out, since one dropped id is enough to fill
    // error.
    return error.empty();
}

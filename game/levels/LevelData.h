#pragma once
// The level catalogue read from the text resource "Data/LevelData".
#include <string>
#include <vector>

#include "game/levels/LevelInfo.h"

struct LevelData {
    // Far beyond any authored catalogue (levels have up to four blocks); each block costs some
    // 40 ms to build, so a level of 200 would freeze the loading screen for seconds.
    static constexpr size_t kMaxLevels = 10000;
    static constexpr size_t kMaxRoadMapIds = 64;

    // Every level, in file order.
    std::vector<LevelInfo> levelInfo;

    // Parses catalogue JSON ({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}, ...]}); members are
    // matched by name, unknown ones are ignored and missing ones keep their defaults. Returns
    // false with every problem described in `error` when anything was unusable: unreadable JSON
    // or no "levelInfo" array (no entries), an entry of the wrong shape (dropped) or an id that
    // is not an integer (dropped from its entry), more than kMaxLevels entries (none kept) or an
    // entry with more than kMaxRoadMapIds ids (dropped). `out` holds every usable entry either way.
    static bool Parse(const std::string& text, LevelData& out, std::string& error);
};

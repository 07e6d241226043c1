#pragma once
// The level catalogue read from the text resource "Data/LevelData".
#include <string>
#include <vector>

#include "game/levels/LevelInfo.h"

struct LevelData {
    // Every level, in file order.
    std::vector<LevelInfo> levelInfo;

    // Parses catalogue JSON ({"levelInfo": [{"level": 1, "roadMapId": [1, 2]}, ...]}); members are
    // matched by name and unknown ones ignored. Entries that are not usable are dropped. Returns
    // false with a readable reason in `error` when the text is not a catalogue at all; `out` then
    // holds whatever entries were usable (none for unreadable JSON).
    static bool Parse(const std::string& text, LevelData& out, std::string& error);
};

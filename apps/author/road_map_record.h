#pragma once
// Reading a road-map record file for the tool, checked entry by entry: the builder trusts its
// record, the tool does not. Beside the record's own members a file may carry "zones", the slow
// and warning zones of the block, which the tool places itself, and "seed", the seed of its
// formations.
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "game/levels/RoadMapInfo.h"

// A trigger volume the car reacts to: tag "SlowZone" or "WarningZone", its centre on the road
// and its size.
struct ZoneInfo {
    std::string tag;
    engine::Vec3 position{0.f};
    engine::Vec3 size{0.f};
};

struct RoadMapRecord {
    RoadMapInfo info;
    std::vector<ZoneInfo> zones;
    // "seed": the seed the block's formations are built with (a generated block keeps its own;
    // without one build-block takes the record's id).
    bool seedSet = false;
    unsigned long long seed = 0;
    // Entries that are accepted but place nothing or an empty gate.
    std::vector<std::string> warnings;
};

// Parses `text` (read from `file`, which only names it in messages). Refuses, with one message
// naming the file and the entry, before anything is built: text that is not JSON or not of the
// record's shape, a position or zombiePosition that is not exactly three numbers, a final gate
// before a later gate, a zombie entry after one that places nothing, a zone of an unknown tag,
// and any number outside the limits of game/levels/RoadMapLimits.h (the game's own). Warns of a
// gate that names no item and of a "Zombie" name that places nothing.
bool parseRoadMapRecord(const std::string& text, const std::string& file, RoadMapRecord& out, std::string& error);
bool readRoadMapRecord(const std::string& file, RoadMapRecord& out, std::string& error);

#pragma once
// A road-map record: the road of a block and the items placed on it, as the road-map builder
// reads it. As JSON, its members carry exactly these names.
#include <string>
#include <vector>

// One placed item: a gate by its item kind's name ("Fuel", "Gear", ...), "FinalGate",
// "ZombieGroup" or "ZombieZone".
struct ItemInfo {
    std::string name;
    // World position as "x,y,z" with "." as the decimal point.
    std::string position;
    // A gate's value, or the number of zombies of a group.
    int value = 0;
    // For a gate: whether its frame is shown.
    bool showGateModel = false;
    // For a group: the formation's local position inside the group, written like `position`.
    std::string zombiePosition;
    // For a group or zone: the damage handed to its generation routine.
    float zombieDamage = 0.f;
};

struct RoadInfo {
    std::string name;
    // Road pieces of 100 units each.
    int amount = 0;
};

struct RoadMapInfo {
    // The id the catalogue's roadMapId refers to.
    int id = 0;
    RoadInfo roadInfo;
    // The placed items, in order.
    std::vector<ItemInfo> data;
};

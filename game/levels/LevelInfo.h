#pragma once
// One entry of the level catalogue: a level number and its road-map blocks in driving order.
#include <vector>

struct LevelInfo {
    // Level number, from 1.
    int level = 0;
    // 1-based indices into the director's block templates; ids may repeat.
    std::vector<int> roadMapId;
};

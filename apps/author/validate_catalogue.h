#pragma once
// The catalogue as the validator checks it before playing: the levels' routes and what is wrong
// with them, each problem naming the file and the entry.
#include <string>
#include <vector>

struct CatalogueCheck {
    // Route (road-map ids) of level 1, 2, ... in level order.
    std::vector<std::vector<int>> routes;
    // The play scene's block list, road-map id 1 first.
    std::vector<std::string> blocks;
    std::vector<std::string> problems;
};

// Reads Data/LevelData.json and the play scene's block list under `contentDir` and finds: a
// catalogue that does not parse or misses a level number, a road-map id that names no block, a
// block whose template is missing, a shipped block used by no level (in the block list or in
// Blocks/), and two levels with the same route.
CatalogueCheck checkCatalogue(const std::string& contentDir);

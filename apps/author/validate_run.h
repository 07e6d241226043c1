#pragma once
// One validation run: a level played by the autoplay bot through the game's own frame function,
// headless and unthrottled, from the play scene's start to the final gate, the car's defeat or
// a time limit. What the report needs is read from the components each frame; the game itself
// is not changed for it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "apps/gatecrash/bot_policy.h"

struct RunSetup {
    int level = 1;  // catalogue level, 1..N
    uint64_t seed = 1;
    BotKind bot = BotKind::Skilled;
    std::string contentDir;   // empty: the game's own content
    std::string dataDir;      // where the run keeps its saved counter (overwritten)
    double timeLimit = 300;   // game seconds from the car's release
};

struct RunResult {
    int level = 0;
    uint64_t seed = 0;
    bool finished = false;     // reached the final gate
    std::string end;           // "final gate", "no hit points", "time limit", "no car"
    double endTime = 0;        // seconds from the car's release to the end
    float endZ = 0;            // where the car was then
    float lowestHp = 0, finalHp = 0;
    float damageBlocks = 0, damageTanks = 0, damageZombies = 0;
    std::map<std::string, int> gates;  // gates taken, by item kind
    int zombiesMet = 0;                // zombies that stood on the route while the car drove it
    int zombiesThrown = 0;
    int carLevel = 0;                  // highest car level reached (0..2)
    std::vector<std::string> equipment;  // equipment kinds taken, in order of first use
    // The most one pass took: a block or a tank, or a crowd (a group or zone) over all its
    // contacts; as hit points and as a share of the car's maximum hit points then.
    float worstPass = 0, worstPassShare = 0;
    std::string worstPassSource;       // "block", "tank", "crowd", or empty when nothing hurt
    std::vector<std::pair<float, float>> hpByDistance;  // (z, hit points)
    std::vector<std::string> errors;   // error lines the game logged
};

// Plays one run. Never throws; a run that cannot start ends as "no car" with the logged errors.
RunResult playLevel(const RunSetup& setup);

#pragma once
// Drafting generated levels: the difficulty curve they follow and the road-map records a draft is
// made of, laid out from patterns a level designer would recognise. Drafting is pure and
// deterministic: the same level, seed, layout and difficulty give the same record text. Playing
// a draft and keeping it is the generate command's work (generate.cpp).
#include <string>
#include <vector>

// The hand-made levels end at this one; generated levels follow it.
inline constexpr int kLastHandMadeLevel = 30;
// Shared opener blocks: every generated level starts with two of them, then its own block.
inline constexpr int kOpenerCount = 6;
inline constexpr int kOpenerLength = 3;
// Road units of a generated level's own block.
inline constexpr int kLevelLength = 6;
// A breather (an easier level) comes every this many levels.
inline constexpr int kBreatherEvery = 5;

// The casual bot's finish rate a generated level aims at (0..1): the hand-made curve ends near
// one half at its last level; from there it falls slowly, and every breather level sits higher.
double targetFinishRate(int level);
bool isBreatherLevel(int level);
// The difficulty a draft of `level` starts from before any play (0 gentle .. 2 brutal).
double firstDifficulty(int level);
// The two openers (0-based indices into the pool) that start `level`'s route, in driving order.
std::vector<int> openersOf(int level);

// What to draft: a level's own block, or an opener of the pool.
struct DraftRequest {
    int level = 0;                // the level (for an opener: its pool index + 1)
    unsigned long long seed = 0;  // the generation's seed
    int layout = 0;               // which arrangement of the patterns (a retry may take another)
    double difficulty = 1;        // scales damage, crowd sizes and the spacing of rows
    int length = kLevelLength;    // road units
};

struct Draft {
    std::string name;                   // block and record name: "Level31", "LevelOpener1"
    std::string recordText;             // the road-map record, as build-block reads it
    std::vector<std::string> patterns;  // in driving order, for the report
};

// A level's own block: the patterns every level shows (equipment before its crowd, a zone behind
// its warning, a crowd in a slow zone, a tank alley, a wall of harmful gates, a crowd beside
// gear, a row with one good lane) in an order the layout picks. The equipment kind follows the
// level number, so any five levels in a row offer all five kinds.
Draft draftLevel(const DraftRequest& request);
// Opener `index` (0-based) of the pool: a short, gentle road with fuel, gear and equipment.
Draft draftOpener(int index, unsigned long long seed);
// The seed the formations of a drafted block are built with (kept in its record).
unsigned long long formationSeed(const DraftRequest& request);

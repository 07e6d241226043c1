#pragma once
// The one table of limits on what a road-map record, and the block built from it, may ask for.
// The author tool refuses a record outside them before building anything; the game's template
// loader refuses a block field outside them. docs/levels.md lists them for level authors.
namespace RoadMapLimits {

// Road pieces of one block. A piece is about 57 objects and 20 KB of template, so 100 pieces keep
// the longest block under the loader's size cap; shipped blocks are 1 to 4 long.
constexpr int kMaxPieces = 100;
// Entries of "data" and of "zones".
constexpr int kMaxEntries = 500;
constexpr int kMaxZones = 100;
// Zombies of one group (shipped groups hold 10 to 40).
constexpr int kMaxGroupZombies = 500;
// A gate's value (fuel, gear, block damage); small enough to stay exact as a float.
constexpr int kMaxGateValue = 100000;
// Damage of one zombie hit.
constexpr float kMaxZombieDamage = 10000.f;
// Every coordinate of a position (a block is at most 100 pieces of 100 units long).
constexpr float kMaxCoordinate = 20000.f;
// Every part of a zone's size; a slow zone draws a stripe every 5 units of its length.
constexpr float kMaxZoneSize = 1000.f;

}  // namespace RoadMapLimits

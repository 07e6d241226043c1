#pragma once
// The shared vocabulary of the game: what a gate carries, zombie placements, gate kinds, zombie
// kinds and the scene the director is in. Level data names items by these enumerator names.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/fields.h"

namespace Korvath::Vehicle::Utils {

enum class ObjectType : int32_t {
    None = 0,
    Fuel = 1,
    HugeFuel = 2,
    Gear = 3,
    Block = 4,
    HeadAmour = 5,
    Saw = 6,
    GrenateLauncher = 7,
    FrontSaw = 8,
    CombatDrone = 9,
};

enum class ZombieGroupType : int32_t { None = 0, ZombieGroup = 1, ZombieZone = 2 };

enum class GateType : int32_t { None = 0, Single = 1, Double = 2, Final = 3 };

enum class ZombieType : int32_t { None = 0, Normal = 1, Boss = 2 };

enum class SceneType : int32_t { LoadingScene = 0, GamePlayScene = 1 };

// The enumerator name of an item kind ("Fuel", "HugeFuel", ..., "CombatDrone"); "" outside the table.
std::string ToString(ObjectType type);
std::string ToString(ZombieGroupType type);
std::string ToString(GateType type);
std::string ToString(ZombieType type);
std::string ToString(SceneType type);

}  // namespace Korvath::Vehicle::Utils

// Templates and scenes write these enumerations by name.
namespace engine {
template <>
struct EnumNames<Korvath::Vehicle::Utils::ObjectType> {
    static const std::vector<std::pair<int, const char*>>& names();
};
template <>
struct EnumNames<Korvath::Vehicle::Utils::ZombieGroupType> {
    static const std::vector<std::pair<int, const char*>>& names();
};
template <>
struct EnumNames<Korvath::Vehicle::Utils::GateType> {
    static const std::vector<std::pair<int, const char*>>& names();
};
template <>
struct EnumNames<Korvath::Vehicle::Utils::ZombieType> {
    static const std::vector<std::pair<int, const char*>>& names();
};
template <>
struct EnumNames<Korvath::Vehicle::Utils::SceneType> {
    static const std::vector<std::pair<int, const char*>>& names();
};
}  // namespace engine

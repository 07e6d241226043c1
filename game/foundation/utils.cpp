/*
 * Keeps one name table for each of five enumerations and finds a value's name by searching it.
 * EnumNames offers the tables to the engine, and the ToString overloads read the same ones through
 * nameOf, so both share one spelling.
 */
#include "game/foundation/utils.h"

namespace engine {
using namespace Korvath::Vehicle::Utils;

// A function-local static is built once, on the first call, so the returned reference stays valid.
// GamePlayManager::GetObjectTypeByName has its own copy of the item names; a new or renamed kind
// must be changed there too.
const std::vector<std::pair<int, const char*>>& EnumNames<ObjectType>::names() {
    static const std::vector<std::pair<int, const char*>> n = {
        {0, "None"},      {1, "Fuel"}, {2, "HugeFuel"},        {3, "Gear"},     {4, "Block"},
        {5, "HeadAmour"}, {6, "Saw"},  {7, "GrenateLauncher"}, {8, "FrontSaw"}, {9, "CombatDrone"}};
    return n;
}
const std::vector<std::pair<int, const char*>>& EnumNames<ZombieGroupType>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "None"}, {1, "ZombieGroup"}, {2, "ZombieZone"}};
    return n;
}
const std::vector<std::pair<int, const char*>>& EnumNames<GateType>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "None"}, {1, "Single"}, {2, "Double"}, {3, "Final"}};
    return n;
}
const std::vector<std::pair<int, const char*>>& EnumNames<ZombieType>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "None"}, {1, "Normal"}, {2, "Boss"}};
    return n;
}
const std::vector<std::pair<int, const char*>>& EnumNames<SceneType>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "LoadingScene"}, {1, "GamePlayScene"}};
    return n;
}
}  // namespace engine

namespace Korvath::Vehicle::Utils {
namespace {
template <class E>
std::string nameOf(E value) {
    // ObjectType 7 gives "GrenateLauncher"; a value with no entry, such as 42, falls through to
    // the empty string.
    for (auto& [v, name] : engine::EnumNames<E>::names())
        if (v == int(value)) return name;
    return "";
}
}  // namespace

std::string ToString(ObjectType type) { return nameOf(type); }
std::string ToString(ZombieGroupType type) { return nameOf(type); }
std::string ToString(GateType type) { return nameOf(type); }
std::string ToString(ZombieType type) { return nameOf(type); }
std::string ToString(SceneType type) { return nameOf(type); }

}  // namespace Korvath::Vehicle::Utils

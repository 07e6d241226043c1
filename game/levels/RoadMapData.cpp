/*
 * Turns a road-map record into scene objects: SetData lays the road, sorts the placed items by
 * name into zombie placements, the final gate and item gates, then hides leftover road pieces.
 * Positions arrive as text and go through ParseVector. Gates and zombie placements are fetched
 * back by child index in their container, so the counters in SetData have to follow the order of
 * the children. Gates and zombies also need the gameplay director, which translates item names
 * into types. Zombie generation runs on as routines, whose handles GenerationRunning polls.
 */
#include "game/levels/RoadMapData.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/render.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/HelperEditSingleGate.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"

using Korvath::Vehicle::Utils::ZombieGroupType;

namespace {
// World units per road piece. RouteController::count measures blocks in the same unit, so the two
// must change together.
constexpr float kPieceLength = 100.f;

void logError(const RoadMapData& self, const std::string& message) {
    engine::log::error("RoadMapData on '" + self.object().name() + "': " + message);
}
}  // namespace

void RoadMapData::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_RoadMapBlock);
    SERIALIZED(_RoadInfo);
    SERIALIZED(_GateInfo);
    SERIALIZED(_ZombieInfo);
    SERIALIZED(_ItemFuel);
    SERIALIZED(_ItemHugeFuel);
    SERIALIZED(_ItemGear);
    SERIALIZED(_ItemBlock);
    SERIALIZED(_ItemHeadAmour);
    SERIALIZED(_ItemSaw);
    SERIALIZED(_ItemGrenade);
    SERIALIZED(_ItemFrontSaw);
    SERIALIZED(_ItemDrone);
    SERIALIZED(_ZombieGroup);
    SERIALIZED(_ZombieZone);
    SERIALIZED(_SingleGate);
    SERIALIZED(_DoubleGate);
    SERIALIZED(_FinalGate);
    SERIALIZED(_Road);
}

// Cuts the text at commas and trims each part, so "1, +2,3" gives 1, 2 and 3; anything after a
// third comma is never read. from_chars ignores the locale, which keeps "." the decimal point on
// every machine.
bool RoadMapData::ParseVector(const std::string& text, engine::Vec3& out) {
    out = engine::Vec3(0.f);
    size_t begin = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // For "1,2" the second part ends at 3, begin becomes 4 and the third pass stops here.
        // "1,2," leaves begin equal to the size and fails below on an empty part.
        if (begin > text.size()) return false;
        size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        size_t a = begin, b = end;
        while (a < b && (text[a] == ' ' || text[a] == '\t')) ++a;
        while (b > a && (text[b - 1] == ' ' || text[b - 1] == '\t')) --b;
        // from_chars takes no leading '+'; the record's numbers may carry one.
        if (a < b && text[a] == '+') ++a;
        float v = 0.f;
        auto [ptr, ec] = std::from_chars(text.data() + a, text.data() + b, v);
        // Comparing ptr with the end rejects trailing text such as "12abc"; isfinite is needed
        // because from_chars accepts "inf" and "nan".
        if (a == b || ec != std::errc() || ptr != text.data() + b || !std::isfinite(v)) return false;
        out[axis] = v;
        begin = end + 1;
    }
    return true;
}

// Returns null after logging when the template does not resolve, so a caller that uses the clone
// must check it.
engine::SceneObject* RoadMapData::CloneUnder(const engine::TemplateRef& source, engine::Node& parent,
                                             const engine::Vec3& position) {
    engine::SceneObject* proto = source.get();
    if (!proto) {
        logError(*this, "template '" + source.path() + "' is missing; nothing placed");
        return nullptr;
    }
    engine::SceneObject* clone = host().clone(*proto, parent);
    clone->node().setPosition(position);
    return clone;
}

void RoadMapData::SetData(const RoadMapInfo& info) {
    PlaceRoad(info.roadInfo.amount);
    int gate = 0, zombie = 0;
    for (const ItemInfo& item : info.data) {
        engine::Vec3 position;
        // The result is ignored: an item whose position cannot be read is still placed, with the
        // unread coordinates at 0.
        ParseVector(item.position, position);
        // This is a substring test, but PlaceZombies looks up the exact name, so a name that
        // merely contains "Zombie" ends there with nothing placed.
        if (item.name.find("Zombie") != std::string::npos) {
            PlaceZombies(item, position, zombie);
            ++zombie;
        } else if (item.name.find("FinalGate") != std::string::npos) {
            if (engine::Node* gates = _GateInfo.get()) CloneUnder(_FinalGate, *gates, position);
            else logError(*this, "no gate container; final gate not placed");
        } else {
            PlaceGate(item, position, gate);
            ++gate;
        }
    }
    // Surplus pieces are switched off rather than destroyed, so a later, longer record can reuse
    // them. With amount 2 and five children, children 2 to 4 are hidden. The max keeps a negative
    // amount from producing a negative index.
    if (engine::Node* roads = _RoadInfo.get())
        for (int i = std::max(info.roadInfo.amount, 0); i < roads->childCount(); ++i)
            roads->child(i)->object().setActive(false);
}

void RoadMapData::PlaceRoad(int amount) {
    engine::Node* roads = _RoadInfo.get();
    if (!roads) {
        if (amount > 0) logError(*this, "no road container; road not placed");
        return;
    }
    for (int i = 0; i < amount; ++i) {
        // An existing piece keeps its position but may have been hidden by an earlier SetData.
        // With one piece present and amount 3, piece 0 is switched on and two clones go to z 100
        // and 200.
        if (engine::Node* piece = roads->child(i)) {
            piece->object().setActive(true);
            continue;
        }
        engine::SceneObject* proto = _Road.get();
        if (!proto) {
            logError(*this, "road template '" + _Road.path() + "' is missing; road not placed");
            return;
        }
        engine::Node& piece = host().clone(*proto, *roads)->node();
        // Only z is computed; x and y stay as the template gives them.
        const engine::Vec3 p = piece.position();
        piece.setPosition(engine::Vec3(p.x, p.y, kPieceLength * float(i)));
    }
}

void RoadMapData::PlaceZombies(const ItemInfo& item, const engine::Vec3& position, int index) {
    GamePlayManager* director = GamePlayManager::_Instance.get();
    engine::Node* container = _ZombieInfo.get();
    if (!director || !container) {
        logError(*this, std::string(director ? "no zombie container" : "no gameplay director") + "; '" + item.name +
                            "' not placed");
        return;
    }
    const ZombieGroupType type = director->GetZombieGroupByName(item.name);
    if (type == ZombieGroupType::ZombieZone) {
        CloneUnder(_ZombieZone, *container, position);
        // The index matches the new clone only while the container holds exactly the placements
        // made before it, one for each earlier zombie item.
        engine::Node* placed = container->child(index);
        auto* zone = placed ? placed->object().getComponent<ZombieZoneController>() : nullptr;
        if (!zone) return logError(*this, "zombie placement " + std::to_string(index) + " has no ZombieZoneController");
        // The zone owns this routine, while a group's routine below is owned by the builder; both
        // handles go into the same list.
        generation_.push_back(zone->startRoutine(zone->GenerateZombie(item.zombieDamage)));
    } else if (type == ZombieGroupType::ZombieGroup) {
        CloneUnder(_ZombieGroup, *container, position);
        engine::Vec3 formation;
        ParseVector(item.zombiePosition, formation);
        engine::Node* placed = container->child(index);
        auto* group = placed ? placed->object().getComponent<ZombieGroupController>() : nullptr;
        if (!group)
            return logError(*this, "zombie placement " + std::to_string(index) + " has no ZombieGroupController");
        // The builder runs the group's formation as a routine of its own.
        generation_.push_back(startRoutine(group->GenerateZombie(formation, item.value, item.zombieDamage)));
    }
}

void RoadMapData::PlaceGate(const ItemInfo& item, const engine::Vec3& position, int index) {
    GamePlayManager* director = GamePlayManager::_Instance.get();
    engine::Node* gates = _GateInfo.get();
    if (!director || !gates) {
        logError(*this, std::string(director ? "no gate container" : "no gameplay director") + "; gate '" + item.name +
                            "' not placed");
        return;
    }
    const auto type = director->GetObjectTypeByName(item.name);
    engine::Node* gate = gates->child(index);
    // Gates already in the container are used up first, and a clone is made only when none is left
    // at this index.
    if (gate) gate->object().setActive(true);
    else if (engine::SceneObject* clone = CloneUnder(_SingleGate, *gates, position)) gate = &clone->node();
    if (!gate) return;
    // A reused gate still stands where it was before, so the position is set here for both cases.
    gate->setPosition(position);
    engine::Node* slot = gates->child(index);
    auto* helper = slot ? slot->object().getComponent<HelperEditSingleGate>() : nullptr;
    GateController* controller = helper ? helper->_MainGate.get() : nullptr;
    if (!controller)
        return logError(*this, "gate " + std::to_string(index) + " has no HelperEditSingleGate with its gate");
    controller->CreateItem(type, item.value);
    // Switches the scene object that carries the frame's renderer, leaving the gate's own object
    // active.
    if (engine::SpriteRenderer* frame = controller->GateRenderer()) frame->object().setActive(item.showGateModel);
}

// Handles are not removed when their routines finish, so each one is asked; with no handles the
// answer is false.
bool RoadMapData::GenerationRunning() const {
    for (const engine::RoutineHandle& h : generation_)
        if (host().routines().running(h)) return true;
    return false;
}

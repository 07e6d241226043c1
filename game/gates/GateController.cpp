/*
 * Fills a gate with a clone of its item's template, adjusts that clone for display, and hides or
 * bursts it in HideItem. start, CreateItem and CreateItemInPlace all build through buildItem,
 * which asks the gameplay director for the template and hangs the clone under _ItemGroup. HideItem
 * relies on that layout and on _ObjectType, which also decides the explosion and the default gear
 * value. The label handed in through SetUIInfo is told when the gate is done.
 */
#include "game/gates/GateController.h"

#include "engine/core/maths.h"
#include "engine/core/type_info.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/render.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/foundation/constant.h"
#include "game/gates/BlockBreak.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/levels/GamePlayManager.h"
#include "game/levels/RoadMapLimits.h"
#include "game/weapons/DroneController.h"

using Korvath::Vehicle::Utils::ObjectType;

namespace {
// How far below the gate the blast starts: a gate at height 3 gets it at 0.5.
constexpr float kExplosionDrop = 2.5f;
constexpr float kExplosionLifetime = 3.f;

GamePlayManager* director() {
    // Found by object name, so building an item does not need GamePlayManager::_Instance to be
    // set. Null when the object or its component is absent.
    engine::SceneObject* o = engine::Host::current().find("GamePlayManager");
    return o ? o->getComponent<GamePlayManager>() : nullptr;
}

// Strips a working part from a display model; the launcher class is looked up by name so the
// gates do not depend on the weapons code.
void removeByName(engine::SceneObject& item, const char* typeName) {
    const engine::TypeInfo* type = engine::TypeRegistry::instance().find(typeName);
    // Where the class is not registered the item is left as it is.
    if (!type) return;
    if (engine::Component* c = item.getComponent(*type)) item.host().destroyImmediate(c);
}

// Looks on the item's own object and removes at most one T, at once, so the part is gone before
// buildItem returns.
template <class T>
void removeComponent(engine::SceneObject& item) {
    if (T* c = item.getComponent<T>()) item.host().destroyImmediate(c);
}

// Accepts null, so a component lookup can be passed straight in.
void noShadows(engine::MeshRenderer* r) {
    if (r) r->setCastShadows(false);
}
}  // namespace

void GateController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_GateRenderer);
    SERIALIZED(_ItemGroup);
    SERIALIZED(_ObjectType);
    SERIALIZED_RANGE(_Value, -RoadMapLimits::kMaxGateValue, RoadMapLimits::kMaxGateValue);
    SERIALIZED(_PositiveColor);
    OPERATION(HideItem);
    // The name "CreateItem" runs CreateItemInPlace; the CreateItem that takes a type and a value
    // is not registered.
    t.template operation<&Self::CreateItemInPlace>("CreateItem");
}

engine::SpriteRenderer* GateController::GateRenderer() const { return _GateRenderer.get(); }

void GateController::start() {
    // Outside a play scene (no director) a gate keeps what it holds.
    engine::Node* group = _ItemGroup.get();
    // A group that already has a child is left alone, so an item built by CreateItem before start
    // is not doubled.
    if (group && group->childCount() == 0 && _ObjectType != ObjectType::None && director()) buildItem(_ObjectType, false);
    if (_ObjectType != ObjectType::Gear) return;
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->AddGateRequestUI(this);
}

// Stores type and value even if the build then fails; None changes nothing. An item already in the
// group is not removed, so call this on an empty gate.
void GateController::CreateItem(ObjectType type, int value) {
    if (type == ObjectType::None) return;
    _Value = float(value);
    _ObjectType = type;
    buildItem(type, false);
}

void GateController::CreateItemInPlace() {
    engine::parseHexColour("#00FF56", _PositiveColor);
    if (engine::SpriteRenderer* frame = _GateRenderer.get()) frame->setColour(_PositiveColor);
    engine::Node* group = _ItemGroup.get();
    if (!group || _ObjectType == ObjectType::None) return;
    engine::Vec3 localPosition(0.f);
    engine::Quat localRotation(1.f, 0.f, 0.f, 0.f);
    // The old placement is read before the object goes. It is destroyed at once so that the new
    // item becomes child 0, where HideItem looks for it.
    if (engine::Node* old = group->child(0)) {
        localPosition = old->localPosition();
        localRotation = old->localRotation();
        host().destroyImmediate(&old->object());
    }
    if (engine::SceneObject* item = buildItem(_ObjectType, true)) {
        // Overrides the placement buildItem gave the clone. Without an old item this is the
        // group's origin with no rotation.
        item->node().setLocalPosition(localPosition);
        item->node().setLocalRotation(localRotation);
    }
}

// Returns the new item, or null when the holder, director, template or clone is missing. The group
// is scaled and turned only after the clone exists, so a failed build leaves it unchanged.
engine::SceneObject* GateController::buildItem(ObjectType type, bool designTime) {
    engine::Node* group = _ItemGroup.get();
    if (!group) {
        engine::log::error("GateController: gate '" + object().name() + "' has no item holder; item not built");
        return nullptr;
    }
    GamePlayManager* gm = director();
    engine::SceneObject* prototype = gm ? gm->GetItemObject(type).get() : nullptr;
    if (!prototype) {
        engine::log::error("GateController: no item template for " + Korvath::Vehicle::Utils::ToString(type) +
                           " on gate '" + object().name() + "'; gate left empty");
        return nullptr;
    }
    engine::SceneObject* item = nullptr;
    if (designTime) {
        item = host().clone(*prototype, group->position(), engine::Quat(1.f, 0.f, 0.f, 0.f));
        if (item) item->node().setParent(group, true);
    } else {
        item = host().clone(*prototype, *group);
    }
    if (!item) return nullptr;
    const engine::Vec3 up(0.f, 1.f, 0.f), right(1.f, 0.f, 0.f);
    switch (type) {
        // Scale and rotation go on the group, so they survive CreateItemInPlace resetting the
        // item's own placement. They are set, not multiplied: building Fuel twice still gives
        // 1.25, not 1.5625.
        case ObjectType::Fuel: group->setLocalScale(engine::Vec3(1.25f)); break;
        case ObjectType::HeadAmour:
            item->setName("HeadAmour");
            if (designTime) noShadows(item->getComponentInChildren<engine::MeshRenderer>(true));
            break;
        case ObjectType::Saw:
            item->setName("TheSaw");
            group->setRotation(engine::angleAxis(-40.f, right));
            if (designTime) noShadows(item->getComponent<engine::MeshRenderer>());
            break;
        case ObjectType::GrenateLauncher:
            item->setName("GrenateLauncher");
            group->setRotation(engine::angleAxis(-90.f, up));
            group->setLocalScale(engine::Vec3(1.5f));
            if (designTime) noShadows(item->getComponentInChildren<engine::MeshRenderer>(true));
            // Unlike the shadow switch, these removals also happen in play, because the gate shows
            // a model of the weapon and not a working one.
            removeComponent<engine::Collider>(*item);
            removeByName(*item, "GrenateLauncherController");
            break;
        case ObjectType::FrontSaw:
            item->setName("FrontSaw");
            if (designTime)
                for (engine::MeshRenderer* r : item->getComponentsInChildren<engine::MeshRenderer>(true)) noShadows(r);
            break;
        case ObjectType::CombatDrone:
            item->setName("CombatDrone");
            group->setLocalScale(engine::Vec3(1.5f));
            if (designTime) noShadows(item->getComponentInChildren<engine::MeshRenderer>(true));
            removeComponent<engine::Collider>(*item);
            removeComponent<DroneController>(*item);
            removeComponent<engine::RigidBody>(*item);
            break;
        // HugeFuel, Gear and Block are shown as their templates come.
        default: break;
    }
    return item;
}

void GateController::HideItem() {
    if (_ObjectType == ObjectType::HugeFuel) {
        GamePlayManager* gm = GamePlayManager::_Instance.get();
        engine::SceneObject* fx = gm ? gm->GetExplosion().get() : nullptr;
        // Without a director or an explosion template the blast is skipped and the rest of the
        // hiding goes on.
        if (fx) {
            engine::SceneObject* blast =
                host().clone(*fx, node().position() - kExplosionDrop * engine::Vec3(0.f, 1.f, 0.f), node().rotation());
            // The effect has played out by then; nothing else would remove it.
            if (blast) host().destroy(blast, kExplosionLifetime);
        }
    }
    // Comes before the early returns below, so the label is also completed for a gate without an
    // item holder.
    if (UIWorldObjInfo* info = _CurrentInfo.get()) info->CompleteGate();
    engine::Node* group = _ItemGroup.get();
    if (!group) return;
    if (_ObjectType != ObjectType::Block) {
        group->object().setActive(false);
        return;
    }
    // A breakable block has two children in fixed order: the whole model first, then the pieces
    // with their BlockBreak. Swapping them in the template leads to the fallback below.
    engine::Node* block = group->child(0);
    engine::Node* whole = block ? block->child(0) : nullptr;
    engine::Node* pieces = block ? block->child(1) : nullptr;
    BlockBreak* burst = pieces ? pieces->object().getComponent<BlockBreak>() : nullptr;
    if (!whole || !burst) {
        // Not a breakable block: it simply goes, like any other item.
        engine::log::warn("GateController: block on gate '" + object().name() + "' has no whole block and pieces; hidden whole");
        group->object().setActive(false);
        return;
    }
    // Only the whole model is switched off. The group has to stay active, since the pieces that
    // fly off are under it.
    whole->object().setActive(false);
    burst->GoFly();
}

// A Gear gate with value 0 gives the default instead; other kinds return their 0. The fraction is
// cut toward zero, so 2.7 gives 2 and -2.7 gives -2.
int GateController::GetValue() const {
    float v = _Value;
    if (_ObjectType == ObjectType::Gear && v == 0.f) v = Constant::_DefaultGear;
    return int(v);
}

// Replaces any earlier label. HideItem checks the reference before use, so a gate without a label
// is fine.
void GateController::SetUIInfo(UIWorldObjInfo* info) { _CurrentInfo = engine::Ref<UIWorldObjInfo>(info); }

/*
 * Fills a group with zombies, signals the attack and clears the group once the car has left.
 * Zombies are made in CreateZombie, which puts each one on the list and hands it a callback that
 * takes it off again. The car entering the trigger raises _CommandAttack, which waiting zombies
 * poll in their fixed steps; the car leaving sets _CompleteZone and starts a delayed removal.
 * Since zombies can leave the list between frames, a routine that waits must check its index again
 * before using it.
 */
#include "game/zombies/ZombieGroupController.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/core/maths.h"
#include "engine/core/random.h"
#include "game/foundation/Overlord.h"
#include "game/levels/RoadMapLimits.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/FormationNudge.h"
#include "game/zombies/HelperEditZombieZone.h"
#include "game/zombies/ZombieController.h"

namespace {

// Items handled per frame by the group's routines (the first frame takes one fewer).
constexpr int kBatch = 11;
constexpr float kRemoveDelay = 2.f;
constexpr float kNudge = 0.1f;

// The car's own volume, or a direct call without colliders.
bool isCarVolume(const engine::TriggerEvent& e) {
    if (!e.otherObject || !e.otherObject->compareTag("Car")) return false;
    return !e.other || e.otherObject->getComponent<CarBehavior>() != nullptr;
}

}  // namespace

void ZombieGroupController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Helper);
    SERIALIZED(_Group);
    SERIALIZED(_ZombiePrefab);
    SERIALIZED(_ListZombieController);
    SERIALIZED(_ZombiePosition);
    SERIALIZED_RANGE(_ZombieDmg, 0, RoadMapLimits::kMaxZombieDamage);
    SERIALIZED_RANGE(_Amount, 0, RoadMapLimits::kMaxGroupZombies);
    SERIALIZED(_InitZone);
    OPERATION(DoGenerate);
    OPERATION(PlaySound);
}

void ZombieGroupController::start() {
    HelperEditZombieZone* helper = _Helper.get();
    if (!helper) helper = object().getComponent<HelperEditZombieZone>();
    // At once, so that a helper saved in the middle of a layout takes no step in play.
    if (helper) host().destroyImmediate(helper);
    _CompleteZone = false;
    // With _InitZone set nothing is made here; the zombies then have to come from a later call.
    if (!_InitZone) DoGenerate();
}

void ZombieGroupController::DoGenerate() { startRoutine(GenerateZombie(0.f)); }

ZombieController* ZombieGroupController::CreateZombie(const engine::Vec3& position) {
    engine::SceneObject* proto = _ZombiePrefab.get();
    if (!proto) {
        engine::log::error("ZombieGroupController on '" + object().name() + "': no zombie template '" +
                           _ZombiePrefab.path() + "'");
        return nullptr;
    }
    engine::SceneObject* clone = host().clone(*proto, position, engine::kIdentityRotation);
    clone->node().setParent(&node(), true);
    ZombieController* zombie = clone->getComponent<ZombieController>();
    if (!zombie) {
        engine::log::error("ZombieGroupController on '" + object().name() + "': template '" + _ZombiePrefab.path() +
                           "' has no ZombieController");
        // The clone is already in the scene at this point, so it must be destroyed or it would
        // stay there without a controller or a group.
        host().destroy(clone);
        return nullptr;
    }
    _ListZombieController.emplace_back(zombie);
    // The callback holds a reference and looks the group up on each call, so a zombie that
    // outlives its group reports to nobody instead of using a dead pointer.
    engine::Ref<ZombieGroupController> self(this);
    zombie->SetCollisionCallBack([self](ZombieController* z) {
        if (ZombieGroupController* group = self.get()) group->RemoveFromList(z);
    });
    zombie->SetMainGroup(this);
    return zombie;
}

engine::Routine ZombieGroupController::GenerateZombie(float) {
    int counter = 0;
    for (size_t i = 0; i < _ZombiePosition.size(); ++i) {
        // The wait comes before the eleventh item, so 25 positions are handled as 10, 11 and 4.
        if (++counter == kBatch) {
            counter = 0;
            co_await engine::NextFrame{};
        }
        // A broken template is logged once and ends the routine.
        if (!CreateZombie(node().position() + _ZombiePosition[i])) co_return;
    }
}

// Makes a group from a count instead of stored positions. The damage is set before the first
// zombie because SetMainGroup reads it as each one is created.
engine::Routine ZombieGroupController::GenerateZombie(engine::Vec3 groupPosition, int amount, float damage) {
    if (engine::Node* group = _Group.get()) group->setLocalPosition(groupPosition);
    _ZombieDmg = damage;
    _Amount = amount;
    int counter = 0;
    for (int i = 0; i < _Amount; ++i) {
        if (++counter == kBatch) {
            counter = 0;
            co_await engine::NextFrame{};
        }
        GenerateSequence();
    }
}

// One step of the layout: places at most one zombie, then checks the latest one for overlaps with
// the others. _Count goes up before the limit test, so an _Amount of 5 allows counts 1 to 5 and
// the sixth call stops.
void ZombieGroupController::GenerateSequence() {
    engine::Node* group = _Group.get();
    if (_Createnew) {
        ++_Count;
        if (_Count > _Amount) {
            _DoGenerate = false;
            return;
        }
        if (!group) return;
        engine::Vec3 offset(0.f);
        if (_ZoneExist) {
            const float w = group->localScale().x, d = group->localScale().z;
            if (_Count % 3 == 0) ++_RowCount;
            // Columns run 0 to 3 and repeat, each a quarter of the width. With a width of 8,
            // column 1 gives an x between -2 and 0.
            _ColumnCount = (_ColumnCount + 1) % 4;
            offset.x = engine::random::range(-w / 2 + float(_ColumnCount) * w / 4, -w / 2 + float(_ColumnCount + 1) * w / 4);
            offset.z = engine::random::range(-d / 2 + float(_RowCount) * d / 4, -d / 2 + float(_RowCount + 1) * d / 4);
        } else {
            // Spreads the zombies around the centre in steps of _Angle degrees, starting behind it
            // at -180. With a step of 60 the third stands at -60.
            const float a = _Angle * float(_Count - 1) - 180.f;
            const engine::Vec3 dir = engine::angleAxis(a, engine::Vec3(0, 1, 0)) * engine::Vec3(0, 0, 1);
            offset = dir * engine::random::range(0.5f, 2.f * _BonusRadius);
        }
        ZombieController* zombie = CreateZombie(group->position() + offset);
        if (!zombie) return;
        if (engine::Node* first = zombie->node().child(0)) first->setPosition(first->position() + engine::Vec3(0, 2, 0));
        _CurrentZom = engine::Ref<engine::SceneObject>(&zombie->object());
    }
    // The group never clears _Createnew: each new zombie is nudged at most once.
    engine::SceneObject* current = _CurrentZom.get();
    if (!current || !NudgeFromOverlaps(*current, _ListZombieController, kNudge)) _Createnew = true;
}

void ZombieGroupController::SaveZombiePosition(const std::vector<engine::SceneObject*>& list, Callback callback) {
    // An empty list keeps the stored layout and returns without running the callback.
    if (list.empty()) return;
    std::vector<engine::Vec3> positions;
    positions.reserve(list.size());
    for (engine::SceneObject* o : list)
        if (o) positions.push_back(o->node().position() - node().position());
    // Replaces the old layout in one go; null entries were skipped, so it can be shorter than the
    // list passed in.
    _ZombiePosition = std::move(positions);
    callback();
}

void ZombieGroupController::RemoveFromList(ZombieController* zombie) {
    auto it = std::find_if(_ListZombieController.begin(), _ListZombieController.end(),
                           [zombie](const engine::Ref<ZombieController>& r) { return r.get() == zombie; });
    // A zombie that is not listed is ignored. This is needed because one zombie can report more
    // than once, on contact and again from DoDestroy.
    if (it != _ListZombieController.end()) _ListZombieController.erase(it);
}

ZombieController* ZombieGroupController::GetZombie() const {
    if (_ListZombieController.empty()) return nullptr;
    // Can still return null when the picked zombie has been destroyed but its entry remains.
    return _ListZombieController[size_t(engine::random::range(0, int(_ListZombieController.size())))].get();
}

void ZombieGroupController::PlaySound() {
    Overlord* overlord = Overlord::_Instance.get();
    if (SoundManager* sound = overlord ? overlord->_SoundManager.get() : nullptr) sound->PlayZombieGroupSound();
}

void ZombieGroupController::onTriggerEnter(const engine::TriggerEvent& e) {
    if (!isCarVolume(e)) return;
    _CommandAttack = true;
    PlaySound();
}

void ZombieGroupController::onTriggerExit(const engine::TriggerEvent& e) {
    if (!isCarVolume(e)) return;
    startRoutine(DestroyZombie());
    // Zombies already running see this at their next re-aim and destroy themselves; the routine
    // started above removes those still listed 2 s later.
    _CompleteZone = true;
    _CommandAttack = false;
}

engine::Routine ZombieGroupController::DestroyZombie() {
    if (_ListZombieController.empty()) co_return;
    co_await engine::WaitSeconds{kRemoveDelay};
    int counter = 0;
    for (size_t i = 0; i < _ListZombieController.size(); ++i) {
        if (++counter == kBatch) {
            counter = 0;
            co_await engine::NextFrame{};
            // Zombies may have taken themselves off the list during the wait. If 20 entries have
            // shrunk to 9 by index 10, going on would read past the end.
            if (i >= _ListZombieController.size()) break;
        }
        // Destroying does not erase the entry here, so the index stays in step; entries whose
        // zombie is already gone give null and are passed over.
        if (ZombieController* zombie = _ListZombieController[i].get()) host().destroy(&zombie->object());
    }
}

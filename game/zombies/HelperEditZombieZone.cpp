/*
 * Builds a formation step by step from update. GenerateZombie clears the old layout and resets the
 * counters; each GenerateSequence call then places the next zombie or goes on pushing the current
 * one, as _Createnew says, until _Count passes _Amount. SaveZombiePosition hands the result to the
 * group, with ClearZombie as the callback.
 */
#include "game/zombies/HelperEditZombieZone.h"

#include <algorithm>

#include "engine/core/maths.h"
#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "game/zombies/FormationNudge.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"

namespace {
constexpr int kRingCap = 10;
constexpr int kGridColumns = 15;
constexpr int kZombiesPerRow = 25;
constexpr float kZoneRadius = 2.5f;
constexpr float kNudge = 0.1f;
}  // namespace

void HelperEditZombieZone::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Amount);
    SERIALIZED(_Group);
    SERIALIZED(_ZombiePrefab);
    SERIALIZED(_zomList);
    SERIALIZED(_DoGenerate);
    OPERATION(GenerateZombie);
    OPERATION(SaveZombiePosition);
    OPERATION(ClearZombie);
}

void HelperEditZombieZone::DestroyPlaced() {
    for (auto& ref : _zomList)
        if (engine::SceneObject* o = ref.get()) host().destroyImmediate(o);
    _zomList = {};
}

void HelperEditZombieZone::GenerateZombie() {
    DestroyPlaced();
    if (_Amount > kRingCap) {
        if (!object().getComponent<ZombieZoneController>()) {
            _Amount = kRingCap;
            _ZoneExist = false;
        } else {
            _ZoneExist = true;
            _BonusRadius = kZoneRadius;
        }
    }
    _ColumnCount = 0;
    _CurrentZom.reset();
    _Count = 0;
    _RowCount = 0;
    _DoGenerate = true;
    _Createnew = true;
    // The division gives whole degrees: 4 zombies get 90, while 7 get 51, which leaves a last gap
    // of 54. Zero zombies must not reach the division.
    _Angle = _Amount != 0 ? float(360 / _Amount) : 0.f;
}

void HelperEditZombieZone::GenerateSequence() {
    if (!_DoGenerate) return;
    if (_Count > _Amount) {
        _DoGenerate = false;
        return;
    }
    engine::Node* group = _Group.get();
    if (_Createnew) {
        ++_Count;
        // _Count numbers the zombie about to be placed, from 1, so the step after the last one
        // ends the layout here.
        if (_Count > _Amount) {
            _DoGenerate = false;
            return;
        }
        engine::SceneObject* proto = _ZombiePrefab.get();
        if (!group || !proto) {
            engine::log::error("HelperEditZombieZone on '" + object().name() +
                               "': no formation node or zombie template '" + _ZombiePrefab.path() +
                               "'; layout stopped");
            // Update comes back every frame, so without this stop the error would be logged each
            // time.
            _DoGenerate = false;
            return;
        }
        engine::Vec3 offset(0.f);
        if (_ZoneExist) {
            const float w = group->localScale().x, d = group->localScale().z;
            // Rows of 25; a zone of fewer than 25 lays out one row over the whole depth.
            const float rows = float(std::max(1, _Amount / kZombiesPerRow));
            if (_Count % kZombiesPerRow == 0) ++_RowCount;
            // Stepped before use, so the first zombie goes to column 1 and every fifteenth to
            // column 0. With a width of 30 a column is 2 wide and the first x falls between -13
            // and -11.
            _ColumnCount = (_ColumnCount + 1) % kGridColumns;
            const float cw = w / float(kGridColumns), rd = d / rows;
            offset.x = engine::random::range(-w / 2 + float(_ColumnCount) * cw, -w / 2 + float(_ColumnCount + 1) * cw);
            offset.z = engine::random::range(-d / 2 + float(_RowCount) * rd, -d / 2 + float(_RowCount + 1) * rd);
        } else {
            // The ring starts at -180 degrees, on the world -z side of the group; four zombies
            // stand at -180, -90, 0 and 90.
            const float a = _Angle * float(_Count - 1) - 180.f;
            const engine::Vec3 dir = engine::angleAxis(a, engine::Vec3(0, 1, 0)) * engine::Vec3(0, 0, 1);
            offset = dir * engine::random::range(0.5f, 2.f * _BonusRadius);
        }
        engine::SceneObject* clone = host().clone(*proto, group->position() + offset, engine::kIdentityRotation);
        if (engine::Node* first = clone->node().child(0)) first->setPosition(first->position() + engine::Vec3(0, 2, 0));
        clone->node().setParent(group, true);
        _zomList.emplace_back(clone);
        _CurrentZom = engine::Ref<engine::SceneObject>(clone);
    }
    // The same zombie is pushed every frame until it stands free of the others.
    engine::SceneObject* current = _CurrentZom.get();
    // A zombie just placed is tested in the same step; if it meets no other collider, or has been
    // removed, the next call places a new one.
    _Createnew = !current || !NudgeFromOverlaps(*current, _zomList, kNudge);
}

void HelperEditZombieZone::SaveZombiePosition() {
    ZombieGroupController* group = object().getComponent<ZombieGroupController>();
    if (!group) {
        engine::log::error("HelperEditZombieZone on '" + object().name() + "': no group to save the positions into");
        return;
    }
    std::vector<engine::SceneObject*> placed;
    for (auto& ref : _zomList)
        if (engine::SceneObject* o = ref.get()) placed.push_back(o);
    // Removal is left to the callback, because the group is given the objects themselves and needs
    // them alive to read their positions.
    group->SaveZombiePosition(placed, Callback::to(this, &HelperEditZombieZone::ClearZombie));
}

void HelperEditZombieZone::ClearZombie() { DestroyPlaced(); }

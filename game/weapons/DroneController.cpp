/*
 * Runs the drone as three loosely coupled parts that share a few flags. Trigger events record
 * targets and start the attack routine, which takes a target every kShotInterval for as long as
 * _AllowAttack holds. The fixed step moves the drone on its own, choosing its goal by _OnActivate.
 * Activated opens the working time and schedules DeActivated, which closes it and starts the
 * delayed removal; another Activated call before that removal puts the drone back to work.
 */
#include "game/weapons/DroneController.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "game/foundation/constant.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/weapons/MissileController.h"
#include "game/zombies/ZombieZoneController.h"

void DroneController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_MissilePrefab);
    SERIALIZED(_ListFirePoint);
    SERIALIZED(_FireSound);
    SERIALIZED(_GunHeightAngle);
    SERIALIZED(_TimeToTarget);
    SERIALIZED(_SelectPointIndex);
    OPERATION(TimerDeactivated);
    // TimerDeactivated schedules this one by name, so a rename must change the strings there too.
    OPERATION(DeActivated);
    OPERATION(DoAttack);
}

void DroneController::Activated(Callback deactivateCallBack, float ActivatedTime) {
    _DeactivateCallBack = std::move(deactivateCallBack);
    _OnActivate = _AllowFollow = _AllowAttack = true;
    _ActivatedTime = ActivatedTime > 0.f ? ActivatedTime : Constant::_DefaultEquipmentFunctionalTime;
    // Reads _ActivatedTime, so it must come after the assignment above.
    TimerDeactivated();
}

void DroneController::TimerDeactivated() {
    if (destroyDelay) {
        stopRoutine(destroyDelay);
        destroyDelay = {};
    }
    // Without this, the timer of an earlier activation would cut the new working time short.
    cancelScheduled("DeActivated");
    schedule("DeActivated", _ActivatedTime);
}

void DroneController::DeActivated() {
    // Started while _AllowAttack is still true, because the loop tests that flag before each shot.
    // If a sequence is already running, the new one returns at its guard.
    startRoutine(AttackSequence());
    _AllowFollow = true;
    _AllowAttack = false;
    // The attack loop does not reset this when it ends through _AllowAttack, and a flag left set
    // would keep the next activation from attacking.
    _OnAttackSequence = false;
    _OnActivate = false;
    // Copy first: the callback may call the drone again and replace it.
    Callback done = _DeactivateCallBack;
    done();
    // A recall from inside the callback has already restarted the work.
    if (!_OnActivate) destroyDelay = startRoutine(SelfDestroy());
}

engine::Routine DroneController::SelfDestroy() {
    co_await engine::WaitSeconds{kSelfDestroyDelay};
    // The wait is over, so the handle must no longer name a routine that TimerDeactivated could
    // stop.
    destroyDelay = {};
    host().destroy(&object());
}

void DroneController::DoAttack() {
    if (_AllowAttack) startRoutine(AttackSequence());
}

engine::Node* DroneController::FirePoint() {
    if (_ListFirePoint.empty()) {
        if (!warnedNoFirePoint_) engine::log::error("DroneController on '" + object().name() + "' has no fire points");
        warnedNoFirePoint_ = true;
        return nullptr;
    }
    // The index is a serialised field and may not fit the list: with 2 points, 5 becomes 1.
    _SelectPointIndex = std::clamp(_SelectPointIndex, 0, int(_ListFirePoint.size()) - 1);
    return _ListFirePoint[size_t(_SelectPointIndex)].get();
}

void DroneController::Shoot(engine::Node& from, const engine::Vec3& fallPoint) {
    engine::SceneObject* proto = _MissilePrefab.get();
    // Checked before cloning, so a bad template leaves no stray object and the clone's
    // MissileController can be used without a test.
    if (!proto || !proto->getComponent<MissileController>()) {
        engine::log::error("DroneController: missile template \"" + _MissilePrefab.path() +
                           (proto ? "\" has no MissileController" : "\" is missing") + "; shot skipped");
        return;
    }
    engine::SceneObject* missile = host().clone(*proto, from.position(), engine::kIdentityRotation);
    if (_FireSound) _FireSound->play();
    missile->getComponent<MissileController>()->SetPoints(&from, fallPoint, _GunHeightAngle, _TimeToTarget);
}

// Keeps looping when there is nothing to shoot at, so targets that arrive later are picked up by
// the same routine. DoAttack may therefore be called on every range entry: extra sequences return
// at the first line.
engine::Routine DroneController::AttackSequence() {
    if (_OnAttackSequence) co_return;
    _OnAttackSequence = true;
    const engine::WaitSeconds wait{kShotInterval};
    while (_AllowAttack) {
        if (ZombieZoneController* zone = _ZoneOnRange.get()) {
            const engine::Vec3 p = zone->GetRandomPoint(_TargetOnZoneCount);
            // Moves on even if no shot follows, and carries over from one zone to the next.
            _TargetOnZoneCount = (_TargetOnZoneCount + 1) % 6;
            if (engine::Node* from = FirePoint()) {
                const engine::Vec3 d = p - from->position();
                // A point 3 units across and 3 ahead gives 18, below 25, and ends the sequence.
                // The flag is cleared first so that the next range entry can start another.
                if (glm::dot(d, d) < kZoneMinDistanceSq) {
                    _OnAttackSequence = false;
                    co_return;
                }
                // Every shot at a zone leaves from the same fire point.
                Shoot(*from, p);
            }
        } else {
            // Groups destroyed while queued leave empty references; dropping them makes the front
            // entry usable below.
            std::erase_if(_TargetQueue, [](const engine::Ref<ZombieGroupController>& g) { return !g; });
            if (!_TargetQueue.empty()) {
                ZombieGroupController* group = _TargetQueue.front().get();
                // Removed before the shot, so a group is spent even when there is no fire point.
                _TargetQueue.pop_front();
                const engine::Node* centre = group->Group() ? group->Group() : &group->node();
                if (engine::Node* from = FirePoint()) {
                    Shoot(*from, centre->position());
                    // FirePoint has just clamped the index, so the step wraps cleanly: with 3
                    // points, 2 goes to 0.
                    _SelectPointIndex = (_SelectPointIndex + 1) % int(_ListFirePoint.size());
                }
            }
        }
        co_await wait;
    }
}

void DroneController::fixedUpdate() {
    if (!_AllowFollow) return;
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    engine::Node* mount = car ? car->DronePosition() : nullptr;
    if (!mount) return;
    engine::Vec3 goal = mount->position();
    // A mount was found, so gm is not null here.
    if (!_OnActivate) goal += gm->DroneInitPosition();
    // A 0.02 s step gives 0.1, closing a tenth of the gap each time. The cap at 1 keeps steps
    // longer than 0.2 s from overshooting the goal.
    const float k = std::min(std::max(host().time().fixedDeltaTime() * 5.f, 0.f), 1.f);
    node().setPosition(node().position() + (goal - node().position()) * k);
}

void DroneController::onTriggerEnter(const engine::TriggerEvent& e) {
    engine::SceneObject* other = e.otherObject;
    if (!other) return;
    if (other->compareTag("ZombieZone")) {
        auto* zone = other->getComponent<ZombieZoneController>();
        if (!zone) {
            engine::log::error("DroneController: zone '" + other->name() + "' has no ZombieZoneController");
            return;
        }
        _ZoneOnRange = engine::Ref<ZombieZoneController>(zone);
        // Does nothing outside the working time, yet the target stays recorded for a later
        // activation.
        DoAttack();
    } else if (other->compareTag("ZombieGroup")) {
        auto* group = other->getComponent<ZombieGroupController>();
        if (!group) {
            engine::log::error("DroneController: group '" + other->name() + "' has no ZombieGroupController");
            return;
        }
        _TargetQueue.push_back(engine::Ref<ZombieGroupController>(group));
        DoAttack();
    }
}

// Groups stay queued after leaving the range; only a zone is forgotten.
void DroneController::onTriggerExit(const engine::TriggerEvent& e) {
    if (!e.otherObject || !e.otherObject->compareTag("ZombieZone")) return;
    // With overlapping zones the latest entered is held, so leaving the earlier one must not clear
    // it.
    if (_ZoneOnRange && &_ZoneOnRange->object() == e.otherObject) _ZoneOnRange = {};
}

/*
 * Keeps one target for the turret and fires timed volleys at it. Range entries fill _Target or the
 * queue, fixedUpdate turns the guns and leaves the remaining angle in _RotateAngle, and update
 * starts Fire once that angle, _TimeCount and _AllowFire agree. Fire ends in ClearTarget, which
 * picks what comes next. Code that swaps one held target for another must reset _RotateAngle to
 * kNotAimed, or update could fire on an angle measured against the old one.
 */
#include "game/weapons/GrenateLauncherController.h"

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/weapons/GrenateBulletController.h"
#include "game/zombies/ZombieZoneController.h"

namespace {

bool isZone(const ZombieGroupController* g) { return g && g->object().compareTag("ZombieZone"); }
bool isGroup(const ZombieGroupController* g) { return g && g->object().compareTag("ZombieGroup"); }

bool carInSlowZone() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    return car && car->OnSlowZone();
}

}  // namespace

void GrenateLauncherController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Guns);
    SERIALIZED(_ListFirePoint);
    SERIALIZED(_GunHeightAngle);
    SERIALIZED(_TimeToTarget);
    SERIALIZED(_CountDown);
    SERIALIZED(_BulletPrefab);
    SERIALIZED(_FireSound);
    OPERATION(ClearTarget);
    OPERATION(DoIdle);
}

void GrenateLauncherController::start() {
    _SelectPointIndex = -1;
    // Above the count down: the first lined-up target gets a volley at once.
    _TimeCount = _CountDown + 1.f;
    _AllowFire = false;
}

void GrenateLauncherController::update() {
    _TimeCount += host().time().deltaTime();
    if (_TimeCount > _CountDown && _RotateAngle == 0.f && _Target && _AllowFire) {
        _TimeCount = 0.f;
        startRoutine(Fire());
    }
}

void GrenateLauncherController::fixedUpdate() {
    engine::Node* guns = _Guns.get();
    if (!guns) return;
    ZombieGroupController* target = _Target.get();
    if (!target) {
        DoIdle();
        // Nothing to line up with: a target that enters the range after this step (range events
        // come after the aiming) must wait for the turret to turn to it.
        _RotateAngle = kNotAimed;
        return;
    }
    _FallPoint = target->node().position();
    // Levelling the aim point with the guns makes the turret turn only sideways; the grenades get
    // their elevation from _GunHeightAngle.
    _FallPoint.y = guns->position().y;
    const engine::Quat aim = engine::lookRotation(_FallPoint - guns->position());
    // Covers a share of the remaining turn: a fixed step of 0.02 s gives 0.4, so 10 degrees off
    // becomes about 6. The clamp stops a step above 0.05 s from turning past the aim.
    guns->setRotation(engine::nlerp(guns->rotation(), aim, engine::clamp01(host().time().fixedDeltaTime() * 20.f)));
    _RotateAngle = engine::angleBetween(aim, guns->rotation());
}

void GrenateLauncherController::DoIdle() {
    engine::Node* guns = _Guns.get();
    if (!guns) return;
    const float degrees = kIdleSpeed * host().time().fixedDeltaTime();
    guns->setLocalRotation(guns->localRotation() * engine::angleAxis(degrees, engine::Vec3(0, 1, 0)));
}

void GrenateLauncherController::Shoot(engine::Node& from, const engine::Vec3& fallPoint) {
    engine::SceneObject* proto = _BulletPrefab.get();
    // Tests the template before cloning, so a bad one leaves no stray object and the clone's
    // component can be used unchecked.
    if (!proto || !proto->getComponent<GrenateBulletController>()) {
        engine::log::error("GrenateLauncherController: grenade template \"" + _BulletPrefab.path() +
                           (proto ? "\" has no GrenateBulletController" : "\" is missing") + "; shot skipped");
        return;
    }
    engine::SceneObject* bullet = host().clone(*proto, from.position(), engine::kIdentityRotation);
    if (_FireSound) _FireSound->play();
    bullet->getComponent<GrenateBulletController>()->SetPoints(&from, fallPoint, _GunHeightAngle, _TimeToTarget);
}

engine::Routine GrenateLauncherController::Fire() {
    // Leaves _AllowFire and the target as they were, so update tries again after another full
    // count down.
    if (carInSlowZone()) co_return;
    _AllowFire = false;
    // Fixed for the whole volley, though the target is read again at each shot: a zone that
    // replaces a group midway gets only what is left of the 3 shots.
    const int shotCount = isZone(_Target.get()) ? 4 : 3;
    const engine::WaitSeconds wait{kShotDelay};
    for (int i = 0; i < shotCount; ++i) {
        if (_ListFirePoint.empty()) {
            if (!warnedNoFirePoint_)
                engine::log::error("GrenateLauncherController on '" + object().name() + "' has no fire points");
            warnedNoFirePoint_ = true;
        } else {
            // Advances even when the shot is then skipped, and carries over between volleys: with
            // two points a first volley of three uses 0, 1, 0 and the next begins at 1.
            _SelectPointIndex = (_SelectPointIndex + 1) % int(_ListFirePoint.size());
            engine::Node* from = _ListFirePoint[size_t(_SelectPointIndex)].get();
            ZombieGroupController* target = _Target.get();
            if (from && isGroup(target) && !target->CompleteZone()) {
                const engine::Node* centre = target->Group() ? target->Group() : &target->node();
                // Spreads the shots one unit from the centre at 0, 120 and 240 degrees about the
                // vertical, so three grenades are aimed at a triangle instead of one spot.
                const engine::Vec3 around = engine::angleAxis(float(i) * 120.f, engine::Vec3(0, 1, 0)) * engine::Vec3(0, 0, 1);
                Shoot(*from, centre->position() + around);
            } else if (from && isZone(target)) {
                if (auto* zone = target->object().getComponent<ZombieZoneController>()) {
                    const engine::Vec3 p = zone->GetRandomPoint(i);
                    // A point too near the launcher's own node costs its turn: no other point is
                    // drawn for this shot.
                    if (glm::length(node().position() - p) > kZoneMinDistance) Shoot(*from, p);
                }
            }
        }
        // Also follows the last shot, so ClearTarget runs about 0.6 s after the start for three
        // shots and 0.8 s for four. _TimeCount runs on meanwhile, so a count down of 0.75 s is
        // already over when a zone volley ends.
        co_await wait;
    }
    ClearTarget();
}

void GrenateLauncherController::ClearTarget() {
    ZombieGroupController* target = _Target.get();
    if (isGroup(target)) {
        _Target = {};
    } else if (isZone(target)) {
        _AllowFire = true;
        return;
    }
    // A new target has not been aimed at yet: the volley waits for the next aiming step.
    if (_ZoneOnRange) {
        _Target = engine::Ref<ZombieGroupController>(_ZoneOnRange.get());
        _RotateAngle = kNotAimed;
        _AllowFire = true;
        return;
    }
    // Groups removed since they were queued are no targets.
    std::erase_if(_ListOnRange, [](const engine::Ref<ZombieGroupController>& g) { return !g; });
    // Past this check the queue holds at least one live group, so the loop and the lines after it
    // can use _Target without a null test.
    if (_ListOnRange.empty()) {
        _Target = {};
        _AllowFire = false;
        return;
    }
    do {
        _Target = _ListOnRange.front();
        _ListOnRange.pop_front();
    } while (!_ListOnRange.empty() && !_Target->CompleteZone());
    _RotateAngle = kNotAimed;
    _AllowFire = true;
    target = _Target.get();
    const bool ahead = glm::dot(target->node().position() - node().position(), node().forward()) > 0.f;
    if (!target->ListZombieController().empty() && ahead) return;
    // The next run finds this group in _Target, drops it and takes another, so unsuitable groups
    // leave one per run until one fits or the queue is empty.
    schedule("ClearTarget", host().time().deltaTime());
}

void GrenateLauncherController::onTriggerEnter(const engine::TriggerEvent& e) {
    engine::SceneObject* other = e.otherObject;
    if (!other) return;
    if (other->compareTag("ZombieZone")) {
        auto* zone = other->getComponent<ZombieZoneController>();
        if (!zone) {
            engine::log::error("GrenateLauncherController: zone '" + other->name() + "' has no ZombieZoneController");
            return;
        }
        _ZoneOnRange = engine::Ref<ZombieZoneController>(zone);
        _Target = engine::Ref<ZombieGroupController>(zone);
        // The angle measured this step was to the target the zone replaces.
        _RotateAngle = kNotAimed;
        _AllowFire = true;
        // The next frame's time takes the count past _CountDown.
        _TimeCount = _CountDown;
    } else if (other->compareTag("ZombieGroup")) {
        auto* group = other->getComponent<ZombieGroupController>();
        if (!group) {
            engine::log::error("GrenateLauncherController: group '" + other->name() + "' has no ZombieGroupController");
            return;
        }
        if (!_Target && !_ZoneOnRange)
            _Target = engine::Ref<ZombieGroupController>(group);
        else
            _ListOnRange.push_back(engine::Ref<ZombieGroupController>(group));
        _AllowFire = true;
    }
}

void GrenateLauncherController::onTriggerExit(const engine::TriggerEvent& e) {
    engine::SceneObject* other = e.otherObject;
    if (!other || !other->compareTag("ZombieZone")) return;
    // Compares the object itself, so an earlier zone that leaves late does not clear the one that
    // replaced it.
    if (_ZoneOnRange && &_ZoneOnRange->object() == other) {
        _ZoneOnRange = {};
        _Target = {};
    }
}

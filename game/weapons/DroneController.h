#pragma once
// The combat drone called by the drone gate. While working it follows the car's drone mount and
// fires missiles at zombie groups ("ZombieGroup", one missile each, aimed at the formation's
// centre) and zones ("ZombieZone", cell points in turn) entering its trigger volume, one shot
// every 0.5 s. When its working time ends it fires a last missile if it can, falls back to its
// parking place beside the car, calls the car back and destroys itself 5 s later unless it is
// called again in between.
#include <deque>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"

namespace engine {
class AudioSource;
}
class ZombieGroupController;
class ZombieZoneController;

class DroneController : public engine::Component {
    ENGINE_COMPONENT(DroneController, engine::Component)
public:
    // ---- template ----
    // The missile, carrying a MissileController.
    engine::TemplateRef _MissilePrefab;
    // Fire points; groups are shot from them in turn, a zone from the one in use.
    std::vector<engine::Ref<engine::Node>> _ListFirePoint;
    // Played at every shot.
    engine::Ref<engine::AudioSource> _FireSound;
    // Elevation handed to every missile, degrees (the missile arc does not use it).
    float _GunHeightAngle = 25.28f;
    // Flight time of every missile's arc, seconds.
    float _TimeToTarget = 1.f;
    // Fire point in use.
    int _SelectPointIndex = 0;

    // ---- run time ----
    // Groups that entered the range and have not been fired at yet.
    std::deque<engine::Ref<ZombieGroupController>> _TargetQueue;
    // The zone in range, if any; it comes before the queued groups.
    engine::Ref<ZombieZoneController> _ZoneOnRange;
    // Cell of the next shot at a zone, 0 to 5.
    int _TargetOnZoneCount = 0;
    // Working time of the current activation, seconds.
    float _ActivatedTime = 10.f;
    // Told when the working time ends. Not serialised.
    Callback _DeactivateCallBack;
    // Follows the car (never cleared once set).
    bool _AllowFollow = false;
    // Attack sequences may run (inside the working time).
    bool _AllowAttack = false;
    // An attack sequence is running.
    bool _OnAttackSequence = false;
    // Inside the working time: follows the drone mount, otherwise the parking place beside it.
    bool _OnActivate = false;
    // The pending self-destruction, if any.
    engine::RoutineHandle destroyDelay;

    static void describe(engine::TypeBuilder<Self>& t);

    // Seconds between two shots of an attack sequence.
    static constexpr float kShotInterval = 0.5f;
    // Seconds from the end of work to the drone's removal.
    static constexpr float kSelfDestroyDelay = 5.f;
    // Zone points closer than this (squared, 5 units) to the fire point end the sequence.
    static constexpr float kZoneMinDistanceSq = 25.f;

    // Starts or restarts the working time: ActivatedTime seconds, or
    // Constant::_DefaultEquipmentFunctionalTime when not positive. A new call replaces the
    // callback and cancels a pending self-destruction. Attacks start with range entries.
    void Activated(Callback deactivateCallBack, float ActivatedTime);
    // Cancels a pending self-destruction and reschedules "DeActivated" after _ActivatedTime.
    void TimerDeactivated();
    // Ends the working time (scheduled by name): a last attack step, parking, the callback,
    // then the self-destruction.
    void DeActivated();
    // Starts an attack sequence while attacks are allowed (one runs at a time).
    void DoAttack();
    // Routine: one shot every kShotInterval while attacks are allowed; a zone comes before the
    // queued groups.
    engine::Routine AttackSequence();
    // Routine: destroys the drone kSelfDestroyDelay seconds after it starts.
    engine::Routine SelfDestroy();

    // Each fixed step moves (fixed step time x 5) of the way to the mount, or to the parking place.
    void fixedUpdate() override;
    // Range bookkeeping for "ZombieGroup" and "ZombieZone" volumes; other tags are ignored.
    void onTriggerEnter(const engine::TriggerEvent& e) override;
    void onTriggerExit(const engine::TriggerEvent& e) override;

private:
    // One missile from fire point `from` at `fallPoint`.
    void Shoot(engine::Node& from, const engine::Vec3& fallPoint);
    // The fire point in use, or null (logged once) when there is none.
    engine::Node* FirePoint();
    bool warnedNoFirePoint_ = false;
};

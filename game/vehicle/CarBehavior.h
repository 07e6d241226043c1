#pragma once
// The player's car: drives forward by itself, slides sideways at the steering rate, drags the
// camera anchors along, applies what gates carry, takes zombie damage and declares defeat.
#include <vector>

#include "engine/core/fields.h"
#include "game/foundation/utils.h"
#include "game/vehicle/CarEquipmentRoot.h"
#include "game/vehicle/EquipmentsInfo.h"

namespace engine {
class ParticleEffect;
}
class GateController;
class ZombieController;

class CarBehavior : public engine::Component {
    ENGINE_COMPONENT(CarBehavior, engine::Component)
public:
    using ObjectType = Korvath::Vehicle::Utils::ObjectType;

    // ---- set-up ----
    // The movement guidance: steering moves its x, the car moves its z. Set by SetGuildance.
    engine::Ref<engine::Node> _Guildance;
    // The visual model: yawed when steering; the camera point hangs off it.
    engine::Ref<engine::Node> _Model;
    // The camera's follow point. Set by SetGuildance.
    engine::Ref<engine::Node> _CameraPoint;
    // Where the HP bar is anchored over the car.
    engine::Ref<engine::Node> _ExpPoint;
    // What the camera looks at on the car.
    engine::Ref<engine::Node> _LookPoint;
    // Equipment slots: bare body, head armour, front saw, left and right side saws, launcher.
    engine::Ref<CarEquipmentRoot> _EquipmentLv0;
    engine::Ref<CarEquipmentRoot> _EquipmentLv1;
    engine::Ref<CarEquipmentRoot> _EquipmentLv1_FrontSaw;
    engine::Ref<CarEquipmentRoot> _EquipmentLv2Left;
    engine::Ref<CarEquipmentRoot> _EquipmentLv2Right;
    engine::Ref<CarEquipmentRoot> _EquipmentLv3;
    // Where the combat drone belongs.
    engine::Ref<engine::Node> _DronePosition;
    // Sideways units per second at full steering.
    float _TurnSpeed = 1.f;
    // Forward units per second at full speed factor.
    float _MoveSpeed = 5.f;
    // Steering rate, smoothed toward the input rate.
    float _TurnSpeedRate = 0.f;
    // Forward speed factor, smoothed toward _MaxForwardSpeedRate.
    float _FowardSpeedRate = 0.f;
    // 1 normally, 0.5 inside a slow zone, 0 after defeat.
    float _MaxForwardSpeedRate = 1.f;

    // ---- dynamic ----
    // Hit points, bonus included; the maximum is _DefaultStartHP + _BonusHp.
    float _Hp = 0.f;
    // Experience toward the next level, 0 up to _DefaultLVUp.
    float _Exp = 0.f;
    // This model's car level from 0; _NextLevel is handed to the upgrade when the bar fills.
    int _CurrentLevel = 0;
    int _NextLevel = 0;
    // Movement suspended (the template starts with it set: the first touch releases the car).
    bool _ForceStop = false;
    // The car no longer moves the camera anchors.
    bool _ReleaseCamera = false;
    // Extra maximum hit points won by levelling up.
    float _BonusHp = 0.f;
    // The gate whose volume the car is inside. Not serialised.
    engine::Ref<GateController> _CurrentGate;
    // Offset of the camera point from the model's position.
    engine::Vec3 _OffsetToCamera{0.f};
    // The car's own copy of its equipment flags.
    EquipmentsInfo _EquipmentsInfo;

    // ---- effects ----
    // Played on every gear gate and every equipment activation.
    engine::Ref<engine::ParticleEffect> _LevelUpFx;

    // ---- run time only ----
    engine::Ref<engine::SceneObject> _LatestSlowZone;
    bool _OnDead = false;
    bool _OnSlowZone = false;
    // The frame-time cap in force before the car entered a warning zone, restored on leaving
    // it; negative outside zones. Carried over to a replacement car.
    float _FrameCapOutsideWarning = -1.f;

    static void describe(engine::TypeBuilder<Self>& t);

    // ---- read-only properties ----
    engine::Node* DronePosition() const { return _DronePosition.get(); }
    const EquipmentsInfo& EquipInfo() const { return _EquipmentsInfo; }
    float Hp() const { return _Hp; }
    int CurrentLevel() const { return _CurrentLevel; }
    bool OnSlowZone() const { return _OnSlowZone; }
    // The run is over for this car (won or lost): the game stops it, and touch no longer
    // releases it.
    bool RunOver() const { return _OnDead || _ReleaseCamera; }

    // Binds the car to the level's guidance nodes right after it is cloned; equipmentsInfo may
    // be null (all flags clear). SetLookPoint jumps the camera's look point to the car and lets
    // the car speed up from its template speed; otherwise it runs on at full speed at once.
    // Switches every slot off and clears _OnDead.
    void SetGuildance(engine::Node* MovementGuildance, engine::Node* CameraGuildance,
                      const EquipmentsInfo* equipmentsInfo, bool SetLookPoint);
    // _BonusHp grows by Bonus, _Hp <- hp + Bonus but at most the new maximum; then the car
    // reports.
    void SetHp(float hp, float Bonus);
    // Clear _ForceStop.
    void StartMoving();
    void DoForceRun();
    // Set _ForceStop; scheduled by name 2 s after defeat or victory.
    void DoForceStop();
    // Victory: the camera anchors stay put; the car brakes to a halt and is held 2 s later.
    void DoWin();
    // One movement step; runs in every fixed step while the car has guidance and camera point
    // and is neither stopped nor dead.
    void DoMove();
    // Plays _LevelUpFx.
    void ShowLevelUpFx();
    // Entering a gate: blocks and exploding tanks cost hit points at once.
    void GateEnter(ObjectType type, float value);
    // Leaving a gate: the item sound, then fuel, experience or equipment takes effect.
    void GateComplete(ObjectType type, float value);
    // Level-up: asks the director for the next car (which may destroy this one), then this car
    // gains _DefaultBonusHp of hit points and bonus and reports.
    void MakeUpgade();
    // Shows the bare body and switches every other slot off.
    void LockEquipment();
    // Switches the slot of `type` on when its flag is set, off when clear; None switches every
    // slot off and clears the drone flag. ActivatedTime reaches only the drone.
    void UnlockEquipment(ObjectType type, float ActivatedTime);
    // A zombie's damage, halved (reduceDmg, dmgDecrease 0) or reduced by that share.
    void ReduceHp(ZombieController* zombie, bool reduceDmg, float dmgDecrease);
    // A zombie touched the car's collider on `collider`; charges the damage and returns the node
    // the zombie is thrown from, or null (not thrown; also when the car is dead).
    engine::Node* GetCollider(engine::SceneObject* collider, ZombieController* zombie);
    // Equipment running now with the seconds it has left (the drone with 0: it keeps its own
    // time), for the replacement car of an upgrade.
    struct RunningEquipment {
        ObjectType type;
        float remaining;
    };
    std::vector<RunningEquipment> RunningEquipmentList() const;
    // The same into `out` (cleared first), so that a caller each frame keeps its storage.
    void RunningEquipmentList(std::vector<RunningEquipment>& out) const;
    // Switches that equipment on again, each for the seconds it had left, so that flags and
    // slots agree; a running drone reports its end to this car from now on.
    void ResumeEquipment(const std::vector<RunningEquipment>& running);
    // End-of-activation callbacks, one flag each.
    void DeactivateLv1();
    void DeactivateLv2();
    void DeactivateLv3();
    void DeactivateLv1_FrontSaw();
    void DeactivateDrone();

    void fixedUpdate() override;
    // Tags "Gate", "SlowZone" and "WarningZone" matter; every other tag is ignored. Only volumes
    // met by a collider on the car's own object count (the body and slot colliders report the
    // same volumes again); an event without a collider (a direct call) always counts.
    void onTriggerEnter(const engine::TriggerEvent& e) override;
    void onTriggerExit(const engine::TriggerEvent& e) override;

protected:
    void start() override;

private:
    void Report();
    void ReportHpPosition();
    // Hit points fell by `lost`: the camera shakes (`shake` units over `shakeSeconds`), the
    // screen's edges flash and a damage number rises from `offset` over the car.
    void ShowHit(float lost, float shake, float shakeSeconds, engine::Vec3 offset, bool crowd);
    void CheckDefeat();
};

/*
 * Runs the player's car through one run. Each fixed step eases the forward speed, slides the car
 * sideways from the input rate and moves guidance node, model and camera anchors with it. Trigger
 * events feed in the rest: a gate costs hit points on entry or pays out on exit, slow zones change
 * the speed limit, and zombies reach the car through GetCollider. Hit points, experience and
 * equipment flags are the shared state, and the methods that change the numbers call Report so
 * that the game manager sees them. SetGuildance has to bind the guidance and camera nodes first,
 * because fixedUpdate does nothing without them.
 */
#include "game/vehicle/CarBehavior.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/particles.h"
#include "engine/physics/collider.h"
#include "game/foundation/GameSettings.h"
#include "game/foundation/Overlord.h"
#include "game/foundation/constant.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/HitFeedback.h"
#include "game/ui/UIWarning.h"
#include "game/vehicle/CameraManager.h"
#include "game/vehicle/ControllerManager.h"
#include "game/weapons/DroneController.h"
#include "game/zombies/ZombieController.h"

using Korvath::Vehicle::Utils::ObjectType;

namespace {

// The slow-zone log lines print the rate the way the rest of the game prints floats: 0.5, 1.
std::string rateText(float rate) {
    std::ostringstream s;
    s << rate;
    return s.str();
}

// Gives an empty name for an object at the top of the scene tree, so the log lines need no test of
// their own.
std::string parentName(const engine::SceneObject& o) {
    engine::Node* parent = o.node().parent();
    return parent ? parent->object().name() : std::string();
}

// Either the overlord or its sound manager may be absent. Callers test the result, so the car also
// runs without sound.
SoundManager* soundManager() {
    Overlord* overlord = Overlord::_Instance.get();
    return overlord ? overlord->_SoundManager.get() : nullptr;
}

constexpr float kSideLimit = 10.1f;

// Gates and zones count through the volume on the car's own object. The body and slot colliders
// overlap the same volumes and report them to the car as well; they must not count twice.
bool throughOwnVolume(const engine::TriggerEvent& e, const engine::SceneObject& car) {
    // Compares object identity, so a collider on a child object of the car fails the test.
    return !e.self || &e.self->object() == &car;
}

}  // namespace

// Fields left out here, such as _CurrentGate, _OnDead, _LatestSlowZone and
// _FrameCapOutsideWarning, are run-time state. DoForceStop is also named as a string in the
// schedule calls, so a rename has to cover those too.
void CarBehavior::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Guildance);
    SERIALIZED(_Model);
    SERIALIZED(_CameraPoint);
    SERIALIZED(_ExpPoint);
    SERIALIZED(_LookPoint);
    SERIALIZED(_EquipmentLv0);
    SERIALIZED(_EquipmentLv1);
    SERIALIZED(_EquipmentLv1_FrontSaw);
    SERIALIZED(_EquipmentLv2Left);
    SERIALIZED(_EquipmentLv2Right);
    SERIALIZED(_EquipmentLv3);
    SERIALIZED(_DronePosition);
    SERIALIZED_RANGE(_TurnSpeed, 0, 1000);
    SERIALIZED_RANGE(_MoveSpeed, 0, 1000);
    SERIALIZED_RANGE(_TurnSpeedRate, 0, 100);
    SERIALIZED_RANGE(_FowardSpeedRate, 0, 100);
    SERIALIZED_RANGE(_MaxForwardSpeedRate, 0, 100);
    SERIALIZED_RANGE(_Hp, 0, 1e6);
    SERIALIZED_RANGE(_Exp, 0, 1e6);
    SERIALIZED_RANGE(_CurrentLevel, 0, 2);
    SERIALIZED_RANGE(_NextLevel, 0, 3);
    SERIALIZED(_ForceStop);
    SERIALIZED(_ReleaseCamera);
    SERIALIZED_RANGE(_BonusHp, 0, 1e6);
    SERIALIZED(_OffsetToCamera);
    SERIALIZED(_EquipmentsInfo);
    SERIALIZED(_LevelUpFx);
    OPERATION(StartMoving);
    OPERATION(DoForceRun);
    OPERATION(DoForceStop);
    OPERATION(DoWin);
    OPERATION(ShowLevelUpFx);
    OPERATION(MakeUpgade);
    OPERATION(LockEquipment);
    OPERATION(DeactivateLv1);
    OPERATION(DeactivateLv2);
    OPERATION(DeactivateLv3);
    OPERATION(DeactivateLv1_FrontSaw);
    OPERATION(DeactivateDrone);
}

// ---------------- reporting ----------------

void CarBehavior::Report() {
    // Pushes the current sums to the manager. Code that changes one of the four values has to call
    // this afterwards, or the manager keeps the old figures.
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->SetInfo(_Hp, _Exp, _CurrentLevel, _BonusHp);
}

// Sent once from start, so that the bar is placed before the car moves, and then after each
// movement step.
void CarBehavior::ReportHpPosition() {
    if (!_ExpPoint) return;
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->UpdateHpPosition(_ExpPoint->position());
}

void CarBehavior::start() {
    Report();
    ReportHpPosition();
}

// ---------------- set-up ----------------

void CarBehavior::SetGuildance(engine::Node* MovementGuildance, engine::Node* CameraGuildance,
                               const EquipmentsInfo* equipmentsInfo, bool SetLookPoint) {
    _Guildance = engine::Ref<engine::Node>(MovementGuildance);
    _CameraPoint = engine::Ref<engine::Node>(CameraGuildance);
    // The model is optional; the car's own node stands in for it, here and in DoMove.
    engine::Node& model = _Model ? *_Model : node();
    // Places the camera point now, since DoMove does not run while the car is held and would leave
    // it where it was.
    if (_CameraPoint) _CameraPoint->setPosition(model.position() + _OffsetToCamera);
    _EquipmentsInfo = equipmentsInfo ? EquipmentsInfo(*equipmentsInfo) : EquipmentsInfo();
    _MaxForwardSpeedRate = 1.f;
    if (SetLookPoint) {
        // A fresh run: the camera looks at the car at once and the car speeds up from standing.
        CameraManager* camera = CameraManager::_Instance.get();
        if (camera && camera->LookPoint() && _LookPoint) camera->LookPoint()->setPosition(_LookPoint->position());
    } else {
        // A replacement car carries on at full speed.
        _FowardSpeedRate = 1.f;
    }
    // Has to follow the copy of the flags: it clears the drone flag just copied. The other flags
    // stay as copied unless a slot's stored callback clears them.
    UnlockEquipment(ObjectType::None, 10.f);
    // A car marked dead neither moves nor takes zombie hits, so the mark has to go before the car
    // is used.
    _OnDead = false;
}

void CarBehavior::SetHp(float hp, float Bonus) {
    // Raised first because the cap below uses the new bonus. If the start value were 100 and the
    // old bonus 0, SetHp(110, 20) would give min(130, 120) = 120.
    _BonusHp += Bonus;
    // Hit points carried into a new model already hold the old bonus: never above the maximum.
    _Hp = std::min(hp + Bonus, Constant::_DefaultStartHP + _BonusHp);
    Report();
}

void CarBehavior::StartMoving() { _ForceStop = false; }
void CarBehavior::DoForceRun() { _ForceStop = false; }
// Only suspends movement. The speed factor keeps its value, so a released car goes on from that
// factor and not from standing.
void CarBehavior::DoForceStop() { _ForceStop = true; }

void CarBehavior::DoWin() {
    // Besides freezing the camera anchors, this makes RunOver() true.
    _ReleaseCamera = true;
    // The camera anchors stay where they are: the car brakes to a halt, as after a defeat, so
    // that it stays in the picture instead of driving out of it in those 2 s.
    _MaxForwardSpeedRate = 0.f;
    // The car has practically stopped by then: with steps of 0.02 s the factor loses a tenth per
    // step, and 0.9 to the power of 100 is about 0.00003.
    schedule("DoForceStop", 2.f);
}

void CarBehavior::ShowLevelUpFx() {
    if (_LevelUpFx) _LevelUpFx->play();
}

// ---------------- movement ----------------

void CarBehavior::fixedUpdate() {
    // Any one of these conditions skips the whole step, including the update of the HP bar's
    // position.
    if (!_Guildance || !_CameraPoint || _ForceStop || _OnDead) return;
    DoMove();
    ReportHpPosition();
}

void CarBehavior::DoMove() {
    if (!_Guildance) return;
    const float dt = host().time().fixedDeltaTime();
    // Closes part of the gap to the limit per step: with dt = 0.02 the share is 0.1, so from
    // standing the factor goes 0, 0.1, 0.19. The clamp stops it from overshooting when dt is above
    // 0.2 s.
    _FowardSpeedRate += (_MaxForwardSpeedRate - _FowardSpeedRate) * engine::clamp01(5.f * dt);

    ControllerManager* input = ControllerManager::_Instance.get();
    // Without a controller the car counts as not steered and drives straight on.
    const float rate = input ? input->Rate() : 0.f;

    // A local copy: x and z are both worked out on it and written back once further down.
    engine::Vec3 position = node().position();
    const float dx = _Guildance->position().x - position.x;
    bool clamped = false;
    // Only an exact match with the guidance's x ends the slide, and it does so at once, without
    // easing the rate out.
    if (dx == 0.f) {
        _TurnSpeedRate = 0.f;
    } else {
        // The input rate alone gives the direction; the guidance only says whether to slide.
        _TurnSpeedRate += (rate - _TurnSpeedRate) * engine::clamp01(15.f * dt);
        // With _TurnSpeed 1, full input and dt = 0.02, the smoothed rate goes 0.3, then 0.51, so
        // the car slides 0.006 and then 0.0102 units.
        float x = position.x + _TurnSpeed * _TurnSpeedRate * dt;
        if (x < -kSideLimit) {
            x = -kSideLimit;
            clamped = true;
        } else if (x > kSideLimit) {
            x = kSideLimit;
            clamped = true;
        }
        position.x = x;
    }

    // At _MoveSpeed 5, factor 1 and dt = 0.02 this is 0.1 units.
    const float forward = _MoveSpeed * _FowardSpeedRate * dt;
    engine::Vec3 guidance = _Guildance->position();
    // Guidance and car advance by the same amount, so their distance along z stays as it was. The
    // guidance's x is left alone because steering owns it.
    guidance.z += forward;
    _Guildance->setPosition(guidance);
    position.z += forward;
    node().setPosition(position);

    if (_Model) {
        // At the side limit (or with no input) the nose comes back to straight, faster.
        const bool straighten = clamped || rate == 0.f;
        // Uses the raw input rate, not the smoothed one, because the blend below does the
        // smoothing. A rate of 0.5 aims at an angle of 15, full input at 30.
        const engine::Quat target =
            straighten ? engine::kIdentityRotation : engine::angleAxis(rate * 30.f, engine::Vec3(0, 1, 0));
        // These weights apply per step and are not scaled by dt, so another fixed step length
        // changes how fast the nose turns.
        _Model->setRotation(engine::nlerp(_Model->rotation(), target, straighten ? 0.25f : 0.1f));
    }

    if (!_ReleaseCamera) {
        engine::Node& model = _Model ? *_Model : node();
        if (_CameraPoint) _CameraPoint->setPosition(model.position() + _OffsetToCamera);
        CameraManager* camera = CameraManager::_Instance.get();
        engine::Node* look = camera ? camera->LookPoint() : nullptr;
        // Closes a fifth of the gap per step, so a distance of 10 shrinks to 8 and then 6.4. This
        // makes the camera's aim trail the car softly.
        if (look && _LookPoint) look->setPosition(look->position() + (_LookPoint->position() - look->position()) * 0.2f);
    }
}

// ---------------- triggers ----------------

void CarBehavior::onTriggerEnter(const engine::TriggerEvent& e) {
    engine::SceneObject* other = e.otherObject;
    if (!other || !throughOwnVolume(e, object())) return;
    const std::string& tag = other->tag();
    if (tag == "Gate") {
        if (_CurrentGate) return;  // overlapping gates: the first one stays current
        GateController* gate = other->getComponent<GateController>();
        if (!gate) {
            engine::log::error("CarBehavior: gate volume '" + other->name() + "' has no GateController; ignored");
            return;
        }
        // Has to be set before GateEnter, which hides the item through _CurrentGate.
        _CurrentGate = engine::Ref<GateController>(gate);
        GateEnter(gate->objectType(), gate->Value());
    } else if (tag == "SlowZone") {
        _OnSlowZone = true;
        // Lowers only the limit; DoMove eases the car down to it, with 0.02 s steps from 1 to 0.95
        // and then 0.905.
        _MaxForwardSpeedRate = 0.5f;
        // The newest zone takes over, and the exit handler compares against it.
        _LatestSlowZone = engine::Ref<engine::SceneObject>(other);
        // Tested first so that the text is not built when nobody reads it.
        if (engine::log::wanted(engine::LogLevel::Info))
            engine::log::info("OnTriggerEnter SlowZone" + parentName(*other) +
                              " _MaxForwardSpeedRate: " + rateText(_MaxForwardSpeedRate));
    } else if (tag == "WarningZone") {
        // Stored only on the first entry. A second, overlapping zone would otherwise save the 0.04
        // set below as the value to restore.
        if (_FrameCapOutsideWarning < 0.f) _FrameCapOutsideWarning = host().time().maximumDeltaTime();
        host().time().setMaximumDeltaTime(0.04f);
        if (SoundManager* sound = soundManager()) sound->PlayZombieZoneSound();
        GamePlayManager* gm = GamePlayManager::_Instance.get();
        if (gm && gm->_UIWarning) gm->_UIWarning->SmoothShow();
    }
}

void CarBehavior::onTriggerExit(const engine::TriggerEvent& e) {
    engine::SceneObject* other = e.otherObject;
    if (!other || !throughOwnVolume(e, object())) return;
    const std::string& tag = other->tag();
    if (tag == "Gate") {
        // Leaving any gate volume completes the current gate, even an overlapping one.
        GateController* gate = _CurrentGate.get();
        // After entering gate A and then B, the first exit completes A and clears it; the second
        // exit finds no gate and pays nothing.
        if (!gate) return;
        // Type and value are copied out because the reference is dropped before GateComplete runs.
        const ObjectType type = gate->objectType();
        const float value = gate->Value();
        // The two damaging types had their item hidden on entry.
        if (type != ObjectType::HugeFuel && type != ObjectType::Block) gate->HideItem();
        _CurrentGate.reset();
        GateComplete(type, value);
    } else if (tag == "SlowZone") {
        // Leaving an older zone while inside a newer one keeps the car slow.
        if (_LatestSlowZone.get() != other) return;
        _MaxForwardSpeedRate = 1.f;
        _OnSlowZone = false;
        if (engine::log::wanted(engine::LogLevel::Info))
            engine::log::info("OnTriggerExit SlowZone" + parentName(*other) +
                              " _MaxForwardSpeedRate: " + rateText(_MaxForwardSpeedRate));
    } else if (tag == "WarningZone") {
        // Back to the cap the game ran with: a fixed 0.016 s would run every frame under
        // 62 fps in slow motion for the rest of the level.
        if (_FrameCapOutsideWarning >= 0.f) host().time().setMaximumDeltaTime(_FrameCapOutsideWarning);
        // Back to the marker for being outside, so the next entry reads the cap afresh.
        _FrameCapOutsideWarning = -1.f;
    }
}

// ---------------- gates ----------------

void CarBehavior::GateEnter(ObjectType type, float value) {
    if (type == ObjectType::HugeFuel || type == ObjectType::Block) {
        // A value of 0 selects the default damage, and the sign does not matter: -25 and 25 both
        // cost 25.
        const float damage = value == 0.f ? Constant::_DefaultObstacle : std::fabs(value);
        // Kept so that ShowHit gets the points really lost: 25 damage at 10 hit points shows 10.
        const float before = _Hp;
        _Hp = std::max(0.f, _Hp - damage);
        // Null when GateEnter is called directly, without a gate volume.
        if (GateController* gate = _CurrentGate.get()) gate->HideItem();
        // An exploding tank shakes harder than a block. The number starts over the bonnet.
        const bool tank = type == ObjectType::HugeFuel;
        if (tank) Vibrate(host(), 0.9f, 120);
        else Vibrate(host(), 0.6f, 70);
        ShowHit(before - _Hp, tank ? 0.9f : 0.45f, tank ? 0.45f : 0.3f, engine::Vec3(0.f, 10.5f, 3.f), false);
    }
    Report();
    // Comes after Report, so the manager already has the 0 when the lose popup opens.
    CheckDefeat();
}

void CarBehavior::GateComplete(ObjectType type, float value) {
    // Stands before the switch, so the request goes out for types without an effect here as well.
    if (SoundManager* sound = soundManager()) sound->PlayItemSound(type);
    switch (type) {
        case ObjectType::Fuel: {
            const float fuel = value == 0.f ? Constant::_DefaultFuelvalue : value;
            // The bonus raises the cap and is also added to the refill. With a start value of 100,
            // bonus 20, 50 hit points and 30 fuel, the result is min(120, 100) = 100.
            _Hp = std::min(Constant::_DefaultStartHP + _BonusHp, _Hp + fuel + _BonusHp);
            break;
        }
        case ObjectType::Gear: {
            _Exp += value == 0.f ? Constant::_DefaultGear : value;
            if (_Exp >= Constant::_DefaultLVUp) {
                // Cleared before MakeUpgade, whose reports include _Exp. With a threshold of 100,
                // 95 plus a gear of 10 gives 0, not 5.
                _Exp = 0.f;  // the excess is dropped
                MakeUpgade();
            }
            ShowLevelUpFx();
            break;
        }
        case ObjectType::HeadAmour:
            // The flag has to be set first, here and in the cases below: UnlockEquipment reads it
            // and switches the slot off when it is clear.
            _EquipmentsInfo._HeadAmour = true;
            UnlockEquipment(type, value);
            break;
        case ObjectType::Saw:
            _EquipmentsInfo._Saw = true;
            UnlockEquipment(type, value);
            break;
        case ObjectType::GrenateLauncher:
            _EquipmentsInfo._Grenate = true;
            UnlockEquipment(type, value);
            break;
        case ObjectType::FrontSaw:
            _EquipmentsInfo._HeadFrontSaw = true;
            UnlockEquipment(type, value);
            break;
        case ObjectType::CombatDrone:
            _EquipmentsInfo._CombatDrone = true;
            UnlockEquipment(type, value);
            break;
        default:  // None, HugeFuel and Block: their damage came on entering
            break;
    }
    Report();
}

void CarBehavior::MakeUpgade() {
    // The director may destroy this car and clone the next model in its place; this car still
    // finishes the step and its report stands until the new car reports again.
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    // Runs before the bonus is added, so anything the director reads from this car during the call
    // holds the old sums.
    if (gm) gm->DoUpgrade(_NextLevel);
    // Points and maximum grow by the same amount, so the missing part stays: with a bonus of 20,
    // 80 of 100 becomes 100 of 120.
    _Hp += Constant::_DefaultBonusHp;
    _BonusHp += Constant::_DefaultBonusHp;
    Report();
    // Replaced: the HUD shows the new car, not this outgoing one's sums.
    if (CarBehavior* next = gm ? gm->MainCar() : nullptr; next && next != this) next->Report();
}

// ---------------- equipment ----------------

void CarBehavior::UnlockEquipment(ObjectType type, float ActivatedTime) {
    auto off = [](engine::Ref<CarEquipmentRoot>& slot, bool hideObject) {
        if (!slot) return;
        // Deactivated runs the slot's stored callback, so the reference is tested once more before
        // its object is used.
        slot->Deactivated();
        if (hideObject && slot) slot->object().setActive(false);
    };
    auto on = [this](engine::Ref<CarEquipmentRoot>& slot, bool showObject, void (CarBehavior::*callback)()) {
        if (!slot) return;
        // The object is switched on first, so that it is active when the sound starts and the
        // timer is armed.
        if (showObject) slot->object().setActive(true);
        slot->Activated(Callback::to(this, callback), 10.f);
    };
    switch (type) {
        case ObjectType::None:
            off(_EquipmentLv1, true);
            off(_EquipmentLv1_FrontSaw, true);
            off(_EquipmentLv2Left, false);
            off(_EquipmentLv2Right, false);
            off(_EquipmentLv3, false);
            // The drone has no slot on the car; only the flag is cleared and the drone itself is
            // not told.
            _EquipmentsInfo._CombatDrone = false;
            return;  // switching off plays no effect
        case ObjectType::HeadAmour:
            // Leaves the function here, past the effect at its end.
            if (!_EquipmentsInfo._HeadAmour) return off(_EquipmentLv1, true);
            on(_EquipmentLv1, true, &CarBehavior::DeactivateLv1);
            break;
        case ObjectType::Saw:
            if (!_EquipmentsInfo._Saw) {
                off(_EquipmentLv2Left, false);
                off(_EquipmentLv2Right, false);
                return;
            }
            // Both sides share one flag and one callback, and are started together so that they
            // also end together.
            on(_EquipmentLv2Left, false, &CarBehavior::DeactivateLv2);
            on(_EquipmentLv2Right, false, &CarBehavior::DeactivateLv2);
            break;
        case ObjectType::GrenateLauncher:
            if (!_EquipmentsInfo._Grenate) return off(_EquipmentLv3, false);
            on(_EquipmentLv3, false, &CarBehavior::DeactivateLv3);
            break;
        case ObjectType::FrontSaw:
            if (!_EquipmentsInfo._HeadFrontSaw) return off(_EquipmentLv1_FrontSaw, true);
            on(_EquipmentLv1_FrontSaw, true, &CarBehavior::DeactivateLv1_FrontSaw);
            break;
        case ObjectType::CombatDrone:
            if (!_EquipmentsInfo._CombatDrone) {
                _EquipmentsInfo._CombatDrone = false;
                return;
            }
            if (GamePlayManager* gm = GamePlayManager::_Instance.get())
                gm->CallDrone(Callback::to(this, &CarBehavior::DeactivateDrone), ActivatedTime);
            break;
        default:  // Fuel, HugeFuel, Gear, Block have no equipment
            return;
    }
    // The branches that switch something off return earlier, so the effect goes with activations
    // only.
    ShowLevelUpFx();
}

std::vector<CarBehavior::RunningEquipment> CarBehavior::RunningEquipmentList() const {
    std::vector<RunningEquipment> out;
    RunningEquipmentList(out);
    return out;
}

void CarBehavior::RunningEquipmentList(std::vector<RunningEquipment>& out) const {
    out.clear();
    auto add = [&](bool flag, ObjectType type, const engine::Ref<CarEquipmentRoot>& slot) {
        // The flag alone is not enough: flags copied by SetGuildance can be set while their slots
        // are off.
        if (flag && slot && slot->OnApply()) out.push_back({type, slot->RemainingTime()});
    };
    add(_EquipmentsInfo._HeadAmour, ObjectType::HeadAmour, _EquipmentLv1);
    add(_EquipmentsInfo._HeadFrontSaw, ObjectType::FrontSaw, _EquipmentLv1_FrontSaw);
    // Both saws make one entry, timed by the left one, or by the right one if the car has no left
    // slot.
    add(_EquipmentsInfo._Saw, ObjectType::Saw, _EquipmentLv2Left ? _EquipmentLv2Left : _EquipmentLv2Right);
    add(_EquipmentsInfo._Grenate, ObjectType::GrenateLauncher, _EquipmentLv3);
    if (_EquipmentsInfo._CombatDrone) out.push_back({ObjectType::CombatDrone, 0.f});
}

void CarBehavior::ResumeEquipment(const std::vector<RunningEquipment>& running) {
    for (const RunningEquipment& r : running) {
        switch (r.type) {
            case ObjectType::HeadAmour:
                _EquipmentsInfo._HeadAmour = true;
                UnlockEquipment(r.type, 10.f);
                // Has to follow UnlockEquipment, which starts a full 10 s. With 3.5 s left, the
                // timer is first set to 10 and then re-armed to 3.5. The other slots below work
                // the same way.
                if (_EquipmentLv1) _EquipmentLv1->RunFor(r.remaining);
                break;
            case ObjectType::FrontSaw:
                _EquipmentsInfo._HeadFrontSaw = true;
                UnlockEquipment(r.type, 10.f);
                if (_EquipmentLv1_FrontSaw) _EquipmentLv1_FrontSaw->RunFor(r.remaining);
                break;
            case ObjectType::Saw:
                _EquipmentsInfo._Saw = true;
                UnlockEquipment(r.type, 10.f);
                if (_EquipmentLv2Left) _EquipmentLv2Left->RunFor(r.remaining);
                if (_EquipmentLv2Right) _EquipmentLv2Right->RunFor(r.remaining);
                break;
            case ObjectType::GrenateLauncher:
                _EquipmentsInfo._Grenate = true;
                UnlockEquipment(r.type, 10.f);
                if (_EquipmentLv3) _EquipmentLv3->RunFor(r.remaining);
                break;
            case ObjectType::CombatDrone: {
                // The drone flies on with its own time; its end now clears this car's flag.
                GamePlayManager* gm = GamePlayManager::_Instance.get();
                DroneController* drone = gm ? gm->_CurrentDrone.get() : nullptr;
                // A drone that has already ended would not call back, so its flag must stay clear.
                if (!drone || !drone->_OnActivate) break;
                _EquipmentsInfo._CombatDrone = true;
                // The callback is redirected instead of going through UnlockEquipment, which would
                // call for a drone again.
                drone->_DeactivateCallBack = Callback::to(this, &CarBehavior::DeactivateDrone);
                break;
            }
            default:
                break;
        }
    }
}

void CarBehavior::LockEquipment() {
    // The bare body has no flag to clear, hence the empty callback.
    if (_EquipmentLv0) _EquipmentLv0->Activated(Callback(), 10.f);
    // Pointers let the loop reach the members themselves. A stored callback run by Deactivated
    // clears the matching flag; the drone's flag is not touched.
    for (auto* slot : {&_EquipmentLv1, &_EquipmentLv1_FrontSaw, &_EquipmentLv2Left, &_EquipmentLv2Right, &_EquipmentLv3})
        if (*slot) (*slot)->Deactivated();
    // Only these two slots have their whole object switched on by UnlockEquipment, so only these
    // are switched off here.
    if (_EquipmentLv1) _EquipmentLv1->object().setActive(false);
    if (_EquipmentLv1_FrontSaw) _EquipmentLv1_FrontSaw->object().setActive(false);
}

// The slot calls this from inside its own Deactivated, so it may only touch the flag; deactivating
// the slot here would call back again. A pending timer can repeat the call, which does no harm to
// a plain clear. The same holds for the other slot callbacks below.
void CarBehavior::DeactivateLv1() { _EquipmentsInfo._HeadAmour = false; }
void CarBehavior::DeactivateLv2() { _EquipmentsInfo._Saw = false; }
void CarBehavior::DeactivateLv3() { _EquipmentsInfo._Grenate = false; }
void CarBehavior::DeactivateLv1_FrontSaw() { _EquipmentsInfo._HeadFrontSaw = false; }
void CarBehavior::DeactivateDrone() { _EquipmentsInfo._CombatDrone = false; }

// ---------------- damage ----------------

engine::Node* CarBehavior::GetCollider(engine::SceneObject* collider, ZombieController* zombie) {
    if (_OnDead) return nullptr;
    // Matches by the object itself. A null collider matches no slot and ends at the last case,
    // with full damage and no throw.
    auto hit = [collider](const engine::Ref<CarEquipmentRoot>& slot) {
        return collider && slot && &slot->object() == collider;
    };
    if (hit(_EquipmentLv0)) {
        ReduceHp(zombie, false, 0.f);
        return &node();
    }
    if (hit(_EquipmentLv1)) {
        ReduceHp(zombie, true, 0.f);
        return &node();
    }
    // A share of 1 takes off all the damage, so the front saw throws the zombie at no cost.
    if (hit(_EquipmentLv1_FrontSaw)) {
        ReduceHp(zombie, true, 1.f);
        return &node();
    }
    // Side saw objects are not hidden when switched off and can still be touched, so an idle one
    // must fall through to full damage.
    if ((hit(_EquipmentLv2Left) && _EquipmentLv2Left->OnApply()) ||
        (hit(_EquipmentLv2Right) && _EquipmentLv2Right->OnApply())) {
        ReduceHp(zombie, true, 0.f);
        return &node();
    }
    ReduceHp(zombie, false, 0.f);
    return nullptr;
}

void CarBehavior::ReduceHp(ZombieController* zombie, bool reduceDmg, float dmgDecrease) {
    float dmg = zombie ? zombie->_Dmg : 0.f;
    // A share of 0 stands for half, not for no reduction. Damage 20 becomes 10 at share 0, 15 at
    // 0.25 and 0 at 1.
    if (reduceDmg) dmg = dmgDecrease == 0.f ? dmg * 0.5f : dmg - dmg * dmgDecrease;
    const float before = _Hp;
    _Hp = std::max(_Hp - dmg, 0.f);
    if (dmg > 0.f) Vibrate(host(), 0.35f, 40);
    ShowHit(before - _Hp, 0.18f, 0.2f, engine::Vec3(0.f, 10.5f, 2.f), true);
    Report();
    CheckDefeat();
}

void CarBehavior::ShowHit(float lost, float shake, float shakeSeconds, engine::Vec3 offset, bool crowd) {
    // Written as a negation so that NaN is turned away along with zero and negative amounts.
    if (!(lost > 0.f)) return;
    if (CameraManager* camera = CameraManager::_Instance.get()) camera->Shake(shake, shakeSeconds);
    if (HitFeedback* feedback = HitFeedback::_Instance.get()) feedback->OnHit(lost, &node(), offset, crowd);
}

void CarBehavior::CheckDefeat() {
    // The _OnDead test makes defeat happen once; further hits at 0 do not open the popup or play
    // the sound again.
    if (_Hp > 0.f || _OnDead) return;
    _OnDead = true;
    _MaxForwardSpeedRate = 0.f;
    if (GamePlayUIManager* ui = GamePlayUIManager::_Instance.get()) ui->ShowLosePopup();
    if (SoundManager* sound = soundManager()) sound->PlayLoseSound();
    Vibrate(host(), 1.f, 250);
    _ReleaseCamera = true;
    // Movement has already ended through _OnDead; this adds the same held state that follows a
    // victory.
    schedule("DoForceStop", 2.f);
}

/*
 * Gives the vehicle tests a ready scene and shortcuts into it. The CarRig constructor resets the
 * pointer, builds kRigScene, looks up the objects the tests need and makes the car the director's
 * main car. Tests then create gates and zones with gate() and zone() and send them to the car with
 * enter(), exit() or pass(), which call its trigger handlers directly, without colliders. Time
 * moves only when a test runs frames or steps on host.
 */
#pragma once
// A small play scene around one hand-built car: guidance, camera rig, steering input, director,
// screens, warning widget and a sound manager, with the car bound as the director would bind it.
#include <gtest/gtest.h>

#include <string>

#include "engine/media/audio.h"
#include "engine/media/input.h"
#include "engine/media/particles.h"
#include "game/foundation/Overlord.h"
#include "game/foundation/constant.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIWarning.h"
#include "game/vehicle/CameraManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/ControllerManager.h"
#include "game/zombies/ZombieController.h"
#include "support/game_host.h"

namespace vehicle_test {

using Korvath::Vehicle::Utils::ObjectType;

// The car of the rig: a model with the six slots, the anchors and the level-up effect.
inline const char* const kRigScene = R"([
  {"name": "Guidance"},
  {"name": "CameraFollow"},
  {"name": "CameraLook"},
  {"name": "Camera", "position": [0, 18, -22],
   "components": [{"type": "CameraManager", "_FollowPoint": "CameraFollow", "_LookPoint": "CameraLook"}]},
  {"name": "Input", "components": [{"type": "ControllerManager", "_Guidance": "Guidance"}]},
  {"name": "Overlord", "components": [{"type": "Overlord", "_SoundManager": "Overlord/Sound"}],
   "children": [{"name": "Sound", "components": [
     {"type": "AudioSource"},
     {"type": "SoundManager", "_EventSound": "Overlord/Sound", "_EvS_GetFuel": "Sounds/GetFuel",
      "_EvS_GetGear": "Sounds/GetGear", "_EvS_GetItem": "Sounds/GetItem", "_EvS_HitBlock": "Sounds/HitBlock",
      "_ZomZoneSound": "Sounds/ZombieZone", "_EvS_Lose": "Sounds/Defeat"}]}]},
  {"name": "LoseScreen", "components": [{"type": "Group"}, {"type": "UIFullScreenEffect", "_CanvasGroup": "LoseScreen"}]},
  {"name": "UI", "components": [{"type": "GamePlayUIManager", "_LoseScreen": "LoseScreen"}]},
  {"name": "Warning", "components": [{"type": "UIWarning"}]},
  {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true, "_InitCar": false,
     "_UIWarning": "Warning", "_MovementGuildance": "Guidance", "_CameraGuildance": "CameraFollow"}]},
  {"name": "Car", "tag": "Car",
   "components": [{"type": "CarBehavior", "_Model": "Car/Model", "_ExpPoint": "Car/ExpPoint",
     "_LookPoint": "Car/LookPoint", "_DronePosition": "Car/DronePosition",
     "_EquipmentLv0": "Car/Model/Body", "_EquipmentLv1": "Car/Model/Armour",
     "_EquipmentLv1_FrontSaw": "Car/Model/FrontSaw", "_EquipmentLv2Left": "Car/Model/SawLeft",
     "_EquipmentLv2Right": "Car/Model/SawRight", "_EquipmentLv3": "Car/Model/Launcher",
     "_TurnSpeed": 25, "_MoveSpeed": 40, "_ForceStop": true, "_OffsetToCamera": [0, 18, -22], "_CurrentLevel": 2, "_NextLevel": 3,
     "_LevelUpFx": "Car/LevelUpFx"}],
   "children": [
     {"name": "Model", "children": [
       {"name": "Body", "components": [{"type": "CarEquipmentRoot"}]},
       {"name": "Armour", "components": [{"type": "CarEquipmentRoot", "_EquipmentModel": "Car/Model/Armour/Mesh"}],
        "children": [{"name": "Mesh", "active": false}]},
       {"name": "FrontSaw", "components": [{"type": "CarEquipmentRoot", "_EquipmentModel": "Car/Model/FrontSaw/Mesh"}],
        "children": [{"name": "Mesh", "active": false}]},
       {"name": "SawLeft", "components": [
          {"type": "AudioSource", "clip": "Sounds/Saw"},
          {"type": "CarEquipmentRoot", "_EquipmentModel": "Car/Model/SawLeft/Mesh", "_EquipmentSound": "Car/Model/SawLeft"}],
        "children": [{"name": "Mesh", "active": false}]},
       {"name": "SawRight", "components": [{"type": "CarEquipmentRoot", "_EquipmentModel": "Car/Model/SawRight/Mesh"}],
        "children": [{"name": "Mesh", "active": false}]},
       {"name": "Launcher", "components": [{"type": "CarEquipmentRoot", "_EquipmentModel": "Car/Model/Launcher/Mesh"}],
        "children": [{"name": "Mesh", "active": false}]}]},
     {"name": "ExpPoint", "position": [0, 6, 0]},
     {"name": "LookPoint", "position": [0, 2, 8]},
     {"name": "DronePosition", "position": [-4, 6, 0]},
     {"name": "LevelUpFx", "components": [{"type": "ParticleEffect", "playOnEnable": false}]}]}
])";

// The car starts stopped, at level index 2. Its body slot has no model, the other five have hidden
// ones, and only the left saw has a sound. The raw pointers refer to objects in the host's scene,
// so they must not be used after the rig is gone.
struct CarRig {
    CarRig() {
        // The pointer is shared by the whole process, so a finger still down or a changed screen
        // width from an earlier test would otherwise leak into this one.
        engine::pointer() = engine::PointerState{};
        g.build(kRigScene);
        car = host.find("Car")->getComponent<CarBehavior>();
        // The _Instance fields are filled by the components of the scene, so they can be read only
        // after build().
        input = ControllerManager::_Instance.get();
        camera = CameraManager::_Instance.get();
        director = GamePlayManager::_Instance.get();
        guidance = &host.find("Guidance")->node();
        follow = &host.find("CameraFollow")->node();
        look = &host.find("CameraLook")->node();
        // The source sits on the same object as the SoundManager, whose _EventSound refers to it;
        // eventClip() reads the clip from here.
        events = Overlord::_Instance->_SoundManager->_EventSound.get();
        fx = car->_LevelUpFx.get();
        // The scene sets _InitCar to false, so the director places no car itself and has to be
        // told about this one.
        director->_MainCar = engine::Ref<CarBehavior>(car);
        // Bound as a first placement would bind it.
        car->SetGuildance(guidance, follow, nullptr, true);
        // The car now has the default start hit points, but _ForceStop is still set, so it stands
        // until a touch or the test releases it.
        car->SetHp(Constant::_DefaultStartHP, 0.f);
    }

    // The name is that of a child of Model in the scene, such as SawLeft or Launcher. The search
    // result is used unchecked, so the name has to exist.
    CarEquipmentRoot* slot(const char* name) const {
        return host.find("Car")->node().find(std::string("Model/") + name)->object().getComponent<CarEquipmentRoot>();
    }

    // A gate volume carrying one item, as the road would hold it.
    engine::SceneObject* gate(ObjectType type, float value, const std::string& name = "Gate") {
        // No collider is added, so the car meets the gate only when a test calls enter() or
        // pass().
        engine::SceneObject* o = host.createObject(name);
        o->setTag("Gate");
        engine::SceneObject* item = host.createObject("Item", &o->node());
        auto* gc = o->addComponent<GateController>();
        gc->_ObjectType = type;
        gc->_Value = value;
        // The item hangs below the gate and serves as its item group, which lets itemShown() tell
        // whether the item is still there.
        gc->_ItemGroup = engine::Ref<engine::Node>(&item->node());
        return o;
    }
    // A tagged trigger volume under a parent of the given name (slow and warning zones).
    engine::SceneObject* zone(const std::string& tag, const std::string& parentName) {
        // The parent's name matters because the car's log names a slow zone by its tag and parent:
        // SlowZone under RoadA becomes SlowZoneRoadA.
        engine::SceneObject* parent = host.createObject(parentName);
        engine::SceneObject* o = host.createObject(tag, &parent->node());
        o->setTag(tag);
        return o;
    }
    void enter(engine::SceneObject* o) {
        // Only otherObject is filled in, so the handler has to recognise the gate or zone from
        // that object alone.
        engine::TriggerEvent e;
        e.otherObject = o;
        car->onTriggerEnter(e);
    }
    // Kept apart from enter() so that a test can look at the car while it is inside a zone.
    void exit(engine::SceneObject* o) {
        engine::TriggerEvent e;
        e.otherObject = o;
        car->onTriggerExit(e);
    }
    // No time passes during or after the two calls, so timers and delayed removals need steps run
    // by the test.
    void pass(engine::SceneObject* o) {
        enter(o);
        exit(o);
    }
    // Works only for objects such as those from gate(), because the component and its item group
    // are both used without a check.
    static bool itemShown(engine::SceneObject* gateObject) {
        return gateObject->getComponent<GateController>()->_ItemGroup->object().activeSelf();
    }
    // The clip the effect source holds ("" for none).
    std::string eventClip() const { return events->clip() ? events->clip()->name() : ""; }

    // Must stay declared before host: members are initialised in declaration order, and host is
    // bound to a member of this object.
    testing_support::GameHost g{true};
    engine::Host& host = g.host;
    // Level index 2 is the top one, and the director in this scene is given no car templates, so
    // the tests can keep using this pointer after a full gear bar.
    CarBehavior* car = nullptr;
    ControllerManager* input = nullptr;
    CameraManager* camera = nullptr;
    GamePlayManager* director = nullptr;
    engine::Node* guidance = nullptr;
    engine::Node* follow = nullptr;
    engine::Node* look = nullptr;
    engine::AudioSource* events = nullptr;
    engine::ParticleEffect* fx = nullptr;
};

}  // namespace vehicle_test

#pragma once
// The gameplay director of "2.GamePlayScene": reads the level catalogue, turns the saved counter
// into a level, lays the route out block by block along +z, hands the value labels to the gear
// gates, places and replaces the car, feeds the HUD and changes levels. Its scene object is named
// "GamePlayManager" (gates look it up by that name).
#include <deque>
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"
#include "game/foundation/utils.h"
#include "game/levels/LevelData.h"

namespace engine {
class TextLabel;
}
class UIWorldObjInfo;
class UIFillBar;
class UIWarning;
class LoadingControler;
class CarBehavior;
class ControllerManager;
class GateController;
class DroneController;

class GamePlayManager : public engine::Component {
    ENGINE_COMPONENT(GamePlayManager, engine::Component)
public:
    using ObjectType = Korvath::Vehicle::Utils::ObjectType;
    using ZombieGroupType = Korvath::Vehicle::Utils::ZombieGroupType;
    using GateType = Korvath::Vehicle::Utils::GateType;

    // The director of the loaded play scene; a second one destroys its own scene object.
    static engine::Ref<GamePlayManager> _Instance;

    // ---- UI ----
    // Hit-point text "CurrentHp: H\nMaxHp: M".
    engine::Ref<engine::TextLabel> _TxtHp;
    // Experience text; nothing writes it.
    engine::Ref<engine::TextLabel> _TxtExp;
    // "Level " followed by the saved counter.
    engine::Ref<engine::TextLabel> _TxtLv;
    // Floating value labels for gear gates, handed out in list order.
    std::vector<engine::Ref<UIWorldObjInfo>> _ListUIWorldObjInfo;
    engine::Ref<UIFillBar> _ImgFillHp;
    engine::Ref<UIFillBar> _ImgFillExp;
    // Shown by the car in a warning zone.
    engine::Ref<UIWarning> _UIWarning;
    // The play scene's loading overlay.
    engine::Ref<LoadingControler> _LoadingCanvas;

    // ---- dynamic objects ----
    // The car driving now; replaced on every placement.
    engine::Ref<CarBehavior> _MainCar;
    // The camera's follow point and the steering guide, handed to each new car.
    engine::Ref<engine::Node> _CameraGuildance;
    engine::Ref<engine::Node> _MovementGuildance;
    engine::Ref<ControllerManager> _InputManager;

    // ---- item templates, ObjectType 1 to 9 ----
    engine::TemplateRef _ItemFuel, _ItemHugeFuel, _ItemGear, _ItemBlock, _ItemHeadAmour, _ItemSaw, _ItemGrenade,
        _ItemFrontSaw, _ItemDrone;
    // ---- zombie, gate, route and road templates ----
    engine::TemplateRef _ZombieGroup, _ZombieZone;
    engine::TemplateRef _SingleGate, _DoubleGate, _FinalGate;
    engine::TemplateRef _Route;
    engine::TemplateRef _Road;
    // ---- cars of car level 0, 1 and 2 ----
    engine::TemplateRef _Car1, _Car2, _Car3;
    engine::TemplateRef _RoadMapInfo;
    // Road-map blocks, indexed by road-map id - 1.
    std::vector<engine::TemplateRef> _Block;
    // First and last block of every route.
    engine::TemplateRef _StartBlock, _EndBlock;
    // The catalogue, read when the director is created.
    LevelData _LevelData;
    // The entry being played.
    LevelInfo _CurrentLevelInfo;
    // Gear gates waiting for a value label, first come first served.
    std::deque<engine::Ref<GateController>> _QueueUIRequest;
    // Texture offsets of the zombie skins.
    std::vector<engine::Vec2> _SkinOffset;
    // ---- independent equipment ----
    engine::TemplateRef _CombatDronePrefab;
    // The drone once created; created once per play scene.
    engine::Ref<DroneController> _CurrentDrone;
    // ---- effects ----
    engine::TemplateRef _ExplosionFx, _CoinFx;
    // ---- backgrounds ----
    std::vector<engine::Ref<engine::SceneObject>> _ListBackGround;
    engine::Ref<engine::SceneObject> _CurrentBackGround;
    // Nothing reads it.
    std::vector<engine::TemplateRef> _ListLevel;
    // ---- level design ----
    // The route routine builds no blocks.
    bool _OnLevelDesign = false;
    // Place a car once the route is built.
    bool _InitCar = true;
    // Car level of the next placement; back to 0 after use.
    int _StartCar = 0;
    engine::Ref<engine::SceneObject> _Map;
    // The steering may accept the first touch.
    bool _AllowContact = false;
    // Catalogue level being played, 1..N.
    int _CurrentLevel = 1;
    // Level shown to the player; equals the saved counter.
    int _ShowLevel = 1;
    // Offset of a new drone from the car's drone mount.
    engine::Vec3 _DroneInitPosition{0.f};
    // Coin effects alive now (at most 11).
    int _CoinFxCount = 0;

    static void describe(engine::TypeBuilder<Self>& t);

    // ---- read-only properties ----
    bool AllowContact() const { return _AllowContact; }
    engine::TextLabel* TxtHp() const;
    engine::TextLabel* TxtExp() const;
    engine::TextLabel* TxtLv() const;
    // The car driving now, or null.
    CarBehavior* MainCar() const;
    UIFillBar* ExpBar() const;
    const std::vector<engine::Vec2>& ListSkin() const { return _SkinOffset; }
    engine::Vec3 DroneInitPosition() const { return _DroneInitPosition; }
    std::deque<engine::Ref<GateController>>& QueueUIRequest() { return _QueueUIRequest; }

    // ---- catalogue and route ----
    // Reads "Data/LevelData" into _LevelData. A missing or broken file is logged and leaves an
    // empty catalogue (the route is then the start and end blocks).
    void LoadLevelData();
    // The route routine: blocks now, labels after 0.1 s, background and car after another 0.1 s.
    engine::Routine LoadLevelSequence();
    // What the first route and car of a play scene started on the saved counter `showLevel`
    // clone, for loading them ahead: the start block, the level's blocks, the end block, the
    // car. Reads the catalogue quietly (the start reports its problems); any entry may be empty.
    std::vector<engine::TemplateRef> StartTemplates(int showLevel) const;
    // Starts the route routine again; scheduled by name after a level change.
    void DoLoadLevel();
    // Queues a gear gate for a value label (called by gear gates when they start).
    void AddGateRequestUI(GateController* gate);
    // Template lookups; an empty reference for None or an unknown value.
    engine::TemplateRef GetItemObject(ObjectType type) const;
    engine::TemplateRef GetZombieObject(ZombieGroupType type) const;
    engine::TemplateRef GetGateObject(GateType type) const;
    engine::TemplateRef GetExplosion() const { return _ExplosionFx; }
    engine::TemplateRef GetCoin() const { return _CoinFx; }
    // Exact, case-sensitive enumerator names; anything else gives None.
    ObjectType GetObjectTypeByName(const std::string& name) const;
    ZombieGroupType GetZombieGroupByName(const std::string& name) const;

    // ---- run progress ----
    // Redraws the HUD from the car's report; Level is not used. Skips missing bars and text.
    void SetInfo(float Hp, float Exp, int Level, float BonusHp);
    // Moves the HP bar 5 x dt of the way toward pos (the car calls it every fixed step).
    void UpdateHpPosition(engine::Vec3 pos);
    void UpdateExpPosition(engine::Vec3 pos);
    // Places the car of level lv (0..2), replacing the current one; above 2 nothing happens.
    // Replacing (lv 1, 2) keeps position, rotation, hit points and equipment; lv 0 starts fresh at
    // the origin. A first placement (no car before) fades the loading overlay out. The old car's
    // scene object is destroyed at the end of the frame; the caller may still run on it.
    void DoUpgrade(int lv);
    void ShowWarning();
    // Clears the car's _ForceStop.
    void StartRunning();
    // Creates the drone on first use near the car's drone mount, then activates it.
    void CallDrone(Callback deactivateCallBack, float ActivateTime);
    // A coin effect at position, removed after 0.9 s; dropped while 11 are alive.
    void CreateCoin(engine::Vec3 position);
    // Scheduled by name 0.9 s after each coin.
    void DeleteCoin();
    // Hides the current background and shows the second one on level 1, a random one otherwise.
    void RandomBackGround();
    void DoAllowContact();
    // Clear the route and the car, reset the camera and schedule "DoLoadLevel" after 0.1 s.
    // NextLevel also advances both counters and saves the shown one; the catalogue level wraps
    // to 1 past the last entry.
    void NextLevel();
    void TryAgain();

protected:
    void onCreate() override;
    void start() override;

private:
    void ClearLevel();
    const LevelInfo* FindLevel(int level) const;
    // The catalogue level that the saved counter `showLevel` (at least 1) starts on.
    static int StartLevel(int showLevel, const LevelData& catalogue);
    // True while a block of `level` is still being downloaded; asks for each of them first.
    bool BlocksArriving(const LevelInfo& level) const;

    std::string hpText_;  // the hit points text's storage, kept between updates
};

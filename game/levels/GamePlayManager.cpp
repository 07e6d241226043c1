/*
 * Runs a play session: it loads the level catalogue, builds the road from block templates, places
 * the player's car and moves on to the next level or repeats the current one. onCreate claims the
 * shared instance and reads the catalogue, start picks the level from the saved counter, and
 * LoadLevelSequence then clones the blocks, hands out gate labels and ends in DoUpgrade, which
 * creates the car. NextLevel and TryAgain clear the scene and schedule the same sequence again.
 * Two counters run side by side: _CurrentLevel wraps around within the catalogue, while _ShowLevel
 * is the number shown and saved. Gates, signs and the car reach this object through _Instance for
 * templates, labels, drones and coins.
 */
#include "game/levels/GamePlayManager.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/ui.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/foundation/constant.h"
#include "game/gates/GateController.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/levels/RouteController.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Garage.h"
#include "game/ui/UIFillBar.h"
#include "game/ui/UIWarning.h"
#include "game/vehicle/CameraManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/vehicle/ControllerManager.h"
#include "game/weapons/DroneController.h"

using Korvath::Vehicle::Utils::GateType;
using Korvath::Vehicle::Utils::ObjectType;
using Korvath::Vehicle::Utils::ZombieGroupType;

engine::Ref<GamePlayManager> GamePlayManager::_Instance;

namespace {
const char* const kCatalogue = "Data/LevelData";
// Length of one road unit along z; RouteController's count is given in these units, so a block of
// count 3 pushes the next one 300 further.
constexpr float kRoadUnit = 100.f;

// For a reference that gave no object: an empty path means nothing was assigned, any other path
// means the named template could not be had.
std::string templateProblem(const char* what, const engine::TemplateRef& ref) {
    return ref.path().empty() ? std::string(what) + " is not set" : std::string(what) + " \"" + ref.path() + "\" is missing";
}

// A float the way a HUD writes it: shortest form, no decimal point for whole numbers (150).
std::string floatText(float v) {
    // 32 characters hold any float in its shortest form. to_chars writes no terminator, so the
    // string is cut at res.ptr; 112.5 gives "112.5".
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general);
    return std::string(buf, res.ptr);
}

std::string levelText(int showLevel) { return "Level " + std::to_string(showLevel); }
}  // namespace

void GamePlayManager::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_TxtHp);
    SERIALIZED(_TxtExp);
    SERIALIZED(_TxtLv);
    SERIALIZED(_ListUIWorldObjInfo);
    SERIALIZED(_ImgFillHp);
    SERIALIZED(_ImgFillExp);
    SERIALIZED(_UIWarning);
    SERIALIZED(_LoadingCanvas);
    SERIALIZED(_MainCar);
    SERIALIZED(_CameraGuildance);
    SERIALIZED(_MovementGuildance);
    SERIALIZED(_InputManager);
    SERIALIZED(_ItemFuel);
    SERIALIZED(_ItemHugeFuel);
    SERIALIZED(_ItemGear);
    SERIALIZED(_ItemBlock);
    SERIALIZED(_ItemHeadAmour);
    SERIALIZED(_ItemSaw);
    SERIALIZED(_ItemGrenade);
    SERIALIZED(_ItemFrontSaw);
    SERIALIZED(_ItemDrone);
    SERIALIZED(_ZombieGroup);
    SERIALIZED(_ZombieZone);
    SERIALIZED(_SingleGate);
    SERIALIZED(_DoubleGate);
    SERIALIZED(_FinalGate);
    SERIALIZED(_Route);
    SERIALIZED(_Road);
    SERIALIZED(_Car1);
    SERIALIZED(_Car2);
    SERIALIZED(_Car3);
    SERIALIZED(_RoadMapInfo);
    SERIALIZED(_Block);
    SERIALIZED(_StartBlock);
    SERIALIZED(_EndBlock);
    SERIALIZED(_SkinOffset);
    SERIALIZED(_CombatDronePrefab);
    SERIALIZED(_CurrentDrone);
    SERIALIZED(_ExplosionFx);
    SERIALIZED(_CoinFx);
    SERIALIZED(_ListBackGround);
    SERIALIZED(_CurrentBackGround);
    SERIALIZED(_ListLevel);
    SERIALIZED(_OnLevelDesign);
    SERIALIZED(_InitCar);
    SERIALIZED(_StartCar);
    SERIALIZED(_Map);
    SERIALIZED(_AllowContact);
    SERIALIZED(_CurrentLevel);
    SERIALIZED(_ShowLevel);
    SERIALIZED(_DroneInitPosition);
    SERIALIZED(_CoinFxCount);
    // DoLoadLevel and DeleteCoin are also passed to schedule() as text further down, so renaming
    // either method means changing those strings too.
    OPERATION(DoLoadLevel);
    OPERATION(ShowWarning);
    OPERATION(StartRunning);
    OPERATION(DeleteCoin);
    OPERATION(RandomBackGround);
    OPERATION(DoAllowContact);
    OPERATION(NextLevel);
    OPERATION(TryAgain);
}

engine::TextLabel* GamePlayManager::TxtHp() const { return _TxtHp.get(); }
engine::TextLabel* GamePlayManager::TxtExp() const { return _TxtExp.get(); }
engine::TextLabel* GamePlayManager::TxtLv() const { return _TxtLv.get(); }
CarBehavior* GamePlayManager::MainCar() const { return _MainCar.get(); }
UIFillBar* GamePlayManager::ExpBar() const { return _ImgFillExp.get(); }

// ---------------- catalogue and route ----------------

void GamePlayManager::onCreate() {
    // A second manager removes itself and leaves the first one's instance and catalogue untouched.
    if (_Instance) {
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<GamePlayManager>(this);
    // Read here because start() already needs the catalogue to turn the saved counter into a
    // level.
    LoadLevelData();
}

void GamePlayManager::LoadLevelData() {
    // Emptied first, so that a missing file leaves a catalogue without levels and not the previous
    // one.
    _LevelData = LevelData();
    std::optional<std::string> text = host().resources().loadText(kCatalogue);
    if (!text) {
        engine::log::error(std::string("GamePlayManager: level catalogue \"") + kCatalogue +
                           "\" is missing; every level is the start and end blocks only");
        return;
    }
    std::string problem;
    if (!LevelData::Parse(*text, _LevelData, problem))
        engine::log::error(std::string("GamePlayManager: level catalogue \"") + kCatalogue + "\": " + problem);
    // Checked apart from the parse result, since a text can parse without a problem and still hold
    // no levels.
    if (_LevelData.levelInfo.empty())
        engine::log::error(std::string("GamePlayManager: level catalogue \"") + kCatalogue +
                           "\" has no levels; every level is the start and end blocks only");
}

void GamePlayManager::start() {
    host().time().setTargetFrameRate(70);
    _CurrentLevel = 1;
    _ShowLevel = 1;
    Overlord* overlord = Overlord::_Instance.get();
    // A play scene started on its own (tools, tests) has no director above it: read the store.
    int a = overlord ? overlord->GetShowLevel() : Overlord::ReadShowLevel(host().store());
    // A counter below 1 is raised to 1 and then takes the branch below, which also writes the
    // corrected value back to the store.
    if (a < 1) {
        engine::log::error("GamePlayManager: saved level counter " + std::to_string(a) + " is below 1; starting at 1");
        a = 1;
    }
    if (a == 1) {
        if (overlord) overlord->SaveShowLevel(1);
        else Overlord::WriteShowLevel(host().store(), 1);
    } else {
        _ShowLevel = a;
        _CurrentLevel = StartLevel(a, _LevelData);
    }
    if (engine::TextLabel* lv = _TxtLv.get()) lv->setText(levelText(_ShowLevel));
    if (overlord && overlord->_SoundManager) overlord->_SoundManager->PlayBGM();
    startRoutine(LoadLevelSequence());
    // Replaces whatever offset the scene was saved with; CallDrone adds it to the car's drone
    // mount.
    _DroneInitPosition = engine::Vec3(-40.f, 10.f, 0.f);
}

// Maps the ever-growing counter onto the catalogue by remainder. With 5 levels, counter 7 gives
// level 2, and counter 10 gives remainder 0, which stands for the last entry. The remainder is
// used as a level number, so this fits a catalogue numbered from 1 without gaps. An empty
// catalogue gives 1 and so does not reach back().
int GamePlayManager::StartLevel(int showLevel, const LevelData& catalogue) {
    if (showLevel <= 1) return 1;
    const int n = int(catalogue.levelInfo.size());
    const int level = n > 0 ? showLevel % n : 1;
    return level == 0 ? catalogue.levelInfo.back().level : level;
}

// Lists the templates a run at this counter will clone, in road order and with the car last. It
// parses the catalogue into a local copy, so it works before onCreate has filled _LevelData. The
// choices must stay in step with LoadLevelSequence: same level lookup, same fallback to the first
// entry, same 1-based ids. Without a catalogue only the start block, end block and car are listed.
std::vector<engine::TemplateRef> GamePlayManager::StartTemplates(int showLevel) const {
    LevelData catalogue;
    engine::Resources& resources = host().resources();
    if (!resources.resolve(kCatalogue).empty())
        if (std::optional<std::string> text = resources.loadText(kCatalogue)) {
            std::string problem;
            LevelData::Parse(*text, catalogue, problem);
        }
    std::vector<engine::TemplateRef> out{_StartBlock};
    const int level = StartLevel(showLevel, catalogue);
    const LevelInfo* info = catalogue.levelInfo.empty() ? nullptr : &catalogue.levelInfo.front();
    for (const LevelInfo& l : catalogue.levelInfo)
        if (l.level == level) {
            info = &l;
            break;
        }
    // Ids outside the block list are dropped silently here; LoadLevelSequence logs them when it
    // builds the road. A block used twice is listed twice.
    if (info)
        for (int id : info->roadMapId)
            if (id >= 1 && id <= int(_Block.size())) out.push_back(_Block[size_t(id - 1)]);
    out.push_back(_EndBlock);
    // Reads _StartCar, which LoadLevelSequence sets back to 0 after the first car is placed, so
    // the answer changes from then on.
    out.push_back(_StartCar == 0 ? _Car1 : (_StartCar == 1 ? _Car2 : _Car3));
    return out;
}

// The first entry with this number wins. The pointer leads into _LevelData and is valid until
// LoadLevelData fills it again.
const LevelInfo* GamePlayManager::FindLevel(int level) const {
    for (const LevelInfo& info : _LevelData.levelInfo)
        if (info.level == level) return &info;
    return nullptr;
}

namespace {
// The block's length in road units; a block without a RouteController counts as one unit so
// that the next block does not land on top of it.
int blockCount(engine::SceneObject& block, const std::string& what) {
    if (auto* route = block.getComponent<RouteController>()) return route->count;
    engine::log::error("GamePlayManager: block " + what + " has no RouteController; counted as 1 road unit");
    return 1;
}
}  // namespace

bool GamePlayManager::BlocksArriving(const LevelInfo& level) const {
    // The loop does not stop at the first arriving block, because contentArriving is also what
    // asks for each one. A level without blocks gives false, so the caller does not wait.
    bool arriving = false;
    for (int id : level.roadMapId)  // every block is asked for, in the level's order
        if (id >= 1 && id <= int(_Block.size()) && engine::contentArriving(_Block[size_t(id - 1)].path())) arriving = true;
    return arriving;
}

// Builds the whole level as a routine, in an order that matters: road first, then a pause in which
// the new gates start and queue themselves, then labels, then background and car. With
// _OnLevelDesign set, the road already in the scene is kept and just the later steps run.
engine::Routine GamePlayManager::LoadLevelSequence() {
    // Must come before any block is cloned, or gates left from the previous level would be served
    // first and the new ones' requests could be lost.
    _QueueUIRequest.clear();
    if (!_OnLevelDesign) {
        if (engine::TextLabel* lv = _TxtLv.get()) lv->setText(levelText(_ShowLevel));
        if (const LevelInfo* info = FindLevel(_CurrentLevel)) {
            _CurrentLevelInfo = *info;
        } else if (!_LevelData.levelInfo.empty()) {
            _CurrentLevelInfo = _LevelData.levelInfo.front();
            engine::log::error(std::string("GamePlayManager: level catalogue \"") + kCatalogue + "\" has no level " +
                               std::to_string(_CurrentLevel) + "; playing its first entry (level " +
                               std::to_string(_CurrentLevelInfo.level) + ") instead");
        } else {
            // With no catalogue the level has no road-map ids, so the start and end blocks join
            // directly.
            _CurrentLevelInfo = LevelInfo{_CurrentLevel, {}};
        }

        // The browser brings road data behind the game: the loading overlay stays up until this
        // level's blocks are here, and the next level's are asked for while the player drives.
        while (BlocksArriving(_CurrentLevelInfo)) co_await engine::WaitSeconds{0.1f};
        const int levels = int(_LevelData.levelInfo.size());
        // Called for its requests alone; the result is dropped. The wrap to level 1 after the last
        // level matches NextLevel.
        if (const LevelInfo* next = FindLevel(_CurrentLevel >= levels ? 1 : _CurrentLevel + 1)) BlocksArriving(*next);

        engine::Node& parent = node();
        // Road units laid so far. If the start block counts 2, the next block lands at z = 200,
        // and if that one counts 3, the one after lands at z = 500. Without a start block the
        // first block lands at z = 0.
        int c = 0;
        if (engine::SceneObject* proto = _StartBlock.get()) {
            engine::SceneObject* block = host().clone(*proto, parent);
            block->node().setPosition(engine::Vec3(0.f));
            c = blockCount(*block, "\"" + _StartBlock.path() + "\"");
        } else {
            engine::log::error("GamePlayManager: " + templateProblem("start block template", _StartBlock));
        }
        const int blockTemplates = int(_Block.size());
        for (int id : _CurrentLevelInfo.roadMapId) {
            // Ids start at 1, so id 1 is _Block[0]. Id 0, a negative id or one past the list gives
            // nullptr and is reported below.
            engine::SceneObject* proto = id >= 1 && id <= blockTemplates ? _Block[size_t(id - 1)].get() : nullptr;
            if (!proto) {
                engine::log::error(std::string("GamePlayManager: level catalogue \"") + kCatalogue + "\", level " +
                                   std::to_string(_CurrentLevelInfo.level) + ": road-map id " + std::to_string(id) +
                                   (id >= 1 && id <= blockTemplates
                                        ? " names a missing block template \"" + _Block[size_t(id - 1)].path() + "\""
                                        : " is outside the " + std::to_string(blockTemplates) + " block templates") +
                                   "; skipped");
                // c stays as it was, so a skipped block leaves no gap in the road.
                continue;
            }
            engine::SceneObject* block = host().clone(*proto, parent);
            // Only z is set; x and y stay as the template has them.
            engine::Vec3 p = block->node().position();
            p.z = kRoadUnit * float(c);
            block->node().setPosition(p);
            c += blockCount(*block, "\"" + _Block[size_t(id - 1)].path() + "\"");
        }
        if (engine::SceneObject* proto = _EndBlock.get()) {
            engine::SceneObject* block = host().clone(*proto, parent);
            engine::Vec3 p = block->node().position();
            p.z = kRoadUnit * float(c);
            block->node().setPosition(p);
        } else {
            engine::log::error("GamePlayManager: " + templateProblem("end block template", _EndBlock));
        }
    }
    // Gives the cloned gates time to start and call AddGateRequestUI; the labels below are dealt
    // from that queue.
    co_await engine::WaitSeconds{0.1f};

    // Gear gates queued themselves when they started; hand out the labels in list order.
    for (auto& ref : _ListUIWorldObjInfo) {
        UIWorldObjInfo* label = ref.get();
        if (!label) continue;
        while (!_QueueUIRequest.empty() && !_QueueUIRequest.front()) _QueueUIRequest.pop_front();
        // The loop above has dropped gates that no longer exist, so a front entry here is a live
        // gate. Gates left over once the labels run out stay queued for labels that become free
        // later.
        if (!_QueueUIRequest.empty()) {
            GateController* gate = _QueueUIRequest.front().get();
            _QueueUIRequest.pop_front();
            label->object().setActive(true);
            label->SetPosition(gate);
        } else {
            label->object().setActive(false);
        }
    }
    co_await engine::WaitSeconds{0.1f};

    // A scene that does not want a car stops here, with its road and labels ready but no
    // background chosen.
    if (!_InitCar) co_return;
    RandomBackGround();
    // Has to precede DoUpgrade, which without a loading overlay calls DoAllowContact at once; the
    // other way round, contact would stay off.
    _AllowContact = false;
    DoUpgrade(_StartCar);
    // The chosen starting car counts for one load; later levels and retries begin with _Car1.
    if (_StartCar != 0) _StartCar = 0;
}

void GamePlayManager::DoLoadLevel() { startRoutine(LoadLevelSequence()); }

// Gates are served in the order they call this, so the queue follows the order in which they
// start.
void GamePlayManager::AddGateRequestUI(GateController* gate) { _QueueUIRequest.push_back(engine::Ref<GateController>(gate)); }

engine::TemplateRef GamePlayManager::GetItemObject(ObjectType type) const {
    switch (type) {
        case ObjectType::Fuel: return _ItemFuel;
        case ObjectType::HugeFuel: return _ItemHugeFuel;
        case ObjectType::Gear: return _ItemGear;
        case ObjectType::Block: return _ItemBlock;
        case ObjectType::HeadAmour: return _ItemHeadAmour;
        case ObjectType::Saw: return _ItemSaw;
        case ObjectType::GrenateLauncher: return _ItemGrenade;
        case ObjectType::FrontSaw: return _ItemFrontSaw;
        case ObjectType::CombatDrone: return _ItemDrone;
        // None and any unlisted kind give an empty reference, which callers have to check before
        // cloning.
        default: return {};
    }
}

engine::TemplateRef GamePlayManager::GetZombieObject(ZombieGroupType type) const {
    switch (type) {
        case ZombieGroupType::ZombieGroup: return _ZombieGroup;
        case ZombieGroupType::ZombieZone: return _ZombieZone;
        default: return {};
    }
}

engine::TemplateRef GamePlayManager::GetGateObject(GateType type) const {
    switch (type) {
        case GateType::Single: return _SingleGate;
        case GateType::Double: return _DoubleGate;
        case GateType::Final: return _FinalGate;
        default: return {};
    }
}

// Matches the exact spelling, case included, so data must say "HeadAmour" and "GrenateLauncher" as
// written here. An unknown name gives None.
ObjectType GamePlayManager::GetObjectTypeByName(const std::string& name) const {
    static const std::pair<const char*, ObjectType> table[] = {
        {"Fuel", ObjectType::Fuel},           {"HugeFuel", ObjectType::HugeFuel},
        {"Gear", ObjectType::Gear},           {"Block", ObjectType::Block},
        {"HeadAmour", ObjectType::HeadAmour}, {"Saw", ObjectType::Saw},
        {"GrenateLauncher", ObjectType::GrenateLauncher}, {"FrontSaw", ObjectType::FrontSaw},
        {"CombatDrone", ObjectType::CombatDrone}};
    for (auto& [text, type] : table)
        if (name == text) return type;
    return ObjectType::None;
}

ZombieGroupType GamePlayManager::GetZombieGroupByName(const std::string& name) const {
    if (name == "ZombieGroup") return ZombieGroupType::ZombieGroup;
    if (name == "ZombieZone") return ZombieGroupType::ZombieZone;
    return ZombieGroupType::None;
}

// ---------------- run progress ----------------

void GamePlayManager::SetInfo(float Hp, float Exp, int /*Level*/, float BonusHp) {
    // BonusHp comes on top of the starting hit points, and the sum is both the full length of the
    // bar and the MaxHp text.
    const float maxHp = Constant::_DefaultStartHP + BonusHp;
    if (UIFillBar* exp = _ImgFillExp.get()) {
        exp->SetFill(Exp / Constant::_DefaultLVUp);
        if (UIFillBar* hp = _ImgFillHp.get()) hp->SetFill(Hp / maxHp);
    }
    if (engine::TextLabel* text = _TxtHp.get()) {
        std::string& line = hpText_;  // kept, so a gate's update allocates nothing
        line.assign("CurrentHp: ");
        // Rounded up so that a car with 0.2 hit points left reads 1 and not 0 while it is still
        // alive.
        line += std::to_string(int(std::ceil(Hp)));
        line += "\nMaxHp: ";
        line += floatText(maxHp);
        text->setText(line);
    }
}

namespace {
void glideToward(UIFillBar* bar, const engine::Vec3& pos, float fixedDt) {
    if (!bar) return;
    engine::Node& n = bar->node();
    const engine::Vec3 p = n.position();
    // Covers a share of the remaining distance per step: with a fixed step of 0.02 s that is a
    // tenth, so a bar 10 units off is 9 off afterwards. The clamp stops it overshooting when a
    // step is longer than 0.2 s.
    n.setPosition(p + (pos - p) * engine::clamp01(fixedDt * 5.f));
}
}  // namespace

void GamePlayManager::UpdateHpPosition(engine::Vec3 pos) {
    glideToward(_ImgFillHp.get(), pos, host().time().fixedDeltaTime());
}

void GamePlayManager::UpdateExpPosition(engine::Vec3 pos) {
    glideToward(_ImgFillExp.get(), pos, host().time().fixedDeltaTime());
}

// Replaces the car with the one for level lv. Level 0 starts afresh with default hit points and no
// equipment; levels 1 and 2 take over place, equipment, hit points and frame cap from the old car.
// Above 2 there is no better car and nothing happens.
void GamePlayManager::DoUpgrade(int lv) {
    if (lv > 2) return;
    if (lv < 0) {
        engine::log::error("GamePlayManager: no car for car level " + std::to_string(lv));
        return;
    }
    const engine::TemplateRef& carTemplate = lv == 0 ? _Car1 : (lv == 1 ? _Car2 : _Car3);
    engine::SceneObject* proto = carTemplate.get();
    // Checked before the old car is touched, so a bad template cannot leave the player without
    // one.
    if (!proto || !proto->getComponent<CarBehavior>()) {
        engine::log::error("GamePlayManager: car template \"" + carTemplate.path() + "\" for car level " +
                           std::to_string(lv) + " is missing or has no CarBehavior; the car stays as it is");
        return;
    }

    engine::Vec3 position(0.f);
    engine::Quat rotation = engine::kIdentityRotation;
    EquipmentsInfo equipment;
    std::vector<CarBehavior::RunningEquipment> running;
    float hp = Constant::_DefaultStartHP;
    float frameCap = -1.f;
    bool firstPlacement = true;
    if (CarBehavior* old = _MainCar.get()) {
        // Everything the new car inherits is copied out before the old one is destroyed below.
        if (lv != 0) {
            position = old->node().position();
            rotation = old->node().rotation();
            equipment = old->_EquipmentsInfo;
            running = old->RunningEquipmentList();
            hp = old->_Hp;
            frameCap = old->_FrameCapOutsideWarning;
        }
        host().destroy(&old->object());
        firstPlacement = false;
    }

    engine::SceneObject* clone = host().clone(*proto, position, rotation);
    CarBehavior* car = clone->getComponent<CarBehavior>();
    _MainCar = engine::Ref<CarBehavior>(car);
    // equipment is a local variable, so this pointer is valid only until DoUpgrade returns.
    car->SetGuildance(_MovementGuildance.get(), _CameraGuildance.get(), &equipment, firstPlacement);
    // The bonus grows with the level: none for level 0, one _DefaultBonusHp for level 1, two for
    // level 2.
    car->SetHp(hp, float(lv) * Constant::_DefaultBonusHp);
    // Equipment runs on with the time it had left, and a warning zone's frame cap still ends.
    car->ResumeEquipment(running);
    car->_FrameCapOutsideWarning = frameCap;
    if (lv >= 1) car->ShowLevelUpFx();
    // A car swapped in mid-run drives on at once; a first car is released by StartRunning.
    if (!firstPlacement) car->_ForceStop = false;
    if (firstPlacement) {
        if (CameraManager* camera = CameraManager::_Instance.get()) camera->SnapToAnchors();
        // A new run's hit-point bar starts on its car: gliding there from where the last run
        // ended, it would be missing (or float down the road) until the car had moved.
        UIFillBar* hpBar = _ImgFillHp.get();
        if (hpBar && car->_ExpPoint) hpBar->node().setPosition(car->_ExpPoint->position());
        if (LoadingControler* overlay = _LoadingCanvas.get()) overlay->DoHide();
        else DoAllowContact();  // no overlay to fade: touch would otherwise never be allowed
    }
}

void GamePlayManager::ShowWarning() {
    if (UIWarning* warning = _UIWarning.get()) warning->SmoothShow();
}

void GamePlayManager::StartRunning() {
    if (CarBehavior* car = _MainCar.get()) car->_ForceStop = false;
}

void GamePlayManager::CallDrone(Callback deactivateCallBack, float ActivateTime) {
    // Without a car or a mount the drone starts from the world origin plus the offset.
    engine::Vec3 base(0.f);
    if (CarBehavior* car = _MainCar.get())
        if (engine::Node* mount = car->DronePosition()) base = mount->position();
    // A drone from an earlier call is used again and just activated with the new callback and
    // time.
    if (!_CurrentDrone) {
        engine::SceneObject* proto = _CombatDronePrefab.get();
        DroneController* drone = nullptr;
        if (proto) {
            // With a mount at (2, 3, 500) and the offset set in start(), the drone appears at
            // (-38, 13, 500).
            engine::SceneObject* clone = host().clone(*proto, base + _DroneInitPosition, engine::kIdentityRotation);
            drone = clone->getComponent<DroneController>();
            if (!drone) host().destroy(clone);
        }
        if (!drone) {
            engine::log::error("GamePlayManager: drone template \"" + _CombatDronePrefab.path() +
                               "\" is missing or has no DroneController; the drone is not coming");
            deactivateCallBack();  // so that the car does not hold a drone that never ends
            return;
        }
        _CurrentDrone = engine::Ref<DroneController>(drone);
    }
    _CurrentDrone->Activated(std::move(deactivateCallBack), ActivateTime);
}

void GamePlayManager::CreateCoin(engine::Vec3 position) {
    // Every throw pays, also while the effects are capped.
    if (Garage* garage = Garage::_Instance.get()) garage->AddCoin(position);
    // Counts 0 to 10 pass, so at most 11 coin effects are alive together.
    if (_CoinFxCount > 10) return;
    engine::SceneObject* proto = _CoinFx.get();
    if (!proto) return;
    engine::SceneObject* coin = host().clone(*proto, position, engine::kIdentityRotation);
    ++_CoinFxCount;
    host().destroy(coin, 0.9f);
    // Same delay as the destroy above, so the count falls as the effect goes. Each increment needs
    // exactly one DeleteCoin, or the cap would drift.
    schedule("DeleteCoin", 0.9f);
}

void GamePlayManager::DeleteCoin() { --_CoinFxCount; }

void GamePlayManager::RandomBackGround() {
    // Switched off before the draw, which may pick the same background again and switch it back
    // on. An empty list or slot leaves none showing.
    if (engine::SceneObject* current = _CurrentBackGround.get()) current->setActive(false);
    const int n = int(_ListBackGround.size());
    if (n == 0) return;
    // Level 1 always shows the second background; a scene with only one shows that one.
    int index = _CurrentLevel == 1 ? std::min(1, n - 1) : engine::random::range(0, n);
    engine::SceneObject* background = _ListBackGround[size_t(index)].get();
    if (!background) return;
    background->setActive(true);
    _CurrentBackGround = engine::Ref<engine::SceneObject>(background);
}

void GamePlayManager::DoAllowContact() { _AllowContact = true; }

void GamePlayManager::ClearLevel() {
    // The coins of the level left (won, lost or restarted) are kept; the next one counts anew.
    if (Garage* garage = Garage::_Instance.get()) garage->BeginRun();
    if (CarBehavior* car = _MainCar.get()) host().destroy(&car->object());
    engine::Node& root = node();
    // Walking the index upwards relies on destroy leaving the children in place during the loop;
    // if they were removed at once, every second one would be skipped.
    for (int i = 0; i < root.childCount(); ++i) host().destroy(&root.child(i)->object());
    if (CameraManager* camera = CameraManager::_Instance.get()) camera->ResetPosition();
}

void GamePlayManager::NextLevel() {
    ClearLevel();
    // With 5 levels, finishing the fifth moves _CurrentLevel to 6 and then back to 1 below, while
    // _ShowLevel goes on to 6. StartLevel turns a saved 6 into 1 as well, so a restart continues
    // at the same place.
    ++_CurrentLevel;
    // The counter only grows; at the top of its range it stays there instead of turning negative.
    if (_ShowLevel < std::numeric_limits<int>::max()) ++_ShowLevel;
    if (Overlord* overlord = Overlord::_Instance.get()) overlord->SaveShowLevel(_ShowLevel);
    else Overlord::WriteShowLevel(host().store(), _ShowLevel);
    // An empty catalogue has size 0, so _CurrentLevel returns to 1 every time.
    if (_CurrentLevel > int(_LevelData.levelInfo.size())) _CurrentLevel = 1;
    // The delay lets the destroyed car and blocks go first. If DoUpgrade still found the old car
    // in _MainCar, it would not count as a first placement and the camera snap and overlay fade
    // would be skipped.
    schedule("DoLoadLevel", 0.1f);
}

void GamePlayManager::TryAgain() {
    // Neither counter changes and nothing is saved, so the scheduled load builds the same level
    // again.
    ClearLevel();
    schedule("DoLoadLevel", 0.1f);
}

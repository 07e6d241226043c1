/*
 * Plays one level once, headless and with a bot, and measures how it went. playLevel saves the
 * level number, starts the game on the play scene and calls RunWatcher::onFrame after each frame
 * until that returns false. The watcher first waits for the car to be released, then notes the
 * route's gates and the starting hit points, and from there compares each frame with the one
 * before to tell what cost the car its hit points. Everything is written into the one RunResult
 * they share, and failures to start and exceptions end up there too.
 */
#include "apps/author/validate_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <set>

#include "apps/gatecrash/game_app.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/storage/store.h"
#include "game/foundation/constant.h"
#include "game/gates/FinalGateController.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;

// A new hit-point sample once the car has driven this far, or at once when the hit points change.
constexpr float kSampleDistance = 5.f;
// Thrown zombies stay 3.25 s before they go, so looking every few frames misses none.
constexpr int kZombieScanFrames = 15;
// Frames the route may take to appear before the run is given up.
constexpr int kStartFrames = 70 * 30;

// The types whose names go into the result's equipment list, once each however many are taken.
bool isEquipment(ObjectType t) {
    return t == ObjectType::HeadAmour || t == ObjectType::Saw || t == ObjectType::GrenateLauncher ||
           t == ObjectType::FrontSaw || t == ObjectType::CombatDrone;
}

// A gate of the route and whether the car has taken its item yet.
struct WatchedGate {
    engine::Ref<GateController> gate;
    // Type and value are copied when the car is released, so the later tally does not depend on
    // what the gate does to them when it is taken.
    ObjectType type = ObjectType::None;
    float value = 0;
    bool taken = false;
};

// The car has taken a gate once its item is gone: the holder switched off, or for a block the
// whole block (the holder's first child's first child).
bool itemGone(GateController& gate) {
    // A gate without an item holder never counts as taken.
    if (!gate._ItemGroup) return false;
    if (!gate._ItemGroup->object().activeSelf()) return true;
    // Only a block needs the deeper look, as its holder may stay on after the block itself is
    // switched off. A missing child on the way down means not taken.
    if (gate.objectType() != ObjectType::Block) return false;
    engine::Node* item = gate._ItemGroup->child(0);
    engine::Node* whole = item ? item->child(0) : nullptr;
    return whole && !whole->object().activeSelf();
}

// Packs index and generation into one number that can serve as a key: index 2 with generation 5
// gives 2 * 2^32 + 5. The index must be widened before the shift, since shifting a 32-bit value by
// 32 is undefined.
uint64_t key(engine::Handle h) { return (uint64_t(h.index) << 32) | h.generation; }

class RunWatcher {
public:
    // Keeps references only, so the host and the result must outlive the watcher.
    RunWatcher(engine::Host& host, RunResult& out) : host_(host), out_(out) {}

    // Called after every frame; false once the run is over.
    bool onFrame(double timeLimit) {
        // Manager and car are looked up anew each frame, because either may be missing before the
        // route appears or vanish later.
        GamePlayManager* gm = GamePlayManager::_Instance.get();
        CarBehavior* car = gm ? gm->MainCar() : nullptr;
        ++frames_;
        // Until the release only the frame count can end the run: kStartFrames is 2100, so the run
        // is given up on frame 2101. That end reads "no car" even if a car exists but was never
        // let go.
        if (!released_) {
            if (car && gm->AllowContact() && !car->_ForceStop) start(*car);
            else if (frames_ > kStartFrames) return finish("no car", car);
            return true;
        }
        if (!car) return finish("no car", nullptr);
        const double t = host_.time().time() - releaseTime_;
        // Comes before the checks that end the run, so that damage from the last frame is still
        // counted and assigned.
        watchGatesAndHp(*car);
        out_.carLevel = std::max(out_.carLevel, car->_CurrentLevel);
        if (frames_ % kZombieScanFrames == 0) scanZombies();
        // The win is tested before death and time, so a car that reaches the final gate in the
        // frame it runs out of hit points, or of time, counts as finished.
        for (auto& fg : finalGates_)
            if (fg && fg->isScheduled("ShowWin")) {
                out_.finished = true;
                return finish("final gate", car);
            }
        if (car->_OnDead) return finish("no hit points", car);
        if (t >= timeLimit) return finish("time limit", car);
        return true;
    }

private:
    void start(CarBehavior& car) {
        released_ = true;
        releaseTime_ = host_.time().time();
        for (GateController* g : host_.findAll<GateController>())
            if (g->objectType() != ObjectType::None)
                gates_.push_back({engine::Ref<GateController>(g), g->objectType(), g->Value(), false});
        for (FinalGateController* fg : host_.findAll<FinalGateController>())
            finalGates_.push_back(engine::Ref<FinalGateController>(fg));
        // The baseline for the first comparison: without it the first frame would measure against
        // 0 and miss a drop.
        prevHp_ = car._Hp;
        out_.lowestHp = car._Hp;
        sample(car, true);
        scanZombies();
    }

    void watchGatesAndHp(CarBehavior& car) {
        float blockDamage = 0, tankDamage = 0;
        for (WatchedGate& w : gates_) {
            // `taken` makes a gate count once, although its item stays gone in all later frames. A
            // gate that no longer exists is passed over.
            if (w.taken || !w.gate || !itemGone(*w.gate)) continue;
            w.taken = true;
            out_.gates[Korvath::Vehicle::Utils::ToString(w.type)]++;
            const float damage = w.value != 0 ? std::fabs(w.value) : Constant::_DefaultObstacle;
            if (w.type == ObjectType::Block) blockDamage += damage;
            if (w.type == ObjectType::HugeFuel) tankDamage += damage;
            const std::string name = Korvath::Vehicle::Utils::ToString(w.type);
            if (isEquipment(w.type) && std::find(out_.equipment.begin(), out_.equipment.end(), name) == out_.equipment.end())
                out_.equipment.push_back(name);
        }
        // A drop in hit points is the gates' damage first (it cannot exceed what was left), the
        // zombies' for the rest.
        const float hp = car._Hp;
        // Going from 100 to 60 in a frame that took a block worth 30 books 30 to blocks and 10 to
        // zombies. With only 20 left, the same block is booked as 20. A gain in hit points gives a
        // drop of 0.
        float drop = std::max(0.f, prevHp_ - hp);
        const float blocks = std::min(blockDamage, drop);
        drop -= blocks;
        const float tanks = std::min(tankDamage, drop);
        drop -= tanks;
        out_.damageBlocks += blocks;
        out_.damageTanks += tanks;
        out_.damageZombies += drop;
        const float maxHp = Constant::_DefaultStartHP + car._BonusHp;
        notePass(blocks, "block", maxHp);
        notePass(tanks, "tank", maxHp);
        if (drop > 0) {
            // A crowd hurts the car over many frames, so its damage is summed per group and the
            // running total is judged: three hits of 5 make a pass of 15. Blocks and tanks are
            // judged by what they took in a single frame.
            float& crowd = crowdDamage_[nearestCrowd(car)];
            crowd += drop;
            notePass(crowd, "crowd", maxHp);
        }
        out_.lowestHp = std::min(out_.lowestHp, hp);
        // Must come before prevHp_ is overwritten, or a change would never be noticed.
        sample(car, hp != prevHp_);
        prevHp_ = hp;
    }

    // Keeps the largest pass so far; an equal one later does not replace it. The share is taken of
    // the full hit points at that time, so 30 of 120 gives 0.25, and the floor of 1 prevents a
    // division by zero.
    void notePass(float damage, const char* source, float maxHp) {
        if (damage <= out_.worstPass) return;
        out_.worstPass = damage;
        out_.worstPassShare = damage / std::max(maxHp, 1.f);
        out_.worstPassSource = source;
    }

    // The group of the zombie nearest the car: the one that just hit it.
    uint64_t nearestCrowd(CarBehavior& car) {
        // Compares squared distances on the ground, ignoring height; the order is the same without
        // the root. Zombies without a group are skipped, and if none has one the damage is
        // gathered under 0.
        const engine::Vec3 at = car.node().position();
        float best = std::numeric_limits<float>::max();
        uint64_t group = 0;
        for (ZombieController* z : host_.findAll<ZombieController>()) {
            const engine::Vec3 p = z->node().position();
            const float d = (p.x - at.x) * (p.x - at.x) + (p.z - at.z) * (p.z - at.z);
            ZombieGroupController* g = z->_MainGroup.get();
            if (d < best && g) best = d, group = key(g->handle());
        }
        return group;
    }

    // After a sample at z 100 the next comes at z 105 or beyond, or sooner if the hit points
    // change. An empty list takes a sample at once.
    void sample(CarBehavior& car, bool hpChanged) {
        const float z = car.node().position().z;
        if (!hpChanged && !out_.hpByDistance.empty() && z - out_.hpByDistance.back().first < kSampleDistance) return;
        out_.hpByDistance.emplace_back(z, car._Hp);
    }

    // The sets hold each zombie once however many scans see it, and a thrown one is also in the
    // seen set, so thrown never exceeds met.
    void scanZombies() {
        for (ZombieController* z : host_.findAll<ZombieController>()) {
            const uint64_t k = key(z->handle());
            seen_.insert(k);
            if (z->OnDead()) thrown_.insert(k);
        }
    }

    // Always returns false, so onFrame can pass it straight on as "the run is over". Without a car
    // the position and final hit points are left as they were. The last sample skips the distance
    // test, so the curve ends where the run did.
    bool finish(const char* end, CarBehavior* car) {
        out_.end = end;
        if (released_) out_.endTime = host_.time().time() - releaseTime_;
        if (car) {
            out_.endZ = car->node().position().z;
            out_.finalHp = car->_Hp;
            out_.lowestHp = std::min(out_.lowestHp, car->_Hp);
            out_.hpByDistance.emplace_back(out_.endZ, car->_Hp);
        }
        out_.zombiesMet = int(seen_.size());
        out_.zombiesThrown = int(thrown_.size());
        return false;
    }

    engine::Host& host_;
    RunResult& out_;
    int frames_ = 0;
    bool released_ = false;
    double releaseTime_ = 0;
    float prevHp_ = 0;
    std::vector<WatchedGate> gates_;
    std::vector<engine::Ref<FinalGateController>> finalGates_;
    std::set<uint64_t> seen_, thrown_;
    std::map<uint64_t, float> crowdDamage_;  // by group: what its pass has taken so far
};

}  // namespace

RunResult playLevel(const RunSetup& setup) {
    RunResult result;
    result.level = setup.level;
    result.seed = setup.seed;
    // Lives outside the try block, so it also collects errors logged while the app starts and
    // shuts down, and can still be read after an exception.
    engine::LogCapture capture;
    try {
        // The play scene turns the saved counter into the level, as it does for a player.
        engine::Store(setup.dataDir).setInt("ShowLevel", setup.level);
        AppOptions options;
        options.headless = true;
        options.autoplay = true;
        options.bot = setup.bot;
        options.seed = setup.seed;
        options.dataDir = setup.dataDir;
        options.contentDir = setup.contentDir;
        options.startScene = "2.GamePlayScene";
        GameApp app(options);
        std::string error;
        if (!app.init(error)) {
            result.end = "no car";
            result.errors.push_back(error);
        } else {
            RunWatcher watcher(app.host(), result);
            // The watcher looks only at frames that really ran; when the app stops by itself, the
            // loop ends without calling it.
            while (app.runOneFrame(app.headlessFrameTime(), nullptr) && watcher.onFrame(setup.timeLimit)) {
            }
        }
    } catch (const std::exception& e) {
        // Whatever the watcher had measured before the exception stays in the result.
        result.end = "no car";
        result.errors.push_back(std::string("the run stopped: ") + e.what());
    }
    // A run keeps at most 20 errors, counting those added above, so one that logs the same error
    // every frame does not swell the report.
    for (const std::string& line : capture.errors())
        if (result.errors.size() < 20) result.errors.push_back(line);
    return result;
}

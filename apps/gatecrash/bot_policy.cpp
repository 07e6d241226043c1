#include "apps/gatecrash/bot_policy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/host/host.h"
#include "game/foundation/constant.h"
#include "game/gates/GateController.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;

// The car touches a gate while their centres are closer than half the gate's volume (6.5 wide)
// plus half the car's (4 wide). A helpful gate counts when the car is well inside that, a
// harmful one as soon as the car might graze it while still sliding.
constexpr float kTouch = 3.25f + 2.f;
constexpr float kSureTouch = kTouch - 1.f;
constexpr float kMayTouch = kTouch + 0.75f;
// Gates closer than this along z are one row.
constexpr float kRowDepth = 4.f;
// The car's front meets a gate this far before its centre reaches the gate.
constexpr float kFrontToCentre = 3.4f + 0.75f;
// Seconds the car needs before a change of steering shows (the rate eases in).
constexpr float kSteerLag = 0.15f;
// Lanes the bot considers: the guide's range in half-unit steps.
constexpr float kRoadHalfWidth = 10.f;
constexpr float kLaneStep = 0.5f;
constexpr int kLanes = int(2 * kRoadHalfWidth / kLaneStep) + 1;
// Equipment runs this long; crowds within that much driving count toward its worth.
constexpr float kEquipmentSeconds = 10.f;

bool isEquipment(ObjectType t) {
    return t == ObjectType::HeadAmour || t == ObjectType::Saw || t == ObjectType::GrenateLauncher ||
           t == ObjectType::FrontSaw || t == ObjectType::CombatDrone;
}
float laneX(int i) { return -kRoadHalfWidth + float(i) * kLaneStep; }

// How much of a zombie's damage a lane takes: all of it within a car's half width and a step,
// nothing once the zombie could not close the gap while the car drives past.
float exposure(float dx) { return std::clamp(1.f - (std::fabs(dx) - 2.5f) / 5.f, 0.f, 1.f); }

float protection(const BotView::Car& car) {
    if (car.frontSaw) return 0.1f;
    float share = 1.f;
    if (car.headAmour) share *= 0.5f;
    if (car.saw) share *= 0.7f;
    return share;
}

// Zombies of the crowds standing within `distance` ahead of the car, weighted by damage.
float crowdDamageAhead(const BotView& view, float distance) {
    float sum = 0.f;
    for (const auto& crowd : view.crowds)
        for (float z : crowd.zombieZ)
            if (z > view.car.z && z < view.car.z + distance) sum += crowd.dmg;
    return sum;
}

// One row of the route ahead: where the car meets it and what each lane gives or costs there.
struct Row {
    float z = 0.f;
    // Where the car leaves the row: a crowd holds the lane over its depth.
    float zEnd = 0.f;
    float score[kLanes] = {};
};

void scoreGateRow(const BotView& view, const std::vector<const BotView::Gate*>& gates, Row& row) {
    for (int i = 0; i < kLanes; ++i) {
        const float x = laneX(i);
        bool counted = false;
        float worst = 0.f;
        for (const auto* g : gates) {
            const float d = std::fabs(g->x - x);
            const float w = gateWorth(view, *g);
            const bool counts = w < 0.f ? d < kMayTouch : d < kSureTouch;
            if (!counts) continue;
            worst = counted ? std::min(worst, w) : w;
            counted = true;
        }
        row.score[i] = counted ? worst : 0.f;
    }
}

void scoreCrowdRow(const BotView& view, const BotView::Crowd& crowd, Row& row) {
    const float share = protection(view.car);
    for (int i = 0; i < kLanes; ++i) {
        const float x = laneX(i);
        float cost = 0.f;
        for (float zx : crowd.zombieX) cost += crowd.dmg * exposure(zx - x);
        row.score[i] = -cost * share;
    }
}

// Lists the planner refills every frame; they keep their storage, so a steady frame allocates
// nothing.
struct PlanScratch {
    std::vector<const BotView::Gate*> gates, row;
    std::vector<Row> rows;
    std::vector<std::array<float, kLanes>> best;
    // Room for more than a route holds, made with the program rather than in the first frame.
    PlanScratch() {
        gates.reserve(256);
        row.reserve(256);
        rows.reserve(256);
        best.reserve(256);
    }
} g_scratch;

PlanScratch& scratch() { return g_scratch; }

// The rows ahead, nearest first, into `rows`.
void rowsAhead(const BotView& view, std::vector<Row>& rows) {
    std::vector<const BotView::Gate*>& gates = scratch().gates;
    gates.clear();
    for (const auto& g : view.gates)
        if (g.z + kFrontToCentre > view.car.z && g.z < view.car.z + kLookAhead) gates.push_back(&g);
    std::sort(gates.begin(), gates.end(), [](auto* a, auto* b) { return a->z < b->z; });

    rows.clear();
    std::vector<const BotView::Gate*>& row = scratch().row;
    for (size_t i = 0; i < gates.size();) {
        size_t j = i;
        row.clear();
        while (j < gates.size() && gates[j]->z - gates[i]->z < kRowDepth) row.push_back(gates[j++]);
        Row r;
        r.z = r.zEnd = std::max(view.car.z, gates[i]->z - kFrontToCentre);
        scoreGateRow(view, row, r);
        rows.push_back(r);
        i = j;
    }
    for (const auto& crowd : view.crowds) {
        float nearest = std::numeric_limits<float>::max(), farthest = view.car.z;
        for (float z : crowd.zombieZ)
            if (z > view.car.z) nearest = std::min(nearest, z), farthest = std::max(farthest, z);
        if (nearest > view.car.z + kLookAhead) continue;
        Row r;
        // A crowd the car is already in is a row where the car is now.
        r.z = std::max(view.car.z, nearest - 3.4f);
        r.zEnd = std::max(r.z, farthest - 3.4f);
        scoreCrowdRow(view, crowd, r);
        rows.push_back(r);
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.z < b.z; });
}

// How far sideways the car can move while it drives dz forward.
// The gates, groups and zones of the route, looked up once per car rather than every frame (a
// route's gates and crowds are all there when the car is placed). Dead entries are skipped.
struct RouteLists {
    const engine::Host* host = nullptr;
    engine::Handle car;
    int frames = 0;
    std::vector<engine::Ref<GateController>> gates;
    std::vector<engine::Ref<ZombieGroupController>> groups;
    RouteLists() {
        gates.reserve(1024);
        groups.reserve(256);
    }
};

RouteLists g_routeLists;

RouteLists& routeLists(engine::Host& host, const CarBehavior& car) {
    // Looked up again now and then all the same, in case a route gains a crowd later.
    constexpr int kRefreshFrames = 140;
    RouteLists& lists = g_routeLists;
    if (lists.host != &host || !(lists.car == car.handle()) || ++lists.frames > kRefreshFrames) {
        lists.host = &host;
        lists.car = car.handle();
        lists.frames = 0;
        lists.gates.clear();
        lists.groups.clear();
        // As findAll would list them, straight into the kept storage.
        host.forEachActiveObject([&](engine::SceneObject& o) {
            for (auto& c : o.components()) {
                if (c->destroyed()) continue;
                if (c->type().isA(GateController::staticType()))
                    lists.gates.emplace_back(static_cast<GateController*>(c.get()));
                if (c->type().isA(ZombieGroupController::staticType()))
                    lists.groups.emplace_back(static_cast<ZombieGroupController*>(c.get()));
            }
        });
    }
    return lists;
}

float sideReach(const BotView::Car& car, float dz) {
    const float seconds = std::max(0.f, dz / std::max(car.forwardSpeed, 1.f) - kSteerLag);
    return car.sideSpeed * seconds + kLaneStep;
}

}  // namespace

bool parseBotKind(const std::string& name, BotKind& out) {
    if (name == "skilled") out = BotKind::Skilled;
    else if (name == "casual") out = BotKind::Casual;
    else if (name == "idle") out = BotKind::Idle;
    else return false;
    return true;
}

const char* botKindName(BotKind kind) {
    switch (kind) {
        case BotKind::Casual: return "casual";
        case BotKind::Idle: return "idle";
        default: return "skilled";
    }
}

float gateWorth(const BotView& view, const BotView::Gate& gate) {
    const auto& car = view.car;
    const float lowness = 1.f - std::clamp(car.hp / std::max(car.maxHp, 1.f), 0.f, 1.f);
    switch (gate.type) {
        case ObjectType::Fuel: {
            const float fuel = gate.value != 0.f ? gate.value : Constant::_DefaultFuelvalue;
            const float restored = std::min(car.maxHp, car.hp + fuel + car.bonus) - car.hp;
            return std::max(0.f, restored) * (1.f + 2.f * lowness);
        }
        case ObjectType::Gear: {
            const float gain = gate.value != 0.f ? gate.value : Constant::_DefaultGear;
            const bool fills = car.exp + gain >= Constant::_DefaultLVUp;
            return 0.5f * gain + (fills ? Constant::_DefaultBonusHp : 0.f);
        }
        case ObjectType::Block:
        case ObjectType::HugeFuel: {
            const float damage = gate.value != 0.f ? std::fabs(gate.value) : Constant::_DefaultObstacle;
            if (damage >= car.hp) return -10000.f;
            return -damage * (1.f + lowness);
        }
        default:
            break;
    }
    if (!isEquipment(gate.type)) return 0.f;
    const float ahead = crowdDamageAhead(view, kEquipmentSeconds * car.forwardSpeed);
    return 5.f + std::min(60.f, 0.6f * ahead);
}

float chooseSteeringTarget(const BotView& view) {
    std::vector<Row>& rows = scratch().rows;
    rowsAhead(view, rows);
    // Nothing ahead: back to the middle of the road.
    if (rows.empty()) return 0.f;

    // Best total from each lane of a row to the end, filled from the farthest row back.
    const size_t n = rows.size();
    std::vector<std::array<float, kLanes>>& best = scratch().best;
    best.assign(n, {});
    for (size_t r = n; r-- > 0;) {
        for (int i = 0; i < kLanes; ++i) {
            float future = 0.f;
            if (r + 1 < n) {
                const float reach = sideReach(view.car, rows[r + 1].z - rows[r].zEnd);
                future = -std::numeric_limits<float>::max();
                for (int j = 0; j < kLanes; ++j)
                    if (std::fabs(laneX(j) - laneX(i)) <= reach) future = std::max(future, best[r + 1][j]);
            }
            best[r][i] = rows[r].score[i] + future;
        }
    }
    const float reach = sideReach(view.car, rows[0].z - view.car.z);
    int choice = -1;
    float choiceScore = -std::numeric_limits<float>::max();
    for (int i = 0; i < kLanes; ++i) {
        const float move = std::fabs(laneX(i) - view.car.x);
        if (move > reach) continue;
        // A tiny cost per unit moved keeps the car steady between equal lanes.
        const float s = best[0][i] - 0.01f * move;
        if (s > choiceScore) choiceScore = s, choice = i;
    }
    if (choice < 0) return std::clamp(view.car.x, -kRoadHalfWidth, kRoadHalfWidth);
    return laneX(choice);
}

namespace {
// Made with the program, with room for the crowds of a route, so that no frame of play grows them.
struct SpareCrowds {
    std::vector<BotView::Crowd> crowds;
    SpareCrowds() {
        crowds.resize(64);
        for (auto& c : crowds) {
            c.zombieX.reserve(256);
            c.zombieZ.reserve(256);
        }
        crowds.reserve(128);
    }
} g_spareCrowds;

std::vector<BotView::Crowd>& spareCrowds() { return g_spareCrowds.crowds; }
}  // namespace

BotView observeRoad(engine::Host& host, const CarBehavior& car) {
    BotView view;
    observeRoad(host, car, view);
    return view;
}

void observeRoad(engine::Host& host, const CarBehavior& car, BotView& view) {
    // Crowds not needed this frame wait here with their lists' storage for a later frame.
    std::vector<BotView::Crowd>& spare = spareCrowds();
    while (!view.crowds.empty()) {
        spare.push_back(std::move(view.crowds.back()));
        view.crowds.pop_back();
    }
    view.gates.clear();
    view.car = BotView::Car{};
    const engine::Vec3 at = car.node().position();
    view.car.x = at.x;
    view.car.z = at.z;
    view.car.hp = car._Hp;
    view.car.bonus = car._BonusHp;
    view.car.maxHp = Constant::_DefaultStartHP + car._BonusHp;
    view.car.exp = car._Exp;
    view.car.forwardSpeed = car._MoveSpeed;
    view.car.sideSpeed = car._TurnSpeed;
    const EquipmentsInfo& e = car.EquipInfo();
    view.car.headAmour = e._HeadAmour;
    view.car.frontSaw = e._HeadFrontSaw;
    view.car.saw = e._Saw;

    RouteLists& lists = routeLists(host, car);
    for (const auto& ref : lists.gates) {
        GateController* gate = ref.get();
        if (!gate) continue;
        const ObjectType type = gate->objectType();
        if (type == ObjectType::None || !gate->_ItemGroup) continue;
        if (!gate->_ItemGroup->object().activeInHierarchy()) continue;
        // A broken block keeps its holder; its whole block is the first child's first child.
        if (type == ObjectType::Block) {
            engine::Node* item = gate->_ItemGroup->child(0);
            engine::Node* whole = item ? item->child(0) : nullptr;
            if (whole && !whole->object().activeSelf()) continue;
        }
        const engine::Vec3 p = gate->node().position();
        if (p.z + kFrontToCentre < at.z || p.z > at.z + kLookAhead + kEquipmentSeconds * car._MoveSpeed) continue;
        view.gates.push_back({p.x, p.z, type, gate->Value(), gate->_CurrentInfo.get() != nullptr});
    }
    for (const auto& ref : lists.groups) {
        ZombieGroupController* group = ref.get();
        if (!group || group->CompleteZone()) continue;
        BotView::Crowd crowd;
        if (!spare.empty()) {
            crowd = std::move(spare.back());
            spare.pop_back();
            crowd.zombieX.clear();
            crowd.zombieZ.clear();
        }
        crowd.dmg = group->ZombieDmg() > 0.f ? group->ZombieDmg() : Constant::_DefaultZombieDmg;
        bool any = false;
        crowd.zombieX.reserve(group->ListZombieController().size());
        crowd.zombieZ.reserve(group->ListZombieController().size());
        for (const auto& ref : group->ListZombieController()) {
            ZombieController* z = ref.get();
            if (!z || z->OnDead()) continue;
            const engine::Vec3 p = z->node().position();
            crowd.zombieX.push_back(p.x);
            crowd.zombieZ.push_back(p.z);
            crowd.dmg = z->Dmg();
            any = true;
        }
        // A zone that has not risen yet stands where its saved positions say.
        if (!any && dynamic_cast<ZombieZoneController*>(group)) {
            const engine::Vec3 base = group->node().position();
            for (const engine::Vec3& offset : group->_ZombiePosition) {
                crowd.zombieX.push_back(base.x + offset.x);
                crowd.zombieZ.push_back(base.z + offset.z);
            }
        }
        if (!crowd.zombieX.empty()) view.crowds.push_back(std::move(crowd));
        else spare.push_back(std::move(crowd));
    }
}

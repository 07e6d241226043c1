#include "game/zombies/CrowdDanger.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/host/host.h"
#include "engine/media/ui.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"

namespace {
// Below 40 % of the car's hit points a crowd is a nuisance, from there it hurts, from 100 % on
// it wrecks the car.
struct Tier {
    float share, scale;
    engine::Colour colour;
};
constexpr Tier kTiers[] = {{1.f, 1.6f, {1.f, 0.2f, 0.18f, 1.f}},
                           {0.4f, 1.25f, {1.f, 0.55f, 0.15f, 1.f}},
                           {0.f, 0.9f, {1.f, 0.85f, 0.3f, 1.f}}};
const Tier& tierFor(float cost, float hp) {
    const float share = hp > 0.f ? cost / hp : 1.f;
    for (const Tier& t : kTiers)
        if (share >= t.share) return t;
    return kTiers[2];
}
}  // namespace

void CrowdDanger::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Markers);
    SERIALIZED(_ShowWithin);
    SERIALIZED(_Height);
    SERIALIZED(_ScanInterval);
}

float CrowdDanger::CostFor(const ZombieGroupController& group, const CarBehavior& car) {
    const EquipmentsInfo& e = car.EquipInfo();
    if (e._HeadFrontSaw) return 0.f;
    float cost = 0.f;
    for (const auto& ref : group.ListZombieController())
        if (const ZombieController* z = ref.get(); z && !z->_OnDead) cost += z->Dmg();
    if (group.ListZombieController().empty()) {
        // Not cloned yet (a group waiting for its start trigger): what it will clone.
        const size_t count = group._ZombiePosition.empty() ? size_t(std::max(group._Amount, 0)) : group._ZombiePosition.size();
        cost = float(count) * (group.ZombieDmg() > 0.f ? group.ZombieDmg() : 1.f);
    }
    // As GetCollider charges a front hit: armour, or side saws that are running, halve it.
    const bool sawsRunning = e._Saw && ((car._EquipmentLv2Left && car._EquipmentLv2Left->OnApply()) ||
                                        (car._EquipmentLv2Right && car._EquipmentLv2Right->OnApply()));
    if (e._HeadAmour || sawsRunning) cost *= 0.5f;
    return cost;
}

void CrowdDanger::start() {
    // The scans' lists, with their room made now rather than at the first crowd in play.
    groups_.reserve(_Markers.size());
    costs_.reserve(_Markers.size());
    ahead_.reserve(64);
    baseScales_.clear();
    for (auto& m : _Markers) {
        baseScales_.push_back(m ? m->node().localScale() : engine::Vec3(1.f));
        if (m) m->setAlpha(0.f);
    }
}

void CrowdDanger::Scan(CarBehavior* car) {
    groups_.clear();
    costs_.clear();
    if (!car || car->RunOver()) return;
    const float carZ = car->node().position().z;
    ahead_.clear();
    // Captures small enough for the walk's function to hold without a heap block.
    host().forEachActiveObject([this, carZ](engine::SceneObject& o) {
        if (!o.compareTag("ZombieGroup")) return;
        auto* g = o.getComponent<ZombieGroupController>();
        if (!g || g->CompleteZone() || g->CommandAttack()) return;
        engine::Node* at = g->Group() ? g->Group() : &g->node();
        const float d = at->position().z - carZ;
        if (d > 0.f && d < _ShowWithin) ahead_.push_back({d, g});
    });
    std::vector<Ahead>& ahead = ahead_;
    std::sort(ahead.begin(), ahead.end(), [](const Ahead& a, const Ahead& b) { return a.distance < b.distance; });
    for (const Ahead& a : ahead) {
        if (groups_.size() >= _Markers.size()) break;
        const float cost = CostFor(*a.group, *car);
        if (cost <= 0.f) continue;  // nothing to fear (the front saw, or nobody left standing)
        groups_.emplace_back(a.group);
        costs_.push_back(cost);
    }
}

void CrowdDanger::Place(size_t i, ZombieGroupController* group, float cost, float hp) {
    engine::Group* marker = _Markers[i].get();
    if (!marker) return;
    if (!group) {
        marker->setAlpha(0.f);
        return;
    }
    engine::Node* at = group->Group() ? group->Group() : &group->node();
    marker->node().setPosition(at->position() + engine::Vec3(0.f, _Height, 0.f));
    const Tier& tier = tierFor(cost, hp);
    marker->node().setLocalScale(baseScales_[i] * tier.scale);
    marker->setAlpha(1.f);
    if (engine::Node* n = marker->node().find("Skull"))
        if (auto* img = n->object().getComponent<engine::Image>()) img->setColour(tier.colour);
    if (engine::Node* n = marker->node().find("Text"))
        if (auto* text = n->object().getComponent<engine::TextLabel>()) {
            text->setText("-" + std::to_string(std::max(1L, std::lround(cost))));
            text->setColour(tier.colour);
        }
}

void CrowdDanger::update() {
    if (baseScales_.size() != _Markers.size()) start();
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    sinceScan_ += host().time().deltaTime();
    if (sinceScan_ >= _ScanInterval) {
        sinceScan_ = 0.f;
        Scan(car);
    }
    const float hp = car ? car->Hp() : 0.f;
    for (size_t i = 0; i < _Markers.size(); ++i) {
        ZombieGroupController* g = i < groups_.size() ? groups_[i].get() : nullptr;
        if (g && (g->CommandAttack() || g->CompleteZone())) g = nullptr;  // the car is in it now
        Place(i, g, i < costs_.size() ? costs_[i] : 0.f, hp);
    }
}

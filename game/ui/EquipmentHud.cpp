/*
 * Each frame the HUD asks the car what equipment is running, turns the seconds left into ring
 * fills, then shows and restacks the icons that still have time. start() records every icon's
 * laid-out offset and ring colour and hides the icons, so update() can move and recolour them
 * without losing the authored values. With no car, or once the car reports RunOver, the icons are
 * hidden and the fills stay 0.
 */
#include "game/ui/EquipmentHud.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/media/ui.h"
#include "game/foundation/constant.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/weapons/DroneController.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;
// A type's position here is its index into _Icons, so both lists must keep the same order.
constexpr ObjectType kOrder[] = {ObjectType::HeadAmour, ObjectType::FrontSaw, ObjectType::Saw,
                                 ObjectType::GrenateLauncher, ObjectType::CombatDrone};
const engine::Colour kRed{0.9f, 0.22f, 0.2f, 1.f};
}  // namespace

void EquipmentHud::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Icons);
    SERIALIZED(_Step);
    SERIALIZED(_WarnTime);
}

void EquipmentHud::start() {
    rings_.assign(_Icons.size(), 0.f);
    homes_.clear();
    colours_.clear();
    for (auto& icon : _Icons) {
        auto* rect = icon ? icon->object().getComponent<engine::UiRect>() : nullptr;
        homes_.push_back(rect ? rect->offsetMin() : engine::Vec2(0.f));
        engine::Node* ringNode = icon ? icon->node().find("Ring") : nullptr;
        auto* ring = ringNode ? ringNode->object().getComponent<engine::Image>() : nullptr;
        colours_.push_back(ring ? ring->colour() : engine::Colour{});
        if (icon) icon->setAlpha(0.f);
    }
}

void EquipmentHud::update() {
    // The arrays below are indexed by icon, so they must match the length of _Icons first.
    if (rings_.size() != _Icons.size()) start();
    std::fill(rings_.begin(), rings_.end(), 0.f);
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    std::vector<float>& left = left_;
    std::vector<float>& total = total_;
    // -1 marks a piece that is not running; the second loop shows only values above 0.
    left.assign(_Icons.size(), -1.f);
    total.assign(_Icons.size(), Constant::_DefaultEquipmentFunctionalTime);
    if (car && !car->RunOver()) {
        car->RunningEquipmentList(running_);
        for (const CarBehavior::RunningEquipment& r : running_) {
            const size_t i = size_t(std::find(std::begin(kOrder), std::end(kOrder), r.type) - std::begin(kOrder));
            // A type missing from kOrder gets index 5, which five icons leave out of range.
            if (i >= left.size()) continue;
            left[i] = r.remaining;
            if (r.type == ObjectType::CombatDrone) {
                // The drone keeps its own time.
                DroneController* drone = gm->_CurrentDrone.get();
                // Without a drone object the time is 0, which hides the icon even though the car
                // lists the piece.
                left[i] = drone ? float(std::max(0.0, drone->scheduledIn("DeActivated"))) : 0.f;
                if (drone && drone->_ActivatedTime > 0.f) total[i] = drone->_ActivatedTime;
            }
        }
    }
    int shown = 0;
    for (size_t i = 0; i < _Icons.size(); ++i) {
        engine::Group* icon = _Icons[i].get();
        if (!icon) continue;
        const bool on = left[i] > 0.f;
        icon->setAlpha(on ? 1.f : 0.f);
        if (!on) continue;
        // With 5 of 20 seconds left the ring shows 0.25.
        rings_[i] = total[i] > 0.f ? std::clamp(left[i] / total[i], 0.f, 1.f) : 0.f;
        // Packed from the top: the first running piece takes the first place.
        if (auto* rect = icon->object().getComponent<engine::UiRect>()) {
            const engine::Vec2 size = rect->offsetMax() - rect->offsetMin();
            // Only height is shared: with a step of 82, the third visible icon sits 164 below the
            // first icon's home and keeps its own x.
            const engine::Vec2 min = homes_[0] - engine::Vec2(0.f, _Step * float(shown));
            rect->setOffsets(engine::Vec2(homes_[i].x, min.y), engine::Vec2(homes_[i].x, min.y) + size);
        }
        ++shown;
        if (engine::Node* ringNode = icon->node().find("Ring")) {
            if (auto* ring = ringNode->object().getComponent<engine::Image>()) {
                ring->setFillAmount(rings_[i]);
                // The last seconds in red, so that a piece about to go is seen going.
                ring->setColour(left[i] < _WarnTime ? kRed : colours_[i]);
            }
        }
    }
}

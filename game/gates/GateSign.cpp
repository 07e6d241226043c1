#include "game/gates/GateSign.h"

#include <cmath>

#include "engine/host/host.h"
#include "engine/media/render.h"
#include "engine/media/ui.h"
#include "game/foundation/constant.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"

namespace {
// Gains in green, costs in red, equipment in the HUD's light blue.
const engine::Colour kGain{0.45f, 1.f, 0.45f, 1.f};
const engine::Colour kCost{1.f, 0.35f, 0.3f, 1.f};
const engine::Colour kEquipment{0.55f, 0.85f, 1.f, 1.f};
}  // namespace

void GateSign::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Group);
    SERIALIZED(_TxtSign);
    SERIALIZED(_ImgIcon);
    SERIALIZED(_ShowWithin);
}

std::string GateSign::TextFor(ObjectType type, float value) {
    switch (type) {
        case ObjectType::Fuel:
            return "+" + std::to_string(int(value == 0.f ? Constant::_DefaultFuelvalue : value));
        case ObjectType::HugeFuel:
        case ObjectType::Block:
            return "-" + std::to_string(int(value == 0.f ? Constant::_DefaultObstacle : std::fabs(value)));
        case ObjectType::HeadAmour: return "ARMOUR";
        case ObjectType::Saw: return "SIDE SAWS";
        case ObjectType::FrontSaw: return "FRONT SAW";
        case ObjectType::GrenateLauncher: return "LAUNCHER";
        case ObjectType::CombatDrone: return "DRONE";
        default: return "";  // gear has its value label; an empty gate says nothing
    }
}

std::string GateSign::IconFor(ObjectType type) {
    switch (type) {
        case ObjectType::HugeFuel: return "UI/Icons/Skull.png";
        case ObjectType::HeadAmour: return "UI/Icons/Armour.png";
        case ObjectType::Saw: return "UI/Icons/Saw.png";
        case ObjectType::FrontSaw: return "UI/Icons/FrontSaw.png";
        case ObjectType::GrenateLauncher: return "UI/Icons/Launcher.png";
        case ObjectType::CombatDrone: return "UI/Icons/Drone.png";
        default: return "";
    }
}

void GateSign::start() {
    for (engine::Node* n = node().parent(); n && !gate_; n = n->parent())
        if (auto* g = n->object().getComponent<GateController>()) gate_ = engine::Ref<GateController>(g);
    Refresh();
}

void GateSign::Refresh() {
    GateController* g = gate_.get();
    shownType_ = g ? g->objectType() : ObjectType::None;
    shownValue_ = g ? g->Value() : 0.f;
    const std::string text = TextFor(shownType_, shownValue_);
    hasSign_ = !text.empty();
    const bool cost = shownType_ == ObjectType::Block || shownType_ == ObjectType::HugeFuel;
    const engine::Colour colour = shownType_ == ObjectType::Fuel ? kGain : cost ? kCost : kEquipment;
    if (engine::TextLabel* label = _TxtSign.get()) {
        label->setText(text);
        label->setColour(colour);
    }
    if (engine::Image* icon = _ImgIcon.get()) {
        const std::string sprite = IconFor(shownType_);
        icon->setSprite(sprite);
        icon->setColour(sprite.empty() ? engine::Colour{1.f, 1.f, 1.f, 0.f} : colour);
    }
}

void GateSign::update() {
    GateController* g = gate_.get();
    // A gate changed by a level author (or a test) after start says so at once.
    if (g && (g->objectType() != shownType_ || g->Value() != shownValue_)) Refresh();
    bool show = hasSign_ && g;
    if (show) {
        // Hidden once the item is gone, and beyond the readable distance.
        engine::Node* items = g->_ItemGroup.get();
        if (items && !items->object().activeInHierarchy()) show = false;
        // Measured from the car (the camera without one): a gate the car has reached says
        // nothing more, so that signs beside the car never fill the bottom of the screen.
        GamePlayManager* gm = GamePlayManager::_Instance.get();
        const CarBehavior* car = gm ? gm->MainCar() : nullptr;
        const engine::Camera* camera = engine::Camera::main();
        const engine::Node* from = car ? &car->node() : camera ? &camera->node() : nullptr;
        if (show && from) {
            const float ahead = node().position().z - from->position().z;
            show = ahead > 0.f && ahead < _ShowWithin;
        }
    }
    if (engine::Group* group = _Group.get()) group->setAlpha(show ? 1.f : 0.f);
}

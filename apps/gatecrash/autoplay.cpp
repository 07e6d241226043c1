#include "apps/gatecrash/autoplay.h"

#include <algorithm>

#include "engine/core/host.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/vehicle/CarBehavior.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;

// How far ahead the bot looks for a gate worth taking.
constexpr float kLookAhead = 90.f;

// True once the screen has faded in and takes taps.
bool takesTaps(const UIFullScreenEffect* screen) {
    if (!screen || !screen->_ActivateButton || !screen->_CanvasGroup) return false;
    return screen->_CanvasGroup->alpha() >= 1.f && screen->_CanvasGroup->interactable();
}

// The button of a shown end screen the bot means to press, or null. The first button of the
// screen it names (next level, try again) is what a player in a hurry would tap.
engine::Button* buttonToPress() {
    GamePlayUIManager* ui = GamePlayUIManager::_Instance.get();
    if (!ui) return nullptr;
    if (takesTaps(ui->WinScreen())) return ui->_NextLvBtn.get();
    if (takesTaps(ui->LoseScreen())) return ui->_TryAgainBtn.get();
    return nullptr;
}

// The nearest gate ahead so far whose item helps.
struct GateSearch {
    engine::Vec3 car;
    float bestZ = 0.f, target = 0.f;
    void consider(const GateController& gate) {
        const ObjectType type = gate.objectType();
        if (type == ObjectType::None || type == ObjectType::Block || type == ObjectType::HugeFuel) return;
        if (!gate._ItemGroup || !gate._ItemGroup->object().activeInHierarchy()) return;
        const engine::Vec3 at = gate.node().position();
        if (at.z > car.z + 1.f && at.z < bestZ) {
            bestZ = at.z;
            target = at.x;
        }
    }
};

// The x of the nearest gate ahead whose item helps (no blocks, no exploding tanks), else the
// middle of the road. Runs every frame: the gates are visited in place, not gathered in a list
// (and the visit captures one reference, which the walk's function wrapper holds without
// allocating).
float steeringTarget(engine::Host& host, const engine::Vec3& car) {
    GateSearch search{car, car.z + kLookAhead, 0.f};
    host.forEachActiveObject([&search](engine::SceneObject& o) {
        for (auto& c : o.components())
            if (!c->destroyed() && c->type().isA(GateController::staticType()))
                search.consider(*static_cast<const GateController*>(c.get()));
    });
    return search.target;
}

// The button tapped on the screen now showing; cleared once no screen takes taps.
engine::Button* tapped = nullptr;
}  // namespace

void driveAutoplay(engine::Host& host, engine::PointerState& pointer) {
    bool wasHeld = pointer.held;
    pointer.pressedThisFrame = false;
    pointer.releasedThisFrame = false;

    // An end screen: lift the finger, then tap its button once, where it is drawn.
    engine::Button* button = buttonToPress();
    if (!button) tapped = nullptr;
    if (button && button != tapped) {
        if (wasHeld) {
            pointer.held = false;
            pointer.releasedThisFrame = true;
            return;
        }
        auto* rect = button->object().getComponent<engine::UiRect>();
        auto* uiSystem = host.system<engine::UiSystem>();
        if (rect && uiSystem) {
            const engine::Vec2 at = rect->screenRect().centre();
            if (uiSystem->buttonAt(at.x, at.y) == button) {
                pointer.x = at.x;
                pointer.y = at.y;
                pointer.pressedThisFrame = true;
                pointer.releasedThisFrame = true;
                tapped = button;
            }
        }
        return;
    }

    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    // Hands off while a level loads, and once the run has ended (won or lost), like a player
    // waiting for the overlay or the end screen.
    if (!gm || !gm->AllowContact() || !car || car->_ReleaseCamera || car->_OnDead || button) {
        pointer.held = false;
        pointer.releasedThisFrame = wasHeld;
        return;
    }
    // Steer toward the next useful gate: the farther off, the harder, as a finger would.
    int width = pointer.screenWidth > 0 ? pointer.screenWidth : 720;
    float half = float(width / 2);
    const engine::Vec3 at = car->node().position();
    float rate = std::clamp((steeringTarget(host, at) - at.x) / 4.f, -1.f, 1.f);
    pointer.held = true;
    pointer.pressedThisFrame = !wasHeld;
    pointer.x = half + rate * half;
}

#include "apps/gatecrash/autoplay.h"

#include <algorithm>

#include "apps/gatecrash/bot_policy.h"
#include "engine/host/host.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "engine/services/sandbox_ads.h"
#include "game/levels/GamePlayManager.h"
#include "game/services/AdsManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/vehicle/CarBehavior.h"

namespace {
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

// Ads: on the lose screen the watch-ad button when a rewarded ad is ready; while an ad is on
// screen nothing but its close button, once it shows. `adOnScreen` tells the caller to keep off
// everything else.
engine::Button* adButtonToPress(engine::Host& host, bool& adOnScreen) {
    AdsManager* ads = host.findFirst<AdsManager>();
    if (!ads) return nullptr;
    adOnScreen = std::string(ads->showingName()) != "none";
    if (adOnScreen) {
        auto* overlay = host.findFirst<engine::SandboxAdOverlay>();
        engine::Button* close = overlay ? overlay->closeButton() : nullptr;
        return close && close->isInteractable() ? close : nullptr;
    }
    GamePlayUIManager* ui = GamePlayUIManager::_Instance.get();
    if (ui && takesTaps(ui->LoseScreen()) && ads->isRewardVideoAvaiable()) return ui->_WatchAdsLoseLv.get();
    return nullptr;
}

// The button tapped on the screen now showing; cleared once no screen takes taps.
engine::Button* tapped = nullptr;

// The idle bot: one touch in the middle of the screen while the car waits, then hands off.
void driveIdle(engine::PointerState& pointer, const CarBehavior* car, float half, bool wasHeld) {
    if (wasHeld) {
        pointer.held = false;
        pointer.releasedThisFrame = true;
        return;
    }
    if (!car->_ForceStop) return;
    pointer.held = true;
    pointer.pressedThisFrame = true;
    pointer.x = half;
}
// The bot's view of the road, made with the program with room for a route's gates and crowds.
BotView& keptView() {
    static BotView view = [] {
        BotView v;
        v.gates.reserve(256);
        v.crowds.reserve(128);
        return v;
    }();
    return view;
}
BotView& g_view = keptView();

}  // namespace

void driveAutoplay(engine::Host& host, engine::PointerState& pointer, BotKind kind, CasualBot* casual) {
    bool wasHeld = pointer.held;
    pointer.pressedThisFrame = false;
    pointer.releasedThisFrame = false;

    // An end screen: lift the finger, then tap its button once, where it is drawn.
    bool adOnScreen = false;
    engine::Button* button = adButtonToPress(host, adOnScreen);
    if (!button && !adOnScreen) button = buttonToPress();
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
    if (!gm || !gm->AllowContact() || !car || car->_ReleaseCamera || car->_OnDead || button || adOnScreen) {
        pointer.held = false;
        pointer.releasedThisFrame = wasHeld;
        return;
    }
    int width = pointer.screenWidth > 0 ? pointer.screenWidth : 720;
    float half = float(width / 2);
    if (kind == BotKind::Idle) {
        driveIdle(pointer, car, half, wasHeld);
        return;
    }
    if (kind == BotKind::Casual && casual) {
        pointer.held = true;
        pointer.pressedThisFrame = !wasHeld;
        pointer.x = half + casual->steer(host, *car, host.time().time()) * half;
        return;
    }
    // Steer toward the lane the policy picks: the farther off, the harder, as a finger would.
    const engine::Vec3 at = car->node().position();
    BotView& view = keptView();  // refilled each frame in its own storage
    observeRoad(host, *car, view);
    const float target = chooseSteeringTarget(view);
    float rate = std::clamp((target - at.x) / 3.f, -1.f, 1.f);
    pointer.held = true;
    pointer.pressedThisFrame = !wasHeld;
    pointer.x = half + rate * half;
}

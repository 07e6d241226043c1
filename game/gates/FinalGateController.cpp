/*
 * Runs the end of a level: a collider tagged "Car" opens the gate, and a delayed call then shows
 * the win screen and tells the car. Sound, screen and director are looked up at the moment of use
 * and a missing one is skipped, so the gate also opens in a scene without them.
 */
#include "game/gates/FinalGateController.h"

#include "engine/media/animation.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/vehicle/CarBehavior.h"

namespace {
constexpr float kWinDelay = 2.5f;

SoundManager* sound() {
    Overlord* overlord = Overlord::_Instance.get();
    return overlord ? overlord->_SoundManager.get() : nullptr;
}
}  // namespace

void FinalGateController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Controller);
    OPERATION(OpenGate);
    OPERATION(ShowWin);
    OPERATION(GoFly);
}

void FinalGateController::onTriggerEnter(const engine::TriggerEvent& e) {
    if (!e.otherObject || e.otherObject->tag() != "Car") return;
    OpenGate();
    schedule("ShowWin", kWinDelay);
}

void FinalGateController::OpenGate() {
    if (SoundManager* s = sound()) s->PlayOpenGateSound();
    if (engine::Animator* animator = _Controller.get()) animator->setTrigger("OpenGate");
}

void FinalGateController::ShowWin() {
    if (GamePlayUIManager* ui = GamePlayUIManager::_Instance.get()) ui->ShowWinPopup();
    // Asks for the car now rather than on entry, since DoUpgrade may have replaced it during the
    // delay.
    if (GamePlayManager* gm = GamePlayManager::_Instance.get())
        if (CarBehavior* car = gm->MainCar()) car->DoWin();
}

void FinalGateController::GoFly() {
    if (SoundManager* s = sound()) s->PlayBreakGateSound();
}

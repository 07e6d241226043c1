/*
 * Maps the phases of a zombie's life to state changes on one animator. ActivateAppearDelay and
 * EndAppear act later by scheduling another operation by its name, so those strings have to match
 * the names listed in describe. EndAppear leaves its pick in _IdleIndex, which ActivateIdle reads
 * one fixed step later.
 */
#include "game/zombies/ZombieAnimationController.h"

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/media/animation.h"

void ZombieAnimationController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Controller);
    SERIALIZED(_ListIdleName);
    OPERATION(ActivateUnderGround);
    OPERATION(ActivateAppearDelay);
    OPERATION(ActivateAppear);
    OPERATION(ActivateIdle);
    OPERATION(ActivateRun);
    OPERATION(ActivateDead);
    OPERATION(EndAppear);
    OPERATION(RemoveAnimator);
}

void ZombieAnimationController::ActivateUnderGround() {
    if (auto* a = _Controller.get()) a->crossFade("UnderGround", 0.f, 0);
}

void ZombieAnimationController::ActivateAppearDelay() {
    if (!_Controller) return;
    schedule("ActivateAppear", engine::random::range(0.f, 0.5f));
}

void ZombieAnimationController::ActivateAppear() {
    if (auto* a = _Controller.get()) a->crossFade("Appear", 0.f, 0);
}

void ZombieAnimationController::ActivateIdle() {
    auto* a = _Controller.get();
    // _IdleIndex starts at 0, so an empty list also stops here (0 >= 0) if no idle was ever
    // picked.
    if (!a || _IdleIndex < 0 || size_t(_IdleIndex) >= _ListIdleName.size()) return;
    a->crossFade(_ListIdleName[size_t(_IdleIndex)], engine::random::range(0.1f, 0.95f), 0);
}

void ZombieAnimationController::ActivateRun() {
    if (auto* a = _Controller.get()) a->play("Run", 0, 0.f);
}

void ZombieAnimationController::ActivateDead() {
    if (auto* a = _Controller.get()) a->crossFade("Dead", 0.f, 0);
}

void ZombieAnimationController::EndAppear() {
    if (!_Controller || _ListIdleName.empty()) return;
    // Relies on the integer range leaving out its upper bound: three names give 0, 1 or 2.
    _IdleIndex = engine::random::range(0, int(_ListIdleName.size()));
    schedule("ActivateIdle", host().time().fixedDeltaTime());
}

void ZombieAnimationController::RemoveAnimator() {
    if (auto* a = _Controller.get()) host().destroy(a);
}

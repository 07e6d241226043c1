/*
 * Plays the zombie's phases as named clips on a clip player instead of animator states. The timing
 * stays with the base class: its ActivateAppearDelay and EndAppear schedule the operations
 * overridden here, and its _IdleIndex selects the idle clip. Each phase does nothing while
 * _Animation is missing.
 */
#include "game/zombies/ZombieAnimationController2.h"

#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/media/animation.h"

namespace {
constexpr float kFade = 0.2f;

// Every cross-fade of this driver takes out all other clips, whatever their layer.
void fadeTo(engine::ClipPlayer& player, const std::string& clip) {
    player.crossFade(clip, kFade, engine::ClipPlayer::FadeOut::AllLayers);
}
}  // namespace

void ZombieAnimationController2::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Animation);
    SERIALIZED(_ListRunName);
}

void ZombieAnimationController2::ActivateUnderGround() {}

void ZombieAnimationController2::ActivateAppearDelay() { ZombieAnimationController::ActivateAppearDelay(); }

void ZombieAnimationController2::ActivateAppear() {
    if (auto* p = _Animation.get()) fadeTo(*p, "climb");
}

void ZombieAnimationController2::ActivateIdle() {
    auto* p = _Animation.get();
    if (!p || _IdleIndex < 0 || size_t(_IdleIndex) >= _ListIdleName.size()) return;
    const std::string& idle = _ListIdleName[size_t(_IdleIndex)];
    // Stops whatever is playing, so the idle starts without a blend, unlike the other phases,
    // which go through fadeTo.
    p->stop();
    const float phase = engine::random::range(0.f, 1.f);
    // The player starts a clip from its beginning, so the random phase goes in after play.
    p->play(idle);
    p->setNormalizedTime(idle, phase);
}

void ZombieAnimationController2::ActivateRun() {
    auto* p = _Animation.get();
    if (!p || _ListRunName.empty()) return;
    // The empty check above keeps this index valid; the range must leave out its upper bound.
    fadeTo(*p, _ListRunName[size_t(engine::random::range(0, int(_ListRunName.size())))]);
}

void ZombieAnimationController2::ActivateDead() {
    if (auto* p = _Animation.get()) fadeTo(*p, "die");
}

void ZombieAnimationController2::EndAppear() { ZombieAnimationController::EndAppear(); }

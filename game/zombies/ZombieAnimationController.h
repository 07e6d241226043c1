#pragma once
// Drives a zombie's state-machine animator by state name: appear shortly after the zombie is
// created, a random idle once the appear animation ends, run on the charge. Every operation does
// nothing while `_Controller` is missing.
#include <string>
#include <vector>

#include "engine/core/fields.h"

namespace engine {
class Animator;
}

class ZombieAnimationController : public engine::Component {
    ENGINE_COMPONENT(ZombieAnimationController, engine::Component)
public:
    // The animator that is driven (template).
    engine::Ref<engine::Animator> _Controller;
    // Names of the idle states (template; at least one).
    std::vector<std::string> _ListIdleName;
    // The idle picked at the end of the appear animation. Not stored.
    int _IdleIndex = 0;

    static void describe(engine::TypeBuilder<Self>& t);

    // Cut to "UnderGround".
    virtual void ActivateUnderGround();
    // Schedules "ActivateAppear" after 0 to 0.5 s, so that zombies of one group come up out of step.
    virtual void ActivateAppearDelay();
    // Cut to "Appear".
    virtual void ActivateAppear();
    // Cross-fade to the chosen idle over a random 0.1 to 0.95 of the current state's length.
    virtual void ActivateIdle();
    // "Run" from its start.
    virtual void ActivateRun();
    // Cut to "Dead".
    virtual void ActivateDead();
    // Raised by the appear animation's end event: picks the idle and schedules "ActivateIdle" one
    // fixed step later.
    virtual void EndAppear();
    // Destroys the animator component (when the zombie turns into a ragdoll).
    void RemoveAnimator();
};

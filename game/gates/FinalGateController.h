#pragma once
// The gate at the end of a level's road: the car reaching it opens it, and 2.5 s later the win
// screen shows and the car is told it has won (it stops 2 s after that).
#include "engine/core/fields.h"

namespace engine {
class Animator;
}

class FinalGateController : public engine::Component {
    ENGINE_COMPONENT(FinalGateController, engine::Component)
public:
    // Drives the opening animation (trigger "OpenGate").
    engine::Ref<engine::Animator> _Controller;

    static void describe(engine::TypeBuilder<Self>& t);

    // The open-gate sound and the animator trigger "OpenGate".
    void OpenGate();
    // The win screen, then DoWin on the director's car. Scheduled by name 2.5 s after the car
    // enters; every car-tagged collider that enters schedules another one.
    void ShowWin();
    // The break-gate sound; bound to an event of the opening animation, if any.
    void GoFly();

    void onTriggerEnter(const engine::TriggerEvent& e) override;
};

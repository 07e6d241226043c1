#pragma once
// A full-screen panel that fades in and out through its group's alpha. It takes no input while
// hidden or while a transition runs; once shown it is interactable and blocks the pointer.
#include "engine/core/fields.h"
#include "engine/time/routine.h"

namespace engine {
class Group;
}

class UIFullScreenEffect : public engine::Component {
    ENGINE_COMPONENT(UIFullScreenEffect, engine::Component)
public:
    // Alpha, interactable and pointer-blocking flags of the whole screen.
    engine::Ref<engine::Group> _CanvasGroup;
    // True while no transition runs.
    bool _ActivateButton = false;
    // Frame time elapsed in the running transition.
    float _TimeCount = 0.f;
    // Duration of a transition in seconds.
    float _MaxTimeShow = 0.2f;
    // A transition is running.
    bool _OnShow = false;

    static void describe(engine::TypeBuilder<Self>& t);

    float MaxTimeShow() const { return _MaxTimeShow; }

    // Fades to alpha 1; input is taken only once the fade has ended.
    void DoShow();
    // Fades to alpha 0 and lets the pointer through at the end.
    void DoHide();
    // One step per frame, the first in the frame it starts. Two transitions share _TimeCount and
    // _OnShow: the first to finish ends the other at its next step, without its final settings.
    engine::Routine ShowSequence(float Destination, bool Show);

protected:
    // Hidden and not interactable until the first DoShow.
    void start() override;

private:
    void setInput(bool on);
};

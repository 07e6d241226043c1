/*
 * Fades a full-screen group between hidden and shown. DoShow and DoHide both cut input, raise
 * _OnShow and start ShowSequence, which moves the alpha once per frame and hands input back at the
 * end only when showing. The fade counts scaled frame time, so it stands still while the time
 * scale is 0.
 */
#include "game/ui/UIFullScreenEffect.h"

#include "engine/host/host.h"
#include "engine/media/ui.h"

void UIFullScreenEffect::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_CanvasGroup);
    SERIALIZED(_MaxTimeShow);
    OPERATION(DoShow);
    OPERATION(DoHide);
}

void UIFullScreenEffect::setInput(bool on) {
    if (engine::Group* group = _CanvasGroup.get()) {
        group->setInteractable(on);
        group->setBlocksTouches(on);
    }
}

void UIFullScreenEffect::start() {
    setInput(false);
    _ActivateButton = true;
    if (engine::Group* group = _CanvasGroup.get()) group->setAlpha(0.f);
}

void UIFullScreenEffect::DoShow() {
    _OnShow = true;
    _ActivateButton = false;
    setInput(false);
    startRoutine(ShowSequence(1.f, true));
}

void UIFullScreenEffect::DoHide() {
    _OnShow = true;
    _ActivateButton = false;
    setInput(false);
    startRoutine(ShowSequence(0.f, false));
}

engine::Routine UIFullScreenEffect::ShowSequence(float Destination, bool Show) {
    _TimeCount = 0.f;
    engine::Group* group = _CanvasGroup.get();
    const float start = group ? group->alpha() : 0.f;
    // Starting from the current alpha avoids a jump when a fade is turned round: hiding from 0.4
    // gives an offset of -0.4, so halfway through the alpha is 0.2.
    const float offset = Destination - start;
    while (true) {
        if (!_OnShow) co_return;
        _TimeCount += host().time().deltaTime();
        // A duration of zero or less counts as finished at the first step, which also avoids
        // dividing by zero.
        const float t = _MaxTimeShow > 0.f ? _TimeCount / _MaxTimeShow : 1.f;
        if ((group = _CanvasGroup.get())) group->setAlpha(start + t * offset);
        if (t >= 1.f || _TimeCount > _MaxTimeShow) {
            _OnShow = false;
            _TimeCount = 0.f;
            _ActivateButton = true;
            setInput(Show);
            co_return;
        }
        co_await engine::NextFrame{};
    }
}

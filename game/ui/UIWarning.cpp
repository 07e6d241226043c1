/*
 * Opens and folds a sign by animating its node's local scale. SmoothShow runs AnimScale with
 * SmoothHide as its callback, so one call plays the whole cycle; SmoothHide passes an empty
 * callback, which ends the chain.
 */
#include "game/ui/UIWarning.h"

#include "engine/host/host.h"

void UIWarning::describe(engine::TypeBuilder<Self>& t) {
    OPERATION(HardHide);
    OPERATION(SmoothShow);
    OPERATION(SmoothHide);
}

void UIWarning::start() { HardHide(); }

void UIWarning::HardHide() { node().setLocalScale(engine::Vec3(1.f, 0.f, 1.f)); }

void UIWarning::SmoothShow() {
    startRoutine(AnimScale(engine::Vec3(1.f), 0.75f, Callback::to(this, &UIWarning::SmoothHide)));
}

void UIWarning::SmoothHide() { startRoutine(AnimScale(engine::Vec3(1.f, 0.f, 1.f), 0.75f, Callback())); }

engine::Routine UIWarning::AnimScale(engine::Vec3 desSca, float timeCallBack, Callback callback) {
    const float maxTime = 0.2f;
    float timeCount = 0.f;
    const engine::Vec3 ori = node().localScale();
    const engine::Vec3 vec = desSca - ori;
    while (timeCount < maxTime) {
        node().setLocalScale(ori + vec * (timeCount / maxTime));
        timeCount += host().time().fixedDeltaTime();
        co_await engine::NextFixedStep{};
    }
    // The loop writes the scale before adding the step, so it stops short of the target: steps of
    // 0.08 s write fractions 0, 0.4 and 0.8.
    node().setLocalScale(desSca);
    if (callback) {
        co_await engine::WaitSeconds{timeCallBack};
        callback();
    }
}

/*
 * Plays the splash as a chain of three routines, each started by the one before: fade in and hold,
 * fade out, load the next scene. DoHide enters the chain at the second link, so it also leads to
 * the scene load. Both fades use the same _TimeCount, which each resets first.
 */
#include "game/foundation/SplashScene.h"

#include "engine/host/host.h"
#include "engine/media/ui.h"

namespace {
const char* const kLoadingScene = "1.LoadingScene";
}

void SplashScene::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_BackGround);
    SERIALIZED(_ShowOnStart);
    SERIALIZED(_OnAction);
    OPERATION(DoHide);
}

void SplashScene::start() {
    if (!_ShowOnStart) return;
    if (_BackGround) _BackGround->setAlpha(0.f);
    startRoutine(ShowLoading());
}

void SplashScene::DoHide() { startRoutine(HideLoading()); }

engine::Routine SplashScene::ShowLoading() {
    _TimeCount = 0.f;
    co_await engine::WaitSeconds{0.2f};
    while (_TimeCount < _TimeMax) {
        _TimeCount += host().time().fixedDeltaTime();
        if (_BackGround) _BackGround->setAlpha(_TimeCount / _TimeMax);
        co_await engine::NextFixedStep{};
    }
    if (engine::Group* g = _BackGround.get()) {
        // Corrects the overshoot of the last step: with 0.03 s steps the seventeenth gives 0.51 /
        // 0.5 = 1.02.
        g->setAlpha(1.f);
        g->setInteractable(true);
        g->setBlocksTouches(true);
    }
    co_await engine::WaitSeconds{1.f};
    startRoutine(HideLoading());
}

engine::Routine SplashScene::HideLoading() {
    _TimeCount = 0.f;
    while (_TimeCount < _TimeMax) {
        _TimeCount += host().time().fixedDeltaTime();
        if (_BackGround) _BackGround->setAlpha(1.f - _TimeCount / _TimeMax);
        co_await engine::NextFixedStep{};
    }
    if (engine::Group* g = _BackGround.get()) {
        // The fade can end slightly below zero, so alpha is set exactly before touches are let
        // through.
        g->setAlpha(0.f);
        g->setInteractable(false);
        g->setBlocksTouches(false);
    }
    startRoutine(GoToLoadingScene());
}

engine::Routine SplashScene::GoToLoadingScene() {
    auto load = host().loadSceneAsync(kLoadingScene);
    while (!load->done) co_await engine::NextFrame{};
}

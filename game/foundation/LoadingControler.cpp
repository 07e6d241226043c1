/*
 * Runs the overlay's fades as routines that step panel alpha and icon scale together. The public
 * calls only start a routine and return at once; the routine ends by running the callback or,
 * without one, by turning to the director. Both fades reset and advance the same _TimeCount, so
 * let one end before starting the other.
 */
#include "game/foundation/LoadingControler.h"

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/ui.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"

void LoadingControler::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_GameIcon);
    SERIALIZED(_BackGround);
    SERIALIZED(_ShowOnStart);
    SERIALIZED(_OnAction);
    // The cast picks the DoHide without arguments; the bare name would be ambiguous between the
    // two overloads.
    t.template operation<static_cast<void (Self::*)()>(&Self::DoHide)>("DoHide");
}

void LoadingControler::start() {
    if (!_ShowOnStart) return;
    // Clears icon and panel now, because the routine waits 0.2 s before its first step and would
    // leave them as the scene placed them until then.
    setIconScale(0.f);
    if (_BackGround) _BackGround->setAlpha(0.f);
    startRoutine(ShowLoading(std::nullopt));
}

// The optional is filled even when the Callback itself is empty, so DoShow(nullptr) ends quietly
// and does not ask for the play scene.
void LoadingControler::DoShow(Callback CallBack) { startRoutine(ShowLoading(std::move(CallBack))); }

void LoadingControler::DoHide() { startRoutine(HideLoading(std::nullopt)); }

void LoadingControler::DoHide(Callback CallBack) { startRoutine(HideLoading(std::move(CallBack))); }

void LoadingControler::setIconScale(float r) {
    if (_GameIcon) _GameIcon->node().setLocalScale(engine::Vec3(r));
}

void LoadingControler::setPanel(float alpha, bool shown) {
    if (engine::Group* g = _BackGround.get()) {
        g->setAlpha(alpha);
        g->setInteractable(shown);
        g->setBlocksTouches(shown);
    }
}

engine::Routine LoadingControler::ShowLoading(std::optional<Callback> CallBack) {
    _TimeCount = 0.f;
    co_await engine::WaitSeconds{0.2f};
    while (_TimeCount < _TimeMax) {
        _TimeCount += host().time().fixedDeltaTime();
        const float r = _TimeCount / _TimeMax;
        if (_BackGround) _BackGround->setAlpha(r);
        setIconScale(r);
        co_await engine::NextFixedStep{};
    }
    // The last step can overshoot: with 0.03 s steps and a 0.2 s fade the seventh gives 0.21 / 0.2
    // = 1.05, so the end values are set exactly.
    setIconScale(1.f);
    setPanel(1.f, true);
    co_await engine::WaitSeconds{2.f};
    if (CallBack) {
        (*CallBack)();
    } else if (Overlord* overlord = Overlord::_Instance.get()) {
        overlord->LoadGamePlayScene();
    } else {
        engine::log::error("LoadingControler: no Overlord in the scenes, so the play scene cannot be asked for");
    }
}

engine::Routine LoadingControler::HideLoading(std::optional<Callback> CallBack) {
    _TimeCount = 0.f;
    while (_TimeCount < _TimeMax) {
        _TimeCount += host().time().fixedDeltaTime();
        const float r = 1.f - _TimeCount / _TimeMax;
        if (_BackGround) _BackGround->setAlpha(r);
        setIconScale(r);
        co_await engine::NextFixedStep{};
    }
    if (_BackGround) _BackGround->setAlpha(0.f);
    setIconScale(0.f);
    if (!CallBack) {
        if (Overlord* overlord = Overlord::_Instance.get()) {
            overlord->DoAllowContact();
        } else if (GamePlayManager* gm = GamePlayManager::_Instance.get()) {
            // A play scene started on its own (tools, tests) has no director above it; without
            // this the first touch would never start the car.
            gm->DoAllowContact();
        }
    }
    // The panel keeps blocking touches through the whole fade and lets go before the callback
    // runs, so the callback finds the overlay out of the way.
    if (engine::Group* g = _BackGround.get()) {
        g->setInteractable(false);
        g->setBlocksTouches(false);
    }
    if (CallBack) (*CallBack)();
}

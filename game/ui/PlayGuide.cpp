#include "game/ui/PlayGuide.h"

#include <algorithm>
#include <cmath>

#include "engine/host/host.h"
#include "engine/media/ui.h"
#include "game/gates/FinalGateController.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"

namespace {
void show(engine::Group* g, float alpha) {
    if (!g) return;
    g->setAlpha(alpha);
    g->setInteractable(false);
    g->setBlocksTouches(false);  // guides never take a tap
}
}  // namespace

// ---------------- start hint ----------------

void StartHint::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Group);
    SERIALIZED(_Hand);
    SERIALIZED(_Swing);
}

void StartHint::update() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    showing_ = gm && gm->AllowContact() && car && car->_ForceStop && !car->RunOver();
    show(_Group.get(), showing_ ? 1.f : 0.f);
    if (!showing_) {
        phase_ = 0.f;
        return;
    }
    // Real time: the hand keeps moving while the game waits.
    phase_ = std::fmod(phase_ + host().time().unscaledDeltaTime(), 1.f);
    if (engine::Node* hand = _Hand.get()) {
        engine::Vec3 p = hand->localPosition();
        p.x = _Swing * std::sin(phase_ * 6.2831853f);
        hand->setLocalPosition(p);
    }
}

// ---------------- progress ----------------

void LevelProgress::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Fill);
    SERIALIZED(_Marker);
}

void LevelProgress::update() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    if (!gate_) {
        // The route of each level brings its own final gate.
        FinalGateController* found = nullptr;
        if (gm)
            for (FinalGateController* g : gm->object().getComponentsInChildren<FinalGateController>())
                if (!g->object().destroyed()) found = g;
        gate_ = engine::Ref<FinalGateController>(found);
    }
    if (!car) progress_ = 0.f;
    else if (FinalGateController* gate = gate_.get()) {
        const float end = gate->node().position().z;
        progress_ = end > 0.f ? std::clamp(car->node().position().z / end, 0.f, 1.f) : 1.f;
    }
    if (engine::Image* fill = _Fill.get()) fill->setFillAmount(progress_);
    if (engine::Node* marker = _Marker.get()) {
        // The marker's parent is the bar; its UiRect is anchored at the bar's left edge.
        engine::Node* bar = marker->parent();
        auto* rect = bar ? bar->object().getComponent<engine::UiRect>() : nullptr;
        auto* canvas = rect ? rect->canvas() : nullptr;
        if (rect && canvas && canvas->scale() > 0.f) {
            engine::Vec3 p = marker->localPosition();
            p.x = progress_ * rect->screenRect().width / canvas->scale();
            marker->setLocalPosition(p);
        }
    }
}

// ---------------- level-up banner ----------------

void LevelUpBanner::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Group);
    SERIALIZED(_Text);
    SERIALIZED(_ShowTime);
}

void LevelUpBanner::start() { show(_Group.get(), 0.f); }

void LevelUpBanner::update() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    // A car replaced by a higher model in the same frame is an upgrade; a car placed after the
    // old one was cleared away (a new level, a watch-ad start) is not.
    if (car && car != lastCar_.get()) {
        if (lastCar_ && car->CurrentLevel() > lastLevel_) {
            left_ = _ShowTime;
            if (_Text) _Text->setText("LEVEL UP!  CAR " + std::to_string(car->CurrentLevel() + 1));
        }
        lastLevel_ = car->CurrentLevel();
    }
    lastCar_ = engine::Ref<engine::Component>(car);
    if (left_ > 0.f) left_ = std::max(0.f, left_ - host().time().deltaTime());
    show(_Group.get(), std::clamp(left_ / 0.3f, 0.f, 1.f));
}

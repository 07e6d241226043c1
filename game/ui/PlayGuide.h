#pragma once
// Guides on the play HUD, each reading the gameplay director every frame:
// - StartHint: "drag to steer" with a moving hand while the car waits for the first touch;
// - LevelProgress: how far the car is from the start to the final gate;
// - LevelUpBanner: a short "level up" banner when the car changes model during a level.
#include "engine/core/fields.h"

namespace engine {
class Group;
class Image;
class TextLabel;
}
class FinalGateController;
class PauseMenu;

class StartHint : public engine::Component {
    ENGINE_COMPONENT(StartHint, engine::Component)
public:
    // Shown while the car waits, unless the pause menu is open; hidden otherwise.
    engine::Ref<engine::Group> _Group;
    // Swings left and right by _Swing reference pixels, once a second.
    engine::Ref<engine::Node> _Hand;
    float _Swing = 150.f;

    static void describe(engine::TypeBuilder<Self>& t);
    // True while the hint is up.
    bool Showing() const { return showing_; }
    void update() override;

private:
    bool showing_ = false;
    float phase_ = 0.f;
    engine::Ref<PauseMenu> menu_;
};

class LevelProgress : public engine::Component {
    ENGINE_COMPONENT(LevelProgress, engine::Component)
public:
    // Fill from 0 at the start to 1 at the final gate.
    engine::Ref<engine::Image> _Fill;
    // A marker that rides along the bar (anchored at the bar's left edge).
    engine::Ref<engine::Node> _Marker;

    static void describe(engine::TypeBuilder<Self>& t);
    // The share of the road to the final gate behind the car, 0..1.
    float Progress() const { return progress_; }
    void update() override;

private:
    engine::Ref<FinalGateController> gate_;
    float progress_ = 0.f;
};

class LevelUpBanner : public engine::Component {
    ENGINE_COMPONENT(LevelUpBanner, engine::Component)
public:
    engine::Ref<engine::Group> _Group;
    engine::Ref<engine::TextLabel> _Text;
    // Seconds of game time the banner stays (its last 0.3 s fade).
    float _ShowTime = 1.6f;

    static void describe(engine::TypeBuilder<Self>& t);
    bool Showing() const { return left_ > 0.f; }
    void update() override;

protected:
    void start() override;

private:
    engine::Ref<engine::Component> lastCar_;
    int lastLevel_ = -1;
    float left_ = 0.f;
};

#pragma once
// What a hit shows besides the camera's shake: a brief red flash at the screen's edges whenever
// hit points drop, and a floating damage number ("-30") over the spot of the car that was hit.
// The bites of a crowd add up in one counting number instead of a cloud of "-1"s. Draws no
// random numbers. One per play scene.
#include <vector>

#include "engine/core/fields.h"

namespace engine {
class Group;
class TextLabel;
}  // namespace engine

class HitFeedback : public engine::Component {
    ENGINE_COMPONENT(HitFeedback, engine::Component)
public:
    // The feedback of the loaded scene (the last one created).
    static engine::Ref<HitFeedback> _Instance;

    // The red edge flash: its group's alpha is the flash (0 when idle).
    engine::Ref<engine::Group> _Flash;
    // The damage numbers' texts, each on a world-space panel of its own; reused in turn.
    std::vector<engine::Ref<engine::TextLabel>> _Numbers;
    // Seconds the flash takes to fade out, and a number to rise and fade.
    float _FlashTime = 0.35f;
    float _NumberTime = 1.1f;
    // Units a number rises over its life, from its start height over the hit.
    float _NumberRise = 3.f;
    // A crowd bite within this many seconds of the last one adds to that bite's number.
    float _MergeTime = 0.6f;

    static void describe(engine::TypeBuilder<Self>& t);

    // Hit points dropped by `damage` (nothing shows for none). `car` is the node the number
    // follows and `offset` the hit's place relative to it; `crowd` merges a bite with the last.
    void OnHit(float damage, engine::Node* car, engine::Vec3 offset, bool crowd);

    // The flash's strength now (0..1) and the live numbers' texts, for tests and pictures.
    float FlashStrength() const { return flash_; }
    std::vector<std::string> LiveNumbers() const;

    // Rises and fades the numbers, fades the flash (game time: a pause holds them).
    void update() override;

protected:
    void onCreate() override;
    void start() override;

private:
    struct Shown {
        engine::Ref<engine::Node> anchor;
        engine::Vec3 offset{0.f};
        float damage = 0.f;
        float age = -1.f;  // negative: free
        bool crowd = false;
    };
    void place(size_t i);

    std::vector<Shown> shown_;
    float flash_ = 0.f;
    float sinceCrowdBite_ = 1e9f;
    size_t next_ = 0;
};

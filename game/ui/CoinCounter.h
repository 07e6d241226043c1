#pragma once
// The coin counter on the HUD: the purse, which counts up as the coin of each thrown zombie flies
// from the zombie into it.
#include <vector>

#include "engine/core/fields.h"

namespace engine {
class TextLabel;
class UiRect;
}  // namespace engine

class CoinCounter : public engine::Component {
    ENGINE_COMPONENT(CoinCounter, engine::Component)
public:
    // The number, and the coin icon the flyers aim at (it swells a little as each lands).
    engine::Ref<engine::TextLabel> _TxtCoins;
    engine::Ref<engine::UiRect> _Icon;
    // A flying coin (inactive); _FlyerCount copies are cloned beside it at start.
    engine::Ref<engine::SceneObject> _Flyer;
    int _FlyerCount = 8;
    // Seconds of game time from the zombie to the counter.
    float _FlightTime = 0.55f;

    static void describe(engine::TypeBuilder<Self>& t);

    // A coin flies from the screen point of `world` to the icon; with every flyer busy, or the
    // point behind the camera, it is counted without a flight.
    void Fly(engine::Vec3 world);
    // The number shown: the purse less the coins still in the air.
    int Shown() const { return shown_; }
    int InFlight() const;

    void update() override;

protected:
    void start() override;

private:
    struct Flight {
        engine::Ref<engine::SceneObject> flyer;
        engine::Vec2 from{0.f}, to{0.f};
        float t = -1.f;  // below 0: free
    };
    void Place(Flight& f, float k);
    std::vector<Flight> flights_;
    int shown_ = 0;
    float pulse_ = 0.f;
};

/*
 * Shows the garage's coin count and flies coin icons from the world to the counter. start() clones
 * a fixed pool of flyers, Fly launches a free one, and update() moves those in flight and frees
 * them on landing. A negative t marks a free flyer, and 0 to 1 is its progress. Coins in flight
 * are held back from the number shown, so it rises as they land.
 */
#include "game/ui/CoinCounter.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/media/input.h"
#include "engine/media/render.h"
#include "engine/media/ui.h"
#include "game/ui/Garage.h"

namespace {
// Flyers are placed in the canvas from its bottom-left corner.
constexpr float kFlyerSize = 44.f;
}  // namespace

void CoinCounter::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_TxtCoins);
    SERIALIZED(_Icon);
    SERIALIZED(_Flyer);
    SERIALIZED(_FlyerCount);
    SERIALIZED(_FlightTime);
}

void CoinCounter::start() {
    engine::SceneObject* proto = _Flyer.get();
    if (!proto) return;
    proto->setActive(false);
    // The clones share the prototype's parent; without one the pool stays empty and Fly does
    // nothing.
    engine::Node* parent = proto->node().parent();
    for (int i = 0; i < _FlyerCount && parent; ++i) {
        engine::SceneObject* flyer = host().clone(*proto, *parent);
        flyer->setActive(false);
        flights_.push_back({engine::Ref<engine::SceneObject>(flyer)});
    }
}

int CoinCounter::InFlight() const {
    return int(std::count_if(flights_.begin(), flights_.end(), [](const Flight& f) { return f.t >= 0.f; }));
}

void CoinCounter::Fly(engine::Vec3 world) {
    auto free = std::find_if(flights_.begin(), flights_.end(), [](const Flight& f) { return f.t < 0.f && f.flyer; });
    engine::Camera* camera = engine::Camera::main();
    const engine::PointerState& screen = engine::pointer();
    engine::Vec2 from{0.f};
    // With no free flyer, icon, camera or screen position the flight is dropped, and its coin is
    // not held back from the count.
    if (free == flights_.end() || !_Icon || !camera ||
        !camera->worldToScreen(world, screen.screenWidth, screen.screenHeight, from))
        return;
    free->from = from;
    free->to = _Icon->screenRect().centre();
    free->t = 0.f;
    free->flyer->setActive(true);
    Place(*free, 0.f);
}

void CoinCounter::Place(Flight& f, float k) {
    engine::SceneObject* flyer = f.flyer.get();
    auto* rect = flyer ? flyer->getComponent<engine::UiRect>() : nullptr;
    engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!canvas) return;
    // Eased toward the counter on a slight upward arc, shrinking as it goes.
    const float e = k * k * (3.f - 2.f * k);
    // Halfway, at k = 0.5, e is 0.5, the arc lifts by 120 * 0.25 = 30 canvas units and the size is
    // 44 * 0.825 = 36.3.
    engine::Vec2 p = f.from + (f.to - f.from) * e;
    p.y -= 120.f * canvas->scale() * k * (1.f - k);
    const float s = canvas->scale();
    const float height = canvas->rect().height;
    // Screen y grows downward and canvas offsets grow upward, so y is flipped before pixels are
    // divided by the scale.
    const engine::Vec2 centre{p.x / s, (height - p.y) / s};
    const float half = kFlyerSize * (1.f - 0.35f * k) * 0.5f;
    rect->setOffsets(centre - engine::Vec2(half), centre + engine::Vec2(half));
}

void CoinCounter::update() {
    const float dt = host().time().deltaTime();
    int landed = 0;
    for (Flight& f : flights_) {
        if (f.t < 0.f) continue;
        // The lower limit avoids dividing by a flight time of zero.
        f.t += dt / std::max(_FlightTime, 0.01f);
        // A flyer that was destroyed also counts as landed, or its coin would be held back for
        // longer.
        if (f.t >= 1.f || !f.flyer) {
            f.t = -1.f;
            if (f.flyer) f.flyer->setActive(false);
            ++landed;
            continue;
        }
        Place(f, f.t);
    }
    if (landed) pulse_ = 1.f;
    const Garage* garage = Garage::_Instance.get();
    // Counted after the landings above: 10 coins with 3 in flight show 7, and 8 once one lands.
    shown_ = garage ? std::max(0, garage->Coins() - InFlight()) : 0;
    if (_TxtCoins) _TxtCoins->setText(std::to_string(shown_));
    // The pulse fades from 1 to 0 in 0.2 s, shrinking the icon from at most 1.25 times its size
    // back to normal.
    pulse_ = std::max(0.f, pulse_ - dt * 5.f);
    if (_Icon) _Icon->object().node().setLocalScale(engine::Vec3(1.f + 0.25f * pulse_));
}

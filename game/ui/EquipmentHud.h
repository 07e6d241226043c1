#pragma once
// The HUD's column of running equipment: one icon per piece the car has on now (head armour,
// front saw, side saws, launcher, drone), packed from the top in that order, each with a ring
// that drains with the piece's remaining time and turns red for its last seconds.
#include <vector>

#include "engine/core/fields.h"
#include "engine/media/colour.h"
#include "game/vehicle/CarBehavior.h"

namespace engine {
class Group;
}

class EquipmentHud : public engine::Component {
    ENGINE_COMPONENT(EquipmentHud, engine::Component)
public:
    // The icons, in the order armour, front saw, side saws, launcher, drone. Each has a child
    // "Ring" whose image fills radially.
    std::vector<engine::Ref<engine::Group>> _Icons;
    // Reference pixels from one icon's top to the next one's.
    float _Step = 82.f;
    // Seconds left under which the ring turns red.
    float _WarnTime = 3.f;

    static void describe(engine::TypeBuilder<Self>& t);

    // How much of each icon's ring shows now (0 for a piece not running), in the order above.
    const std::vector<float>& Rings() const { return rings_; }

    void update() override;

protected:
    void start() override;

private:
    std::vector<float> rings_;
    std::vector<engine::Vec2> homes_;       // each icon's lower-left offset as laid out
    std::vector<engine::Colour> colours_;   // each ring's own colour
    // Kept between frames so that a frame allocates nothing: each icon's seconds left and full
    // time, and the car's running equipment.
    std::vector<float> left_, total_;
    std::vector<CarBehavior::RunningEquipment> running_;
};

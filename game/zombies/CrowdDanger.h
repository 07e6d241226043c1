#pragma once
// Skull markers over the zombie groups ahead of the car, so that a crowd's danger shows before
// the car gets there: each marker gives what the group would cost the car as it is now (the
// standing zombies' damage; nothing with the front saw, half with armour or running side saws),
// and its size and colour grow with that cost against the car's hit points. Groups the car
// is already in, and zones (which release their zombies as the car comes), get no marker.
// Draws no random numbers. One per play scene; the markers are a small pool handed to the
// nearest groups ahead.
#include <vector>

#include "engine/core/fields.h"

namespace engine {
class Group;
}
class CarBehavior;
class ZombieGroupController;

class CrowdDanger : public engine::Component {
    ENGINE_COMPONENT(CrowdDanger, engine::Component)
public:
    // The markers: world-space panels with a child "Skull" image and a child "Text" label.
    std::vector<engine::Ref<engine::Group>> _Markers;
    // Units ahead of the car within which groups get a marker.
    float _ShowWithin = 230.f;
    // Units above the group's formation centre where its marker floats.
    float _Height = 9.f;
    // Seconds between two looks for the groups ahead (markers follow their groups every frame).
    float _ScanInterval = 0.25f;

    static void describe(engine::TypeBuilder<Self>& t);

    // What running into `group` would cost `car` as it is now.
    static float CostFor(const ZombieGroupController& group, const CarBehavior& car);

    void update() override;

protected:
    void start() override;

private:
    void Scan(CarBehavior* car);
    void Place(size_t marker, ZombieGroupController* group, float cost, float hp);

    std::vector<engine::Ref<ZombieGroupController>> groups_;
    std::vector<float> costs_;
    float sinceScan_ = 1e9f;
    std::vector<engine::Vec3> baseScales_;
    // The groups ahead of the car at the last scan, nearest first (kept between scans).
    struct Ahead {
        float distance;
        ZombieGroupController* group;
    };
    std::vector<Ahead> ahead_;
};

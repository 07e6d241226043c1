#pragma once
#include <cstdint>
// The host system that runs the simulation: one physics step per fixed step, then the events.
//
// Each fixed step, after the components' fixedUpdate: bodies and colliders whose nodes game code
// moved are placed there, the world is stepped by the host's fixed step time, dynamic bodies'
// nodes are written back, and trigger and contact events are delivered (see collider.h).
// Bodies, colliders and joints register themselves when enabled; a system added to a host that
// already has some picks them up.
#include <memory>
#include <vector>

#include "engine/host/host.h"

namespace engine {

class Collider;
class RigidBody;
namespace physics_detail {
class World;
}

// What a ray hit.
struct RaycastHit {
    Collider* collider = nullptr;
    RigidBody* body = nullptr;  // the collider's body, nullptr for a static collider
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
};

// The physics of one host: add it once with host.addSystem<PhysicsSystem>().
class PhysicsSystem : public HostSystem {
public:
    // For the host that is running (Host::current()).
    PhysicsSystem();
    explicit PhysicsSystem(Host& host);
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    Vec3 gravity() const;
    // Default (0, -9.81, 0); wakes every body.
    void setGravity(const Vec3& gravity);
    // Solid colliders count as touching while closer than this (default 0.01 units); triggers
    // count only when they overlap.
    float contactOffset() const;
    void setContactOffset(float distance);

    // The closest collider along the ray from `origin` in `direction` (need not be unit) within
    // `maxDistance`. Sees where game code has placed nodes since the last step.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 bool hitTriggers = true);
    // Every collider overlapping the sphere, each once, in no particular order.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, bool includeTriggers = true);

    // Counts of what is in the simulation now (tools, tests).
    struct Counts {
        int bodies = 0;
        int colliders = 0;
        int joints = 0;    // acting
        int overlaps = 0;  // trigger and contact pairs seen in the last step
        uint64_t rebuilds = 0;  // bodies made or made again since the world started
    };
    Counts counts() const;

    void fixedStep() override;
    // The simulation behind the components; for the physics sources only.
    physics_detail::World& world() { return *world_; }

private:
    Host& host_;
    std::unique_ptr<physics_detail::World> world_;
};

}  // namespace engine

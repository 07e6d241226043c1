/*
 * Forwards each call on the host system to the simulation world it owns, and registers the physics
 * component types. Settings, queries and counts pass straight through, so state lives in the world
 * and not here.
 */
#include "engine/physics/physics_system.h"

#include "engine/physics/physics.h"
#include "engine/physics/world.h"

namespace engine {

void registerPhysicsComponents() {
    registerComponent<RigidBody>();
    registerComponent<BoxCollider>();
    registerComponent<SphereCollider>();
    registerComponent<CapsuleCollider>();
    registerComponent<Joint>();
}

PhysicsSystem::PhysicsSystem() : PhysicsSystem(Host::current()) {}

// The world's constructor walks the host's active objects, so components enabled earlier are
// already registered when this returns.
PhysicsSystem::PhysicsSystem(Host& host) : host_(host), world_(std::make_unique<physics_detail::World>(host)) {}

// Defaulted here because the header only forward-declares World, and unique_ptr needs the complete
// type to delete it.
PhysicsSystem::~PhysicsSystem() = default;

Vec3 PhysicsSystem::gravity() const { return world_->gravity(); }
void PhysicsSystem::setGravity(const Vec3& gravity) { world_->setGravity(gravity); }
float PhysicsSystem::contactOffset() const { return world_->contactOffset(); }
void PhysicsSystem::setContactOffset(float distance) { world_->setContactOffset(distance); }

bool PhysicsSystem::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                            bool hitTriggers) {
    return world_->raycast(origin, direction, maxDistance, hit, hitTriggers);
}

std::vector<Collider*> PhysicsSystem::overlapSphere(const Vec3& center, float radius, bool includeTriggers) {
    return world_->overlapSphere(center, radius, includeTriggers);
}

PhysicsSystem::Counts PhysicsSystem::counts() const { return world_->counts(); }

void PhysicsSystem::fixedStep() { world_->step(host_.time().fixedDeltaTime()); }

}  // namespace engine

#pragma once
// The engine's physics on one include: bodies, colliders, joints and the system that runs them.
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace engine {

// Registers every physics component type for templates; call once at start-up.
void registerPhysicsComponents();

}  // namespace engine

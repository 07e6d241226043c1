#pragma once
// What the engine changes in a Bullet world beyond Bullet's defaults, in one place, so that a
// benchmark of bare Bullet can make the same world.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// Call before anything is added to the world.
void setUpBullet(btCollisionDispatcher& dispatcher, btDbvtBroadphase& broadphase, btDiscreteDynamicsWorld& world);

}  // namespace engine::physics_detail

#include "engine/physics/bullet_setup.h"

#include "engine/physics/capsule_box.h"

namespace engine::physics_detail {

void setUpBullet(btCollisionDispatcher& dispatcher, btDbvtBroadphase& broadphase, btDiscreteDynamicsWorld& world) {
    registerCapsuleBox(dispatcher);
    // A moving body's box is fattened by half its size along its motion, so that a running body
    // leaves its slot in the broadphase tree every few steps instead of every step.
    broadphase.setVelocityPrediction(0.5f);
    // The solver stops iterating once no impulse changes by more than about 0.003 N s in a pass:
    // a crowd on the ground settles in a few passes instead of ten. Islands are solved in batches
    // of 16 bodies or more, so that a settled batch stops early without a call per island.
    btContactSolverInfo& solver = world.getSolverInfo();
    solver.m_leastSquaresResidualThreshold = 1e-5f;
    solver.m_minimumSolverBatchSize = 16;
}

}  // namespace engine::physics_detail

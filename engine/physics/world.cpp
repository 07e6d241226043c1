// The physics world: its construction, the order of one step, and its settings and counts.
#include "engine/physics/world.h"

#include "engine/log/log.h"
#include "engine/physics/bullet_setup.h"

namespace engine::physics_detail {

// ---------------- construction ----------------

World::World(Host& host) : host_(host) {
    if (!kBulletMemoryInstalled) log::error("physics: Bullet's memory pools are not installed");
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
    pairCache_ = std::make_unique<PairCache>();
    broadphase_ = std::make_unique<btDbvtBroadphase>(pairCache_.get());
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get());
    setUpBullet(*dispatcher_, *broadphase_, *world_);
    world_->setGravity(toBt(gravity_));
    // Bodies keep their own boxes current; static colliders are refreshed when game code moves them.
    world_->setForceUpdateAllAabbs(false);

    // A system added late adopts what is already enabled.
    std::vector<Component*> found;
    host.forEachActiveObject([&](SceneObject& o) {
        for (auto& c : o.components())
            if (c->isActiveAndEnabled()) found.push_back(c.get());
    });
    for (Component* c : found) {
        if (c->type().isA(RigidBody::staticType())) addBody(*static_cast<RigidBody*>(c));
        else if (c->type().isA(Collider::staticType())) addCollider(*static_cast<Collider*>(c));
        else if (c->type().isA(Joint::staticType())) addJoint(*static_cast<Joint*>(c));
    }
}

World::~World() {
    for (auto& j : joints_) {
        unlinkJoint(*j);
        j->joint->state_ = nullptr;
    }
    for (BodyState* b : bodies_) {
        takeOutBody(*b);
        dropParts(*b);
        b->component->state_ = nullptr;
    }
    for (ColliderState* c : colliders_) {
        takeOutStatic(*c);
        c->collider->state_ = nullptr;
    }
    joints_.clear();
    bodies_.clear();
    colliders_.clear();
    bodyPool_.clear();
    colliderPool_.clear();
    world_.reset();
}

// ---------------- stepping ----------------

void World::step(float seconds) {
    flush();
    syncFromNodes();
    world_->stepSimulation(seconds, 0, seconds);
    for (ColliderState* c : awakeStatics_) {
        c->actor->object->forceActivationState(ISLAND_SLEEPING);
        c->awakeStatic = false;
    }
    awakeStatics_.clear();
    writeBack();
    collectPairs();
    deliver();
}

// ---------------- settings ----------------

void World::setGravity(const Vec3& g) {
    gravity_ = g;
    world_->setGravity(toBt(g));
    for (auto& b : bodies_) {
        if (b->component->useGravity_) b->rb->setGravity(toBt(g));
        if (!b->rb->isKinematicObject()) b->rb->activate(true);
    }
}

PhysicsSystem::Counts World::counts() {
    flushPurges();
    PhysicsSystem::Counts n;
    n.bodies = int(bodies_.size());
    n.colliders = int(colliders_.size());
    for (auto& j : joints_) n.joints += j->linked ? 1 : 0;
    n.overlaps = int(previous_.size());
    n.rebuilds = rebuilds_;
    return n;
}

}  // namespace engine::physics_detail

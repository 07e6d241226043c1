// The physics world: its construction, the order of one step, and its settings and counts.
#include "engine/physics/world.h"

#include "engine/log/log.h"
#include "engine/physics/bullet_setup.h"

namespace engine::physics_detail {

// ---------------- construction ----------------

namespace {

// Bullet's arrays and the world's own lists keep their room between steps and grow to the most
// they ever held. They are given room at the start for more than the largest level and crowd
// reach (the largest route has about 5,000 objects, 1,900 pairs in the broadphase and as many
// contact manifolds;
// a crowd of 1,000 zombies about 2,000 touching pairs; the solver works in batches of a few
// hundred contacts),
// so that no step of play grows one. About 1.5 MB in all.
constexpr int kObjects = 8192;
constexpr int kPairs = 4096;
constexpr int kManifolds = 4096;
constexpr int kSolverBodies = 1024;
constexpr int kSolverContacts = 2048;
constexpr int kSolverJointRows = 1024;
constexpr int kSolverJoints = 256;
constexpr size_t kTouchingPairs = 4096;
constexpr size_t kEvents = 1024;
constexpr size_t kReceivers = 64;  // components of the two objects of one event

// Bullet's pair cache sizes its hash table only as its pair array grows; grown here by pairs of
// stand-in proxies, added and taken out again before any real one.
void reservePairs(btHashedOverlappingPairCache& cache, int pairs) {
    int proxies = 2;
    while (proxies * (proxies - 1) / 2 < pairs) ++proxies;
    std::vector<btBroadphaseProxy> standIns(static_cast<size_t>(proxies));
    for (int i = 0; i < proxies; ++i) {
        standIns[size_t(i)].m_uniqueId = i + 1;
        standIns[size_t(i)].m_collisionFilterGroup = standIns[size_t(i)].m_collisionFilterMask = -1;
    }
    std::vector<std::pair<btBroadphaseProxy*, btBroadphaseProxy*>> added;
    added.reserve(size_t(pairs));
    for (int a = 0; a < proxies && int(added.size()) < pairs; ++a)
        for (int b = a + 1; b < proxies && int(added.size()) < pairs; ++b) {
            cache.btHashedOverlappingPairCache::addOverlappingPair(&standIns[size_t(a)], &standIns[size_t(b)]);
            added.push_back({&standIns[size_t(a)], &standIns[size_t(b)]});
        }
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        cache.btHashedOverlappingPairCache::removeOverlappingPair(it->first, it->second, nullptr);
}

class ReservedDispatcher : public btCollisionDispatcher {
public:
    explicit ReservedDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {
        m_manifoldsPtr.reserve(kManifolds);
    }
};

class ReservedWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void reserve(int objects) {
        m_collisionObjects.reserve(objects);
        m_nonStaticRigidBodies.reserve(objects);
    }
};

class ReservedSolver : public btSequentialImpulseConstraintSolver {
public:
    ReservedSolver() {
        m_tmpSolverBodyPool.reserve(kSolverBodies);
        m_tmpSolverContactConstraintPool.reserve(kSolverContacts);
        m_tmpSolverContactFrictionConstraintPool.reserve(kSolverContacts);
        m_orderTmpConstraintPool.reserve(kSolverContacts);
        m_orderFrictionConstraintPool.reserve(kSolverContacts);
        m_tmpSolverNonContactConstraintPool.reserve(kSolverJointRows);
        m_orderNonContactConstraintPool.reserve(kSolverJointRows);
        m_tmpConstraintSizesPool.reserve(kSolverJoints);
    }
};

}  // namespace

World::World(Host& host) : host_(host) {
    if (!kBulletMemoryInstalled) log::error("physics: Bullet's memory pools are not installed");
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<ReservedDispatcher>(configuration_.get());
    pairCache_ = std::make_unique<PairCache>();
    reservePairs(*pairCache_, kPairs);
    broadphase_ = std::make_unique<btDbvtBroadphase>(pairCache_.get());
    solver_ = std::make_unique<ReservedSolver>();
    auto world = std::make_unique<ReservedWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get());
    world->reserve(kObjects);
    world_ = std::move(world);
    setUpBullet(*dispatcher_, *broadphase_, *world_);
    world_->setGravity(toBt(gravity_));
    // Bodies keep their own boxes current; static colliders are refreshed when game code moves them.
    world_->setForceUpdateAllAabbs(false);
    for (auto* pairs : {&current_, &previous_, &sortScratch_}) pairs->reserve(kTouchingPairs);
    exits_.reserve(kEvents);
    enters_.reserve(kEvents);
    receivers_.reserve(kReceivers);
    reserveBulletBlocks();  // last, so that the reservations above take none of the spares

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
    // Joints go first, since a constraint refers to its bodies, then bodies with their triggers,
    // then static colliders. Clearing each component's state_ makes later calls on it use the
    // stored fields instead of a world that is gone.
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
    // Pending changes are built first, so that syncFromNodes works on finished objects. Events
    // come last, when nodes and pairs are complete, because handlers may add, move or remove
    // anything.
    flush();
    syncFromNodes();
    // With no substeps allowed, Bullet makes exactly one step of the given length and interpolates
    // nothing.
    world_->stepSimulation(seconds, 0, seconds);
    for (ColliderState* c : awakeStatics_) {
        // One step was enough to meet the bodies around them. From here on resting pairs cost
        // nothing until the collider moves again.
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
        // Bullet's own setter leaves sleeping bodies out, so each body is given the new value
        // here.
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

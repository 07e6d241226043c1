#pragma once
// Inside the physics system: the Bullet world and the state behind every registered body,
// collider and joint. Only the physics sources include this header (it pulls in Bullet).
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/pool.h"
#include "engine/host/host.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace engine::physics_detail {

struct BodyState;
struct ColliderState;
struct JointState;

// Lists of the state behind colliders and bodies, which a level change frees and the next one
// makes again: from the engine's pool.
template <class T>
using PooledList = std::vector<T, pool::Allocator<T>>;

// Broadphase groups. The masks below decide every pairing rule: two colliders without a body
// never pair, kinematic and static solids do not touch each other, triggers see everything that
// has a body on either side.
enum Group : int {
    kStaticSolid = 1,
    kKinematicSolid = 2,
    kDynamicSolid = 4,
    kStaticTrigger = 8,
    kBodyTrigger = 16,
};
inline constexpr int kStaticSolidMask = kDynamicSolid | kBodyTrigger;
inline constexpr int kKinematicSolidMask = kDynamicSolid | kStaticTrigger | kBodyTrigger;
inline constexpr int kDynamicSolidMask = kStaticSolid | kKinematicSolid | kDynamicSolid | kStaticTrigger | kBodyTrigger;
inline constexpr int kStaticTriggerMask = kKinematicSolid | kDynamicSolid | kBodyTrigger;
inline constexpr int kBodyTriggerMask = kStaticSolid | kKinematicSolid | kDynamicSolid | kStaticTrigger | kBodyTrigger;

// One Bullet collision object and the colliders its shape is made of. Its user pointer points
// back here.
struct Actor {
    ENGINE_POOLED_ALLOCATION
    btCollisionObject* object = nullptr;
    std::unique_ptr<btCollisionObject> owned;  // static colliders and body-attached triggers
    BodyState* body = nullptr;                 // nullptr for a static collider
    PooledList<ColliderState*> parts;          // child shape index -> collider (empty with one part)
    bool trigger = false;
    bool inWorld = false;
    int pairs = 0;  // broadphase pairs it is in, counted by PairCache

    ColliderState* only = nullptr;  // the sole part, when there is exactly one

    ColliderState* partAt(int index) const {
        if (only) return only;
        if (index < 0 || size_t(index) >= parts.size()) return parts.empty() ? nullptr : parts[0];
        return parts[size_t(index)];
    }
    void setParts(ColliderState* const* first, size_t count) {
        if (count == 1) parts.clear();
        else parts.assign(first, first + count);
        only = count == 1 ? first[0] : nullptr;
    }
};

// What makes two Bullet shapes the same: colliders of equal size share one shape.
struct ShapeKey {
    int kind = -1;
    float a = 0.f, b = 0.f, c = 0.f;
    auto operator<=>(const ShapeKey&) const = default;
};

// Bullet shapes by size, shared by every collider that has that size.
class ShapeCache {
public:
    // A shape for the geometry at that (absolute) scale, counted as one more user.
    btCollisionShape* acquire(const ColliderShape& g, const Vec3& scale, ShapeKey& key, float& volume);
    void release(const ShapeKey& key);

private:
    struct Entry {
        std::unique_ptr<btCollisionShape> shape;
        int users = 0;
    };
    std::map<ShapeKey, Entry, std::less<ShapeKey>, pool::Allocator<std::pair<const ShapeKey, Entry>>> entries_;
};

struct ColliderState {
    Collider* collider = nullptr;
    uint32_t id = 0;  // the slot in the pool: pairs of a removed collider are purged before reuse
    size_t index = 0;  // in World::colliders_
    BodyState* owner = nullptr;
    bool onOwnerNode = false;  // the collider sits on its body's own object
    btCollisionShape* shape = nullptr;  // from the world's ShapeCache
    ShapeKey shapeKey;
    ColliderShape builtShape;
    Vec3 builtScale{0.f};
    btTransform inNode = btTransform::getIdentity();  // shape frame in the collider node's frame
    btTransform inBodyNode = btTransform::getIdentity();  // shape frame in the body node's frame
    btTransform inActor = btTransform::getIdentity();  // shape frame in its actor's frame
    std::unique_ptr<Actor> actor;  // its own object: a static collider or a trigger on a body
    float volume = 0.f;
    uint32_t seenVersion = 0;
    bool dirty = false;
    bool awakeStatic = false;  // in World::awakeStatics_
};

struct BodyState {
    BodyState() : body(btRigidBody::btRigidBodyConstructionInfo(1.f, nullptr, &empty)) {}
    RigidBody* component = nullptr;
    World* world = nullptr;
    size_t index = 0;  // in World::bodies_
    btEmptyShape empty;
    btRigidBody body;
    btRigidBody* rb = &body;
    std::unique_ptr<btCompoundShape> compound;
    Actor main;
    PooledList<ColliderState*> colliders;  // every attached collider, solid or trigger
    PooledList<ColliderState*> followers;  // triggers with an object of their own
    PooledList<JointState*> joints;
    btTransform offset = btTransform::getIdentity();  // body frame in the node's frame
    btTransform offsetInverse = btTransform::getIdentity();
    btTransform lastWritten = btTransform::getIdentity();
    uint32_t seenVersion = 0;
    int depth = 0;
    bool built = false;
    bool dirty = false;
    bool wasActive = false;
    bool kinematicSleeping = false;
    bool hasChildColliders = false;
};

struct JointState {
    ENGINE_POOLED_ALLOCATION
    Joint* joint = nullptr;
    size_t index = 0;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    bool linked = false;
    bool dirty = false;
    bool waiting = false;     // in World::waitingJoints_
    bool complained = false;  // its bad set-up was logged
};

// A trigger or contact pair seen in one step; `a` has the lower collider id.
// The key orders by the two collider slots, then trigger before contact; the lowest bit is the
// trigger flag, so a collider switched between solid and trigger makes a different pair.
struct Pair {
    uint64_t key = 0;
    ColliderState* a = nullptr;
    ColliderState* b = nullptr;
    Vec3 point{0.f};
    bool trigger() const { return key & 1u; }
};

// Bullet's pair cache, which scans every pair in the world to drop those of an object that
// leaves it. This one counts each actor's pairs, so that the scan stops after the last of them
// (an actor in none, as most of a road's static colliders, leaves without a scan). The pairs,
// and their order, are Bullet's own.
class PairCache : public btHashedOverlappingPairCache {
public:
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) override;
    void* removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
};

// An event waiting for delivery, held by handles so a handler may destroy anything.
struct PendingEvent {
    enum class Kind : uint8_t { TriggerExit, TriggerEnter, Contact };
    Kind kind = Kind::TriggerEnter;
    Ref<Collider> a, b;
    Vec3 point{0.f};
};

class World {
public:
    explicit World(Host& host);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void colliderChanged(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    // Kinematic or collision detection switched: the body is made again.
    void bodyNeedsRebuild(RigidBody& b);
    // Mass, drag, gravity, constraints: applied in place.
    void applyBodySettings(BodyState& b);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    void jointChanged(Joint& j);

    // Builds whatever registrations and changes are pending.
    void flush();
    // Brings a body up to date before game code reads or pushes it.
    void prepare(BodyState& b) {
        if (b.dirty) flush();
    }
    void step(float seconds);

    Vec3 gravity() const { return gravity_; }
    void setGravity(const Vec3& g);
    float contactOffset() const { return contactOffset_; }
    void setContactOffset(float d) { contactOffset_ = d < 0.f ? 0.f : d; }
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, bool hitTriggers);
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, bool includeTriggers);
    PhysicsSystem::Counts counts();
    bool jointActing(const Joint& j) const { return j.state_ && j.state_->constraint && j.state_->linked; }

private:
    void markCollider(ColliderState& c);
    void markCollidersBelow(SceneObject& o);
    void markBody(BodyState& b);
    void markJoint(JointState& j);
    BodyState* resolveOwner(const Collider& c) const;
    void attach(ColliderState& c, BodyState* owner);
    void refreshShape(ColliderState& c);
    void releaseShape(ColliderState& c);
    void takeOutStatic(ColliderState& c);
    void buildStatic(ColliderState& c);
    void wakeStatic(ColliderState& c);
    void takeOutBody(BodyState& b);
    void dropParts(BodyState& b);
    void rebuildBody(BodyState& b);
    void placeFollowers(BodyState& b, const btTransform& bodyPose);
    void unlinkJoint(JointState& j);
    void linkJoint(JointState& j);
    void syncFromNodes();
    bool moveOnBody(BodyState& b, ColliderState& c, const btTransform& inBodyNode);
    void removeBodySlot(size_t index);
    void removeColliderSlot(size_t index);
    void writeBack();
    void collectPairs();
    void deliver();
    void deliverSide(PendingEvent::Kind kind, const Ref<Collider>& self, const Ref<Collider>& other, const Vec3& point);
    // A removed collider's pairs leave the last step's list: marked now, and dropped in one pass
    // before the list is read (a collider that takes the slot in the meantime is in none of them).
    void purgePairs(uint32_t colliderId);
    void flushPurges();

    Host& host_;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<PairCache> pairCache_;  // outlives the broadphase that uses it
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    Vec3 gravity_{0.f, -9.81f, 0.f};
    float contactOffset_ = 0.01f;

    // Shapes outlive the states that use them; states sit in pools so that bodies made one after
    // the other lie close together in memory, as Bullet walks them every step.
    ShapeCache shapes_;
    std::deque<ColliderState> colliderPool_;
    std::vector<ColliderState*> freeColliders_;
    std::deque<BodyState> bodyPool_;
    std::vector<BodyState*> freeBodies_;
    std::vector<ColliderState*> colliders_;
    std::vector<BodyState*> bodies_;
    // Beside colliders_ and bodies_, slot for slot, so the per-step sync passes over what it
    // skips without touching its state: 1 for a static collider placed in Bullet's world, 1 for
    // an idle body (kinematic, out of Bullet's world, all its colliders on its own node: nothing
    // reads its pose until it is made again, a crowd's standing limbs).
    std::vector<uint8_t> staticPlaced_;
    std::vector<uint8_t> idle_;
    std::vector<std::unique_ptr<JointState>> joints_;
    std::vector<ColliderState*> dirtyColliders_;
    std::vector<BodyState*> dirtyBodies_;
    std::vector<JointState*> dirtyJoints_;
    std::vector<JointState*> waitingJoints_;  // missing a body; retried when one registers
    std::vector<BodyState*> writeOrder_;      // parents before children
    std::vector<ColliderState*> awakeStatics_;  // static colliders kept awake for this step
    bool writeOrderStale_ = true;
    uint64_t rebuilds_ = 0;
    bool flushing_ = false;

    std::vector<Pair> current_, previous_, sortScratch_;
    std::vector<uint8_t> purging_;  // by collider id
    bool purgePending_ = false;
    std::vector<PendingEvent> exits_, enters_;
    std::vector<Ref<Component>> receivers_;
    std::vector<ColliderState*> scratchSolids_, scratchTriggers_;
};

// The world of the physics system on a component's host, or nullptr when it has none.
inline World* worldOf(const Component& c) {
    PhysicsSystem* s = c.object().host().system<PhysicsSystem>();
    return s ? &s->world() : nullptr;
}

// True once Bullet allocates from the engine's pools (bullet_memory.cpp), which happens while the
// program starts; the world reads it so that the pools are always linked in.
extern const bool kBulletMemoryInstalled;
// Keeps a few spare blocks of the sizes Bullet's growing arrays pass through (1 to 128 KiB).
void reserveBulletBlocks();

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
// The actor behind a Bullet collision object.
inline Actor* actorOf(const btCollisionObject* o) { return o ? static_cast<Actor*>(o->getUserPointer()) : nullptr; }

}  // namespace engine::physics_detail

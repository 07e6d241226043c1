// Bodies and shapes: registration, the Bullet objects built for bodies, colliders and joints,
// and the placements passed between nodes and Bullet around a step.
#include "engine/physics/world.h"

#include <algorithm>
#include <cmath>

#include "engine/log/log.h"

namespace engine::physics_detail {
namespace {

// Floor for radii and box half extents, so that a zero size or scale still gives Bullet a shape
// with some extent.
constexpr float kMinimumSize = 1e-4f;

// The scale is left out, since a Bullet frame holds only rotation and origin; keyOf and
// refreshShape put it into the shape's sizes and centre instead.
btTransform poseOf(const Node& n) {
    const Vec3 p = n.position();
    const Quat q = glm::normalize(n.rotation());
    return btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBt(p));
}

// The reverse of poseOf. Mind the order: btQuaternion takes x, y, z, w, while Quat takes w first.
void placeNode(Node& n, const btTransform& t) {
    const btQuaternion q = t.getRotation();
    n.setPositionAndRotation(toVec(t.getOrigin()), glm::normalize(Quat(q.w(), q.x(), q.y(), q.z())));
}

// A mirrored axis counts by its size: (-2, 1, 1) gives (2, 1, 1). The result is kept as builtScale
// and later compared exactly.
Vec3 absScale(const Node& n) { return glm::abs(n.lossyScale()); }

// A root has depth 0. writeBack sorts by this, so that a parent's node is placed before its
// children's.
int depthOf(const Node& n) {
    int d = 0;
    for (const Node* p = n.parent(); p; p = p->parent()) ++d;
    return d;
}

// An exact comparison: any difference in the geometry makes refreshShape fetch a shape again.
bool sameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction;
}

// Allows 1e-4 in the origin and in each row of the basis, compared as squared lengths. A child's
// pose worked out again under a moved parent picks up rounding noise, which an exact test would
// take for a move on the body.
bool nearlySame(const btTransform& a, const btTransform& b) {
    const float eps = 1e-4f;
    if ((a.getOrigin() - b.getOrigin()).length2() > eps * eps) return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > eps * eps) return false;
    return true;
}

// The sizes of a collider's Bullet shape at the given world scale, and its volume, which weighs
// it in a compound's centre.
ShapeKey keyOf(const ColliderShape& g, const Vec3& scale, float& volume) {
    ShapeKey k;
    k.kind = int(g.kind);
    switch (g.kind) {
        case ColliderShape::Kind::Sphere: {
            // A sphere stays round under uneven scale by taking the largest axis: radius 0.5 at
            // scale (1, 2, 1) gives radius 1 and volume 4.18879.
            k.a = std::max(std::abs(g.radius) * std::max({scale.x, scale.y, scale.z}), kMinimumSize);
            volume = 4.18879f * k.a * k.a * k.a;
            break;
        }
        case ColliderShape::Kind::Capsule: {
            // Clamped because it indexes the scale below. The two axes across the capsule follow
            // by modulo: axis 1 gives 2 and 0.
            const int axis = std::clamp(g.direction, 0, 2);
            const float across = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            k.a = std::max(std::abs(g.radius) * across, kMinimumSize);
            // The collider's height includes the round ends, while Bullet wants the straight part
            // alone: height 2 with radius 0.5 at scale 1 gives 1. A height below the diameter
            // gives 0, which leaves a sphere.
            k.b = std::max(std::abs(g.height) * scale[axis] - 2.f * k.a, 0.f);
            k.c = float(axis);
            volume = 3.14159f * k.a * k.a * k.b + 4.18879f * k.a * k.a * k.a;
            break;
        }
        case ColliderShape::Kind::Box:
        default: {
            // Bullet boxes take half extents: size (2, 0, 4) at scale 1 gives (1, 0.0001, 2).
            const Vec3 half = glm::max(glm::abs(g.size * scale) * 0.5f, Vec3(kMinimumSize));
            k.a = half.x;
            k.b = half.y;
            k.c = half.z;
            volume = 8.f * half.x * half.y * half.z;
            break;
        }
    }
    return k;
}

// Built from the key alone, so that whichever collider asks first, the shape suits all others with
// an equal key. The exact tests on k.c hold because keyOf stores a whole number from 0 to 2 there;
// 1 falls through to the plain capsule, which lies along y.
std::unique_ptr<btCollisionShape> makeShape(const ShapeKey& k) {
    switch (ColliderShape::Kind(k.kind)) {
        case ColliderShape::Kind::Sphere: return std::make_unique<btSphereShape>(k.a);
        case ColliderShape::Kind::Capsule:
            if (k.c == 0.f) return std::make_unique<btCapsuleShapeX>(k.a, k.b);
            if (k.c == 2.f) return std::make_unique<btCapsuleShapeZ>(k.a, k.b);
            return std::make_unique<btCapsuleShape>(k.a, k.b);
        case ColliderShape::Kind::Box:
        default: return std::make_unique<btBoxShape>(btVector3(k.a, k.b, k.c));
    }
}

// A rotation taking +x to `axis` (unit).
btQuaternion frameFromAxis(const Vec3& axis) {
    const btVector3 from(1, 0, 0), to = toBt(axis);
    const btScalar d = from.dot(to);
    if (d > 0.99999f) return btQuaternion::getIdentity();
    // For opposite directions the shortest arc has no single axis, so a half turn about y is
    // chosen; it takes +x to -x.
    if (d < -0.99999f) return btQuaternion(btVector3(0, 1, 0), SIMD_PI);
    return shortestArcQuat(from, to);
}

float radians(float degrees) { return degrees * SIMD_RADS_PER_DEG; }

// A frozen axis gets factor 0 and a free one 1: freezing y alone gives (1, 0, 1).
btVector3 linearFactor(Freeze f) {
    return btVector3(has(f, Freeze::PositionX) ? 0.f : 1.f, has(f, Freeze::PositionY) ? 0.f : 1.f,
                     has(f, Freeze::PositionZ) ? 0.f : 1.f);
}
btVector3 angularFactor(Freeze f) {
    return btVector3(has(f, Freeze::RotationX) ? 0.f : 1.f, has(f, Freeze::RotationY) ? 0.f : 1.f,
                     has(f, Freeze::RotationZ) ? 0.f : 1.f);
}

// Keeps the order of the rest, removes the first match and does nothing when the value is absent.
// The allocator parameter lets it take both plain vectors and PooledList.
template <class T, class A>
void eraseValue(std::vector<T*, A>& v, T* value) {
    auto it = std::find(v.begin(), v.end(), value);
    if (it != v.end()) v.erase(it);
}

// Moves the last element into slot `i` of a vector whose elements know their index.
template <class T>
void swapRemove(std::vector<T>& v, size_t i) {
    // Removing slot 1 of 4 moves element 3 into slot 1 and sets its index to 1. The last slot
    // skips this, as there is nothing to move. In a vector of owning pointers the element that was
    // in slot `i` is destroyed, so callers must be done with it.
    if (i + 1 != v.size()) {
        v[i] = std::move(v.back());
        v[i]->index = i;
    }
    v.pop_back();
}

}  // namespace

btCollisionShape* ShapeCache::acquire(const ColliderShape& g, const Vec3& scale, ShapeKey& key, float& volume) {
    key = keyOf(g, scale, volume);
    // A new key makes an entry with no shape and no users, filled in on the next lines. The volume
    // is set by keyOf in either case, so a shared shape still reports it.
    Entry& e = entries_[key];
    if (!e.shape) e.shape = makeShape(key);
    ++e.users;
    return e.shape.get();
}

// The last user's release deletes the shape. Callers therefore take it off their Bullet objects
// first, as those hold a plain pointer to it. An unknown key is ignored.
void ShapeCache::release(const ShapeKey& key) {
    auto it = entries_.find(key);
    if (it != entries_.end() && --it->second.users <= 0) entries_.erase(it);
}

// ---------------- registration ----------------

void World::markCollider(ColliderState& c) {
    // The flag keeps a state in its list at most once, which is why the remove functions can drop
    // it with a single eraseValue. markBody and markJoint work the same way.
    if (c.dirty) return;
    c.dirty = true;
    dirtyColliders_.push_back(&c);
}

void World::markBody(BodyState& b) {
    if (b.dirty) return;
    b.dirty = true;
    dirtyBodies_.push_back(&b);
}

void World::markJoint(JointState& j) {
    if (j.dirty) return;
    j.dirty = true;
    dirtyJoints_.push_back(&j);
}

// Registers the collider without touching Bullet; its owner and its collision object are settled
// in the next flush. A second call for the same collider does nothing.
void World::addCollider(Collider& c) {
    if (c.state_) return;
    ColliderState* s;
    if (freeColliders_.empty()) {
        // The id equals the position in the pool. The pool is a deque, so growing it at the end
        // leaves pointers to earlier states valid.
        const uint32_t slot = uint32_t(colliderPool_.size());
        s = &colliderPool_.emplace_back();
        s->id = slot;
    } else {
        s = freeColliders_.back();
        freeColliders_.pop_back();
    }
    s->collider = &c;
    s->index = colliders_.size();
    c.state_ = s;
    colliders_.push_back(s);
    // staticPlaced_ must grow and shrink together with colliders_, as both are read by the same
    // index.
    staticPlaced_.push_back(0);
    markCollider(*s);
}

void World::removeCollider(Collider& c) {
    ColliderState* s = c.state_;
    if (!s) return;
    // Done while the id still belongs to this collider, before the slot can go to another one.
    purgePairs(s->id);
    if (BodyState* b = s->owner) {
        // The body leaves Bullet and lets go of its parts before this shape may be freed, since
        // its compound or a follower may point at it. The next flush builds the body again from
        // the colliders that remain.
        takeOutBody(*b);
        dropParts(*b);
        eraseValue(b->colliders, s);
        markBody(*b);
        s->owner = nullptr;
    }
    // Must come before removeColliderSlot, because it clears staticPlaced_ through the collider's
    // current index.
    takeOutStatic(*s);
    releaseShape(*s);
    if (s->dirty) eraseValue(dirtyColliders_, s);
    c.state_ = nullptr;
    removeColliderSlot(s->index);
    const uint32_t slot = s->id;
    // Resets every field to its default at the same address. The id is put back afterwards, as it
    // names the slot and not the collider.
    std::destroy_at(s);
    std::construct_at(s);
    s->id = slot;
    freeColliders_.push_back(s);
}

void World::colliderChanged(Collider& c) {
    if (c.state_) markCollider(*c.state_);
}

void World::addBody(RigidBody& rc) {
    if (rc.state_) return;
    BodyState* s;
    if (freeBodies_.empty()) {
        s = &bodyPool_.emplace_back();
    } else {
        s = freeBodies_.back();
        freeBodies_.pop_back();
    }
    const float mass = rc.isKinematic_ ? 0.f : rc.mass_;
    // A provisional mass until the first rebuild: mass 2 gives an inertia of 0.8 about each axis.
    // For a dynamic body applyBodySettings then works it out from the real shape.
    s->rb->setMassProps(mass, btVector3(1, 1, 1) * (mass * 0.4f));
    s->component = &rc;
    s->world = this;
    s->main.object = s->rb;
    s->main.body = s;
    s->rb->setUserPointer(&s->main);
    // removeBody saves the velocities and the sleep state in the component, so a body that is
    // removed and added again carries on with them.
    s->rb->setLinearVelocity(toBt(rc.velocity_));
    s->rb->setAngularVelocity(toBt(rc.angularVelocity_));
    // For a kinematic body the sleep state lives in this flag, because rebuildBody holds Bullet's
    // own activation state at DISABLE_DEACTIVATION.
    s->kinematicSleeping = rc.sleeping_;
    if (rc.sleeping_ && !rc.isKinematic_) s->rb->forceActivationState(ISLAND_SLEEPING);
    s->index = bodies_.size();
    rc.state_ = s;
    bodies_.push_back(s);
    idle_.push_back(0);
    BodyState& b = *s;
    markBody(b);
    writeOrderStale_ = true;
    // Colliders at and below may belong to this body now.
    markCollidersBelow(rc.object());
    // A joint may have been waiting for this very body. Marking leaves waitingJoints_ as it is, so
    // the loop is sound; flush takes the joint off that list when it tries again.
    for (JointState* j : waitingJoints_) markJoint(*j);
}

void World::markCollidersBelow(SceneObject& o) {
    // As getComponentsInChildren<Collider>() finds them (active objects only), without its list.
    if (!o.activeInHierarchy() && o.scene()) return;
    // A collider that is not registered has no state and is passed over; it finds its owner in the
    // flush after it registers.
    for (auto& c : o.components())
        if (!c->destroyed() && c->type().isA(Collider::staticType()))
            if (ColliderState* s = static_cast<Collider*>(c.get())->state_) markCollider(*s);
    // Goes on below nested bodies too. Marking a collider there does not change its owner, since
    // flush looks for the nearest body again.
    for (int i = 0; i < o.node().childCount(); ++i) markCollidersBelow(o.node().child(i)->object());
}

void World::removeBody(RigidBody& rc) {
    BodyState* s = rc.state_;
    if (!s) return;
    takeOutBody(*s);
    dropParts(*s);
    // Read from Bullet before the state is destroyed further down.
    rc.velocity_ = toVec(s->rb->getLinearVelocity());
    rc.angularVelocity_ = toVec(s->rb->getAngularVelocity());
    rc.sleeping_ = s->rb->isKinematicObject() ? s->kinematicSleeping : s->rb->getActivationState() == ISLAND_SLEEPING;
    // The colliders outlive the body. Marked without an owner, each goes to the next registered
    // body above it or becomes static in the next flush.
    for (ColliderState* c : s->colliders) {
        c->owner = nullptr;
        markCollider(*c);
    }
    s->colliders.clear();
    // A copy, because unlinkJoint erases the joint from the body's own list during the loop.
    auto joints = s->joints;
    for (JointState* j : joints) {
        // Clears the joint's pointers to this state before it is destroyed. The joint is then
        // marked, and linkJoint decides whether it has to wait for a body.
        unlinkJoint(*j);
        markJoint(*j);
    }
    if (s->dirty) eraseValue(dirtyBodies_, s);
    rc.state_ = nullptr;
    // writeOrder_ may still hold this state, so it has to be made again before the next write
    // back.
    writeOrderStale_ = true;
    removeBodySlot(s->index);
    std::destroy_at(s);
    std::construct_at(s);
    freeBodies_.push_back(s);
}

// Makes in idle_ the same swap that swapRemove makes in bodies_, so the moved body keeps its flag.
void World::removeBodySlot(size_t index) {
    idle_[index] = idle_.back();
    idle_.pop_back();
    swapRemove(bodies_, index);
}

void World::removeColliderSlot(size_t index) {
    staticPlaced_[index] = staticPlaced_.back();
    staticPlaced_.pop_back();
    swapRemove(colliders_, index);
}

void World::bodyNeedsRebuild(RigidBody& rc) {
    if (rc.state_) markBody(*rc.state_);
}

void World::addJoint(Joint& jc) {
    if (jc.state_) return;
    // Each state has its own allocation, so the pointers held by the component, the bodies and the
    // lists survive growth and swaps in joints_.
    auto s = std::make_unique<JointState>();
    s->joint = &jc;
    s->index = joints_.size();
    jc.state_ = s.get();
    joints_.push_back(std::move(s));
    markJoint(*jc.state_);
}

void World::removeJoint(Joint& jc) {
    JointState* s = jc.state_;
    if (!s) return;
    // Takes the joint out of Bullet, out of both bodies' lists and out of the waiting list. Only
    // then may swapRemove free the state those places pointed to.
    unlinkJoint(*s);
    if (s->dirty) eraseValue(dirtyJoints_, s);
    jc.state_ = nullptr;
    swapRemove(joints_, s->index);
}

void World::jointChanged(Joint& jc) {
    if (jc.state_) markJoint(*jc.state_);
}

// The nearest registered body on the collider's node or above it wins. A RigidBody without a state
// is passed over and the search goes on upward.
BodyState* World::resolveOwner(const Collider& c) const {
    for (const Node* n = &c.node(); n; n = n->parent())
        for (auto& comp : n->object().components())
            if (!comp->destroyed() && comp->type().isA(RigidBody::staticType()))
                if (BodyState* b = static_cast<RigidBody*>(comp.get())->state_) return b;
    return nullptr;
}

void World::attach(ColliderState& c, BodyState* owner) {
    if (c.owner == owner) return;
    // The old body is taken apart before it loses the collider, as its Bullet shape may still
    // contain it. Both the old and the new owner are marked, since both have a different set of
    // parts now.
    if (BodyState* old = c.owner) {
        takeOutBody(*old);
        dropParts(*old);
        eraseValue(old->colliders, &c);
        markBody(*old);
    }
    takeOutStatic(c);
    c.owner = owner;
    if (owner) {
        owner->colliders.push_back(&c);
        markBody(*owner);
    }
}

// ---------------- building ----------------

void World::flush() {
    // A nested call, for example through prepare, returns at once; the outer one goes on working
    // through the lists.
    if (flushing_) return;
    flushing_ = true;
    // The order matters: settling colliders marks bodies, and rebuilding bodies marks their joints
    // and changes the frames joints are built on. The loops go by index because a list may grow,
    // and so move in memory, while it is walked.
    for (size_t i = 0; i < dirtyColliders_.size(); ++i) {
        ColliderState& c = *dirtyColliders_[i];
        // Cleared before the work, so that a mark made meanwhile adds the item again and is not
        // lost.
        c.dirty = false;
        BodyState* owner = resolveOwner(*c.collider);
        if (owner != c.owner) attach(c, owner);
        else if (owner) markBody(*owner);
        // Reached both by a collider that was static already and by one that attach has just freed
        // from its body.
        if (!owner) buildStatic(c);
    }
    dirtyColliders_.clear();
    for (size_t i = 0; i < dirtyBodies_.size(); ++i) {
        BodyState& b = *dirtyBodies_[i];
        b.dirty = false;
        rebuildBody(b);
    }
    dirtyBodies_.clear();
    for (size_t i = 0; i < dirtyJoints_.size(); ++i) {
        JointState& j = *dirtyJoints_[i];
        j.dirty = false;
        // Always starts from an unlinked joint: this also takes it off the waiting list, so
        // linkJoint can add it again without a duplicate.
        unlinkJoint(j);
        linkJoint(j);
    }
    dirtyJoints_.clear();
    flushing_ = false;
}

void World::refreshShape(ColliderState& c) {
    const Vec3 scale = absScale(c.collider->node());
    const ColliderShape g = c.collider->shape();
    // With equal geometry and scale, the shape, its volume and inNode all stay as they are.
    if (c.shape && sameShape(g, c.builtShape) && scale == c.builtScale) return;
    // May delete the old shape, so the caller must already have taken it off any Bullet object.
    // buildStatic and rebuildBody do that first.
    releaseShape(c);
    c.shape = shapes_.acquire(g, scale, c.shapeKey, c.volume);
    c.inNode.setIdentity();
    // Scaled here because poseOf carries no scale: a centre of (0, 1, 0) at scale 2 sits 2 above
    // the node.
    c.inNode.setOrigin(toBt(g.center * scale));
    c.builtShape = g;
    c.builtScale = scale;
}

void World::releaseShape(ColliderState& c) {
    if (!c.shape) return;
    shapes_.release(c.shapeKey);
    c.shape = nullptr;
}

void World::takeOutStatic(ColliderState& c) {
    if (!c.actor) return;
    staticPlaced_[c.index] = 0;
    // Bullet's world and awakeStatics_ hold plain pointers, so both must let go before the actor
    // is freed.
    if (c.actor->inWorld) world_->removeCollisionObject(c.actor->object);
    if (c.awakeStatic) {
        eraseValue(awakeStatics_, &c);
        c.awakeStatic = false;
    }
    c.actor.reset();
}

// Needs a built actor. The flag keeps the collider in awakeStatics_ once, even when it moves again
// before the list is emptied.
void World::wakeStatic(ColliderState& c) {
    c.actor->object->forceActivationState(ACTIVE_TAG);
    if (!c.awakeStatic) {
        c.awakeStatic = true;
        awakeStatics_.push_back(&c);
    }
}

void World::buildStatic(ColliderState& c) {
    // First, so that refreshShape cannot free a shape still in use by the old object.
    takeOutStatic(c);
    refreshShape(c);
    const bool trigger = c.collider->isTrigger();
    c.actor = std::make_unique<Actor>();
    Actor& a = *c.actor;
    a.owned = std::make_unique<btCollisionObject>();
    a.object = a.owned.get();
    ColliderState* self = &c;
    a.setParts(&self, 1);
    a.trigger = trigger;
    btCollisionObject& o = *a.object;
    o.setCollisionShape(c.shape);
    o.setUserPointer(&a);
    o.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    const Node& n = c.collider->node();
    o.setWorldTransform(poseOf(n) * c.inNode);
    c.inActor.setIdentity();
    c.onOwnerNode = false;
    // Records the node version this placement came from, so syncFromNodes leaves the collider
    // alone until the node changes again.
    c.seenVersion = n.version();
    world_->addCollisionObject(&o, trigger ? kStaticTrigger : kStaticSolid, trigger ? kStaticTriggerMask : kStaticSolidMask);
    a.inWorld = true;
    staticPlaced_[c.index] = 1;
    // Awake for one step, so that it meets bodies that are already asleep.
    wakeStatic(c);
}

// Takes the body, its constraints and its trigger objects out of Bullet's world but keeps the
// objects themselves. The flags make a second call harmless, which matters as removal and rebuild
// may both call it.
void World::takeOutBody(BodyState& b) {
    // Makes syncFromNodes look at the body again until a rebuild decides anew whether it is idle.
    idle_[b.index] = 0;
    // Constraints go before the body they refer to. Unlinked joints are marked too, as the rebuilt
    // body may be what lets them act.
    for (JointState* j : b.joints) {
        if (j->linked) {
            world_->removeConstraint(j->constraint.get());
            j->linked = false;
        }
        markJoint(*j);
    }
    if (b.main.inWorld) {
        world_->removeRigidBody(b.rb);
        b.main.inWorld = false;
    }
    for (ColliderState* f : b.followers)
        if (f->actor && f->actor->inWorld) {
            world_->removeCollisionObject(f->actor->object);
            f->actor->inWorld = false;
        }
}

void World::dropParts(BodyState& b) {
    // The empty shape goes in before the compound is freed, so the body never points at a deleted
    // shape.
    b.rb->setCollisionShape(&b.empty);
    b.compound.reset();
    b.main.setParts(nullptr, 0);
    for (ColliderState* f : b.followers) {
        if (!f->actor) continue;
        if (f->actor->inWorld) world_->removeCollisionObject(f->actor->object);
        // The body's ignore list holds plain pointers to these objects, so the entry is taken out
        // before the object is freed.
        b.rb->setIgnoreCollisionCheck(f->actor->object, false);
        f->actor.reset();
    }
    b.followers.clear();
}

void World::rebuildBody(BodyState& b) {
    ++rebuilds_;
    RigidBody& rc = *b.component;
    btRigidBody& rb = *b.rb;
    const Node& node = rc.node();
    const btTransform pose = poseOf(node);
    // Where the node was at the last step, so that a kinematic body keeps its speed.
    const btTransform lastNodePose = b.built ? rb.getInterpolationWorldTransform() * b.offsetInverse : pose;
    // From here on the old shapes may be freed by refreshShape, so nothing in Bullet may use them.
    // The last pose was read above because it needs the old offset, which is replaced below.
    takeOutBody(b);
    dropParts(b);

    const btTransform poseInverse = pose.inverse();
    // Members reused between rebuilds to save allocations; flush does not nest, so two rebuilds
    // never share them.
    auto& solids = scratchSolids_;
    auto& triggers = scratchTriggers_;
    solids.clear();
    triggers.clear();
    b.hasChildColliders = false;
    for (ColliderState* c : b.colliders) {
        refreshShape(*c);
        const Node& cn = c->collider->node();
        c->onOwnerNode = &cn == &node;
        if (c->onOwnerNode) {
            c->inBodyNode = c->inNode;
        } else {
            // Example without rotation: a body node at x = 2 and a child node at x = 5 with its
            // centre at 0 give x = 3 in the body's frame.
            c->inBodyNode = poseInverse * poseOf(cn) * c->inNode;
            b.hasChildColliders = true;
        }
        c->seenVersion = cn.version();
        (c->collider->isTrigger() ? triggers : solids).push_back(c);
    }
    // Solid colliders make the body; triggers ride along as objects of their own. A body made of
    // triggers only is itself a trigger (it falls through everything).
    std::vector<ColliderState*>& mainParts = solids.empty() ? triggers : solids;
    // A body without colliders is no trigger: it keeps the empty shape and, if dynamic, still
    // falls.
    b.main.trigger = solids.empty() && !triggers.empty();
    b.main.setParts(mainParts.data(), mainParts.size());
    btCollisionShape* shape = &b.empty;
    b.offset.setIdentity();
    if (mainParts.size() == 1) {
        shape = mainParts[0]->shape;
        // With one part no compound is needed: the body's frame is simply the shape's own frame,
        // so the part sits at identity in it.
        b.offset = mainParts[0]->inBodyNode;
        mainParts[0]->inActor.setIdentity();
    } else if (mainParts.size() > 1) {
        btVector3 centre(0, 0, 0);
        float total = 0.f;
        for (ColliderState* p : mainParts) {
            // Bullet takes a body's origin as its centre of mass, so the origin goes to the mean
            // of the parts weighted by volume: volume 1 at x = 0 and volume 3 at x = 4 give x = 3.
            // The floor keeps the total above zero for tiny parts.
            const float w = std::max(p->volume, 1e-9f);
            centre += p->inBodyNode.getOrigin() * w;
            total += w;
        }
        b.offset.setOrigin(centre / total);
        b.compound = std::make_unique<btCompoundShape>(true, int(mainParts.size()));
        const btTransform inverse = b.offset.inverse();
        for (ColliderState* p : mainParts) {
            p->inActor = inverse * p->inBodyNode;
            // Children are added in the order given to setParts, so a child's index in the
            // compound is also its index in main.parts. partAt and moveOnBody depend on that.
            b.compound->addChildShape(p->inActor, p->shape);
        }
        shape = b.compound.get();
    }
    b.offsetInverse = b.offset.inverse();
    rb.setCollisionShape(shape);

    int flags = rb.getCollisionFlags();
    flags = b.main.trigger ? flags | btCollisionObject::CF_NO_CONTACT_RESPONSE
                           : flags & ~btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (rc.isKinematic_) {
        // Switching from dynamic to kinematic: the sleep state is saved before Bullet's is
        // overwritten below. On the first build the value set by addBody stands.
        if (b.built && !rb.isKinematicObject()) b.kinematicSleeping = rb.getActivationState() == ISLAND_SLEEPING;
        rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.setMassProps(0.f, btVector3(0, 0, 0));
        rb.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        const bool wasKinematic = rb.isKinematicObject() || rb.getActivationState() == DISABLE_DEACTIVATION;
        rb.setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        if (wasKinematic) {
            // Forced, because Bullet's plain setter does not leave DISABLE_DEACTIVATION. A body
            // turned dynamic again resumes asleep or awake as it was remembered.
            rb.forceActivationState(b.kinematicSleeping ? ISLAND_SLEEPING : ACTIVE_TAG);
            rb.setDeactivationTime(0.f);
        }
    }
    const btTransform placed = pose * b.offset;
    rb.setWorldTransform(placed);
    // Bullet derives a kinematic body's velocity from the step between these two transforms. The
    // old node pose is combined with the new offset, so a shifted centre alone does not count as
    // motion. A dynamic body gets the same pose twice.
    rb.setInterpolationWorldTransform(rc.isKinematic_ ? lastNodePose * b.offset : placed);

    // Mass first: Bullet files a body as static or not when it is added.
    b.built = true;
    // Needs the shape and b.built set above: the inertia is worked out from the shape, and the
    // mass is skipped for a body that is not built.
    applyBodySettings(b);
    int group = b.main.trigger ? kBodyTrigger : rc.isKinematic_ ? kKinematicSolid : kDynamicSolid;
    int mask = b.main.trigger ? kBodyTriggerMask : rc.isKinematic_ ? kKinematicSolidMask : kDynamicSolidMask;
    // A kinematic body that detects no collisions stays out of Bullet's world altogether: in it,
    // even with an empty mask, every move would still cost a broadphase update (a crowd's idle
    // limbs). A dynamic one stays in, with an empty mask, so that it still falls.
    if (!rc.detectCollisions_) group = mask = 0;
    if (rc.detectCollisions_ || !rc.isKinematic_) {
        world_->addRigidBody(&rb, group, mask);
        b.main.inWorld = true;
    }

    // Without solids the triggers already form the main shape and need no objects of their own.
    if (!solids.empty()) {
        for (ColliderState* t : triggers) {
            t->actor = std::make_unique<Actor>();
            Actor& a = *t->actor;
            a.owned = std::make_unique<btCollisionObject>();
            a.object = a.owned.get();
            a.body = &b;
            a.setParts(&t, 1);
            a.trigger = true;
            btCollisionObject& o = *a.object;
            o.setCollisionShape(t->shape);
            o.setUserPointer(&a);
            o.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            o.forceActivationState(DISABLE_DEACTIVATION);
            // Kept relative to the body's frame, so that placeFollowers can move the trigger with
            // one multiplication.
            t->inActor = b.offsetInverse * t->inBodyNode;
            o.setWorldTransform(placed * t->inActor);
            // Colliders of one body never meet each other.
            rb.setIgnoreCollisionCheck(&o, true);
            o.setIgnoreCollisionCheck(&rb, true);
            // Checks against the followers made so far, so each pair is set once, in both
            // directions.
            for (ColliderState* other : b.followers) {
                o.setIgnoreCollisionCheck(other->actor->object, true);
                other->actor->object->setIgnoreCollisionCheck(&o, true);
            }
            if (rc.detectCollisions_) {
                world_->addCollisionObject(&o, kBodyTrigger, kBodyTriggerMask);
                a.inWorld = true;
            }
            b.followers.push_back(t);
        }
    }
    // The version and the placed pose are recorded together, so neither syncFromNodes nor
    // writeBack takes this placement for a new move.
    b.seenVersion = node.version();
    b.lastWritten = placed;
    b.depth = depthOf(node);
    // While the flag is set, syncFromNodes passes over the body, so moves of its node reach Bullet
    // at the next rebuild.
    idle_[b.index] = !b.main.inWorld && rc.isKinematic_ && !b.hasChildColliders;
    writeOrderStale_ = true;
}

void World::applyBodySettings(BodyState& b) {
    RigidBody& rc = *b.component;
    btRigidBody& rb = *b.rb;
    // Bullet's damping is the share of speed lost in one second: drag 1 gives 1 - exp(-1), about
    // 0.63, and so a decay of exp(-drag * t) whatever the step length. Negative drag counts as 0.
    rb.setDamping(1.f - std::exp(-std::max(rc.drag_, 0.f)), 1.f - std::exp(-std::max(rc.angularDrag_, 0.f)));
    rb.setLinearFactor(linearFactor(rc.constraints_));
    rb.setAngularFactor(angularFactor(rc.constraints_));
    // Removes the speed a body already has along an axis that has just been frozen.
    rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
    // A kinematic body keeps the zero mass from rebuildBody.
    if (!rc.isKinematic_ && b.built) {
        btVector3 inertia(1, 1, 1);
        btCollisionShape* shape = rb.getCollisionShape();
        // btEmptyShape has no inertia to calculate, so a body without colliders gets a plain one:
        // mass 2 gives 0.8 about each axis.
        if (shape == &b.empty) inertia *= rc.mass_ * 0.4f;
        else shape->calculateLocalInertia(rc.mass_, inertia);
        rb.setMassProps(rc.mass_, inertia);
        rb.updateInertiaTensor();
    }
    if (rc.useGravity_) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(toBt(gravity_));
    } else {
        // Without the flag, adding the body to the world would give it the world's gravity again.
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
}

void World::placeFollowers(BodyState& b, const btTransform& bodyPose) {
    // Each follower has an actor: rebuildBody lists it after making one, and dropParts clears both
    // together.
    for (ColliderState* f : b.followers) f->actor->object->setWorldTransform(bodyPose * f->inActor);
}

// ---------------- joints ----------------

void World::unlinkJoint(JointState& j) {
    // takeOutBody may already have removed the constraint and cleared the flag; otherwise it must
    // leave the world before it is freed.
    if (j.linked) world_->removeConstraint(j.constraint.get());
    j.linked = false;
    j.constraint.reset();
    if (j.a) eraseValue(j.a->joints, &j);
    if (j.b) eraseValue(j.b->joints, &j);
    j.a = j.b = nullptr;
    if (j.waiting) {
        eraseValue(waitingJoints_, &j);
        j.waiting = false;
    }
}

void World::linkJoint(JointState& j) {
    Joint& jc = *j.joint;
    BodyState* a = nullptr;
    bool hasBody = false;
    for (auto& c : jc.object().components()) {  // as getComponents<RigidBody>(), without its list
        if (c->destroyed() || !c->type().isA(RigidBody::staticType())) continue;
        // Tells a missing RigidBody, which is logged once, from one that is there but not
        // registered yet, which waits silently.
        hasBody = true;
        if (BodyState* s = static_cast<RigidBody*>(c.get())->state_) {
            a = s;
            break;
        }
    }
    if (!hasBody && !j.complained) {
        log::error("physics: the joint on '" + jc.object().name() + "' needs a RigidBody on the same object; it does nothing");
        j.complained = true;
    }
    // Tells a joint that names another body from one tied to the world. If the named body cannot
    // be found or is not registered, the joint waits instead of fixing itself to the world.
    const bool wantsOther = jc.connectedBody_.handle().generation != 0;
    RigidBody* other = jc.connectedBody_.get();
    BodyState* b = other ? other->state_ : nullptr;
    if (!a || (wantsOther && !b)) {
        j.waiting = true;
        waitingJoints_.push_back(&j);
        return;
    }
    if (a == b) {
        if (!j.complained) log::error("physics: the joint on '" + jc.object().name() + "' connects its body to itself");
        j.complained = true;
        return;
    }
    j.a = a;
    j.b = b;
    // Listed on the bodies before the checks below, so that even a joint without a constraint is
    // marked and tried again when either body is rebuilt.
    a->joints.push_back(&j);
    if (b) b->joints.push_back(&j);
    const bool anyDynamic = !a->component->isKinematic_ || (b && !b->component->isKinematic_);
    // Two kinematic bodies, or a kinematic one tied to the world, leave nothing for the solver to
    // move.
    if (!a->main.inWorld || (b && !b->main.inWorld) || !anyDynamic) return;

    // Taken once, from the poses at the first successful link, and kept in the component. A relink
    // after a rebuild uses the same frames, so a joint pulled out of place at that moment does not
    // adopt the error as its rest pose.
    if (!jc.framesTaken_) {
        const Node& na = jc.node();
        const Vec3 anchor = na.transformPoint(jc.anchor_);
        Vec3 axis = na.rotation() * jc.axis_;
        axis = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(1, 0, 0);
        const btTransform frame(frameFromAxis(axis), toBt(anchor));
        const btTransform inA = poseOf(na).inverse() * frame;
        // Without another body the frame stays in world coordinates, which suits Bullet's fixed
        // body.
        const btTransform inB = b ? poseOf(b->component->node()).inverse() * frame : frame;
        auto store = [](const btTransform& t, Vec3& origin, Quat& rotation) {
            origin = toVec(t.getOrigin());
            const btQuaternion q = t.getRotation();
            rotation = Quat(q.w(), q.x(), q.y(), q.z());
        };
        store(inA, jc.frameOriginA_, jc.frameRotationA_);
        store(inB, jc.frameOriginB_, jc.frameRotationB_);
        jc.framesTaken_ = true;
    }
    auto frame = [](const Vec3& o, const Quat& q) { return btTransform(btQuaternion(q.x, q.y, q.z, q.w), toBt(o)); };
    // The stored frames are relative to the nodes, but Bullet wants them relative to the body's
    // own frame, whose offset may differ after each rebuild.
    const btTransform inA = a->offsetInverse * frame(jc.frameOriginA_, jc.frameRotationA_);
    const btTransform inB = (b ? b->offsetInverse : btTransform::getIdentity()) * frame(jc.frameOriginB_, jc.frameRotationB_);
    btRigidBody& bodyB = b ? *b->rb : btTypedConstraint::getFixedBody();
    const JointLimits& lim = jc.limits_;
    switch (jc.type_) {
        case JointType::Point:
            j.constraint = std::make_unique<btPoint2PointConstraint>(*a->rb, bodyB, inA.getOrigin(), inB.getOrigin());
            break;
        case JointType::Hinge: {
            // Bullet turns hinges about the frame's z; ours turn about its x.
            const btTransform zToX(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI));
            auto hinge = std::make_unique<btHingeConstraint>(*a->rb, bodyB, inA * zToX, inB * zToX);
            // A low limit not below the high one means no limit, here and for the cone's twist.
            if (lim.low < lim.high) hinge->setLimit(radians(lim.low), radians(lim.high));
            j.constraint = std::move(hinge);
            break;
        }
        case JointType::ConeTwist:
        default: {
            const bool limited = lim.low < lim.high;
            // The cone's twist limit is symmetric, so an uneven range becomes a turned frame: low
            // -10 and high 50 give a middle of 20 and a span of 30 degrees to either side.
            const float middle = limited ? radians(0.5f * (lim.low + lim.high)) : 0.f;
            const float span = limited ? radians(0.5f * (lim.high - lim.low)) : SIMD_PI;
            const btTransform centred = inA * btTransform(btQuaternion(btVector3(1, 0, 0), middle));
            auto cone = std::make_unique<btConeTwistConstraint>(*a->rb, bodyB, centred, inB);
            cone->setLimit(radians(std::max(lim.swing1, 0.f)), radians(std::max(lim.swing2, 0.f)), span);
            j.constraint = std::move(cone);
            break;
        }
    }
    // Bullet's flag disables collisions between the linked bodies, hence the negation.
    world_->addConstraint(j.constraint.get(), !jc.enableCollision_);
    j.linked = true;
}

// ---------------- placements ----------------

void World::syncFromNodes() {
    for (size_t i = 0; i < bodies_.size(); ++i) {
        if (idle_[i]) continue;
        BodyState& b = *bodies_[i];
        // A dirty body needs no move here: the flush at the end places it from its node.
        if (!b.built || b.dirty) continue;
        btRigidBody& rb = *b.rb;
        // Noted before the step, so that writeBack still writes the last pose of a body that falls
        // asleep during it.
        b.wasActive = rb.isActive();
        const Node& node = b.component->node();
        const uint32_t version = node.version();
        bool childMoved = false;
        if (b.hasChildColliders)
            for (ColliderState* c : b.colliders)
                if (!c->onOwnerNode && c->collider->node().version() != c->seenVersion) childMoved = true;
        if (version == b.seenVersion && !childMoved) continue;

        // Game code moved the node (or a parent). A new scale, or a collider that moved on its
        // body or left it, needs the body made again; anything else is a plain move.
        bool rebuild = false;
        const Vec3 scale = absScale(node);
        const btTransform pose = poseOf(node);
        for (ColliderState* c : b.colliders) {
            if (c->onOwnerNode) {
                if (scale != c->builtScale) rebuild = true;
                continue;
            }
            const Node& cn = c->collider->node();
            if (cn.version() == c->seenVersion) continue;
            if (absScale(cn) != c->builtScale) rebuild = true;
            const btTransform inBodyNode = pose.inverse() * poseOf(cn) * c->inNode;
            // A child's version also changes when it just rides along with its body; then its pose
            // relative to the body is nearly the same and nothing is done. When it cannot be moved
            // in place, marking the collider lets flush find its owner again.
            if (!nearlySame(inBodyNode, c->inBodyNode) && !moveOnBody(b, *c, inBodyNode)) markCollider(*c);
        }
        if (rebuild) {
            markBody(b);
            continue;
        }
        const btTransform placed = pose * b.offset;
        rb.setWorldTransform(placed);
        if (rb.isKinematicObject()) {
            // The interpolation transform is left at the last step's pose, from which Bullet
            // derives the kinematic speed. A dynamic body is set to the new pose in both
            // transforms and woken, so the jump does not count as motion.
            b.kinematicSleeping = false;
        } else {
            rb.setInterpolationWorldTransform(placed);
            rb.activate(true);
        }
        placeFollowers(b, placed);
        b.seenVersion = version;
        // Keeps writeBack from writing this same pose back to the node.
        b.lastWritten = placed;
        if (b.hasChildColliders)
            for (ColliderState* c : b.colliders) c->seenVersion = c->collider->node().version();
        const int depth = depthOf(node);
        // The node was moved under another parent, which may change its place in the write order.
        if (depth != b.depth) {
            b.depth = depth;
            writeOrderStale_ = true;
        }
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
        if (!staticPlaced_[i]) continue;
        ColliderState& c = *colliders_[i];
        if (c.owner || !c.actor || c.dirty) continue;
        const Node& n = c.collider->node();
        const uint32_t version = n.version();
        if (version == c.seenVersion) continue;
        c.seenVersion = version;
        // A static collider that now lies below a registered body must join it, and a new scale
        // needs another shape; both go through flush.
        if (resolveOwner(*c.collider) || absScale(n) != c.builtScale) {
            markCollider(c);
            continue;
        }
        btCollisionObject& o = *c.actor->object;
        o.setWorldTransform(poseOf(n) * c.inNode);
        // Brings the broadphase box to the new place, and waking the collider lets it meet bodies
        // that are asleep there.
        world_->updateSingleAabb(&o);
        wakeStatic(c);
    }
    // One flush after both loops, so a body marked for several reasons is rebuilt once.
    if (!dirtyColliders_.empty() || !dirtyBodies_.empty() || !dirtyJoints_.empty()) flush();
}

// A collider that moved on a kinematic body it still belongs to (a car's parts tilting as it
// steers) is moved in place: its child of the compound shape, or its own trigger object. The
// body keeps its frame, so nothing else changes and nothing is rebuilt (a rebuild would
// allocate every step the car turns). Anything else is made again by the caller.
bool World::moveOnBody(BodyState& b, ColliderState& c, const btTransform& inBodyNode) {
    // A dynamic body is excluded because its centre of mass depends on where its parts are.
    if (!b.rb->isKinematicObject() || resolveOwner(*c.collider) != &b) return false;
    const btTransform inActor = b.offsetInverse * inBodyNode;
    // Only the stored frame changes for a trigger with its own object; placeFollowers, called
    // later by syncFromNodes, moves the object itself.
    if (c.actor && c.actor->body == &b) {
        c.inBodyNode = inBodyNode;
        c.inActor = inActor;
        return true;
    }
    // With a single part the body's frame is the shape's frame, so there is no child to move and
    // the body has to be rebuilt.
    if (!b.compound) return false;
    const auto& parts = b.main.parts;
    const auto it = std::find(parts.begin(), parts.end(), &c);
    if (it == parts.end()) return false;
    c.inBodyNode = inBodyNode;
    c.inActor = inActor;
    // The position in main.parts is the child's index in the compound. The last argument has
    // Bullet recalculate the compound's bounds.
    b.compound->updateChildTransform(int(it - parts.begin()), inActor, true);
    return true;
}

void World::writeBack() {
    if (writeOrderStale_) {
        // Only bodies Bullet moves are written back: every change of that is a rebuild, which
        // makes the order stale. Sorted in place (a stable sort would allocate).
        writeOrder_.clear();
        for (size_t i = 0; i < bodies_.size(); ++i)
            if (!idle_[i] && bodies_[i]->main.inWorld && !bodies_[i]->rb->isKinematicObject())
                writeOrder_.push_back(bodies_[i]);
        // The index breaks ties between equal depths, so the order is fully determined without a
        // stable sort.
        std::sort(writeOrder_.begin(), writeOrder_.end(), [](const BodyState* x, const BodyState* y) {
            return x->depth != y->depth ? x->depth < y->depth : x->index < y->index;
        });
        writeOrderStale_ = false;
    }
    // A parent's write carries its child nodes along, so the child's own world pose must be
    // written after it.
    for (BodyState* b : writeOrder_) {
        if (!b->main.inWorld) continue;
        btRigidBody& rb = *b->rb;
        if (rb.isKinematicObject() || (!rb.isActive() && !b->wasActive)) continue;
        const btTransform& placed = rb.getWorldTransform();
        // Exact on purpose: an unmoved body leaves its node's version alone.
        if (placed == b->lastWritten) continue;
        b->lastWritten = placed;
        Node& node = b->component->node();
        // Undoes the offset: the body's frame sits at its centre, while the node has its own
        // origin.
        placeNode(node, placed * b->offsetInverse);
        // The write itself changes the version. Without recording it, the next sync would take it
        // for a move by game code and wake the body.
        b->seenVersion = node.version();
        if (b->hasChildColliders)
            for (ColliderState* c : b->colliders) c->seenVersion = c->collider->node().version();
        placeFollowers(*b, placed);
    }
}

}  // namespace engine::physics_detail

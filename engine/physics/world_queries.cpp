// Queries of the physics world: ray casts and sphere overlaps.
#include "engine/physics/world.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {

// Keeps the child index of the nearest hit beside what the base class records. Bullet hands over
// only hits no farther than the closest so far, so overwriting part on each call leaves it
// matching m_collisionObject.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, bool triggers)
        : ClosestRayResultCallback(from, to), hitTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // This override replaces Bullet's group and mask test. A proxy in group 0 is skipped
        // whatever hitTriggers says.
        if (proxy->m_collisionFilterGroup == 0) return false;
        const Actor* a = actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return a && (hitTriggers || !a->trigger);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // Without local shape info the index is -1, and raycast passes that on to partAt as it is.
        part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    bool hitTriggers;
    int part = -1;
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* p, bool triggers, std::vector<Collider*>& out)
        : probe(p), includeTriggers(triggers), found(out) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_collisionFilterGroup == 0) return false;
        const Actor* a = actorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return a && (includeTriggers || !a->trigger);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet can also report points that are still a small gap apart; only touching or
        // overlapping ones count.
        if (cp.getDistance() > 0.f) return 0;
        // The probe may come as either object, so the index to look up is the one belonging to the
        // other side.
        const bool firstIsProbe = w0->getCollisionObject() == probe;
        const Actor* a = actorOf(firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject());
        if (!a) return 0;
        const ColliderState* c = a->partAt(firstIsProbe ? index1 : index0);
        // A collider can yield several contact points; the search lists it once, in the order
        // first met.
        if (c && std::find(found.begin(), found.end(), c->collider) == found.end()) found.push_back(c->collider);
        return 0;
    }
    const btCollisionObject* probe;
    bool includeTriggers;
    std::vector<Collider*>& found;
};

}  // namespace

bool World::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, bool hitTriggers) {
    hit = RaycastHit{};
    // A zero direction cannot be normalized. The negated comparison turns away a NaN distance as
    // well as zero and negative ones.
    if (glm::length(direction) < 1e-9f || !(maxDistance > 0.f)) return false;
    flush();
    syncFromNodes();
    const btVector3 from = toBt(origin);
    const btVector3 to = from + toBt(glm::normalize(direction)) * maxDistance;
    RayCallback cb(from, to, hitTriggers);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    const Actor* a = actorOf(cb.m_collisionObject);
    const ColliderState* c = a ? a->partAt(cb.part) : nullptr;
    if (!c) return false;
    hit.collider = c->collider;
    hit.body = c->owner ? c->owner->component : nullptr;
    hit.point = toVec(cb.m_hitPointWorld);
    hit.normal = toVec(cb.m_hitNormalWorld.normalized());
    // The ray is exactly maxDistance long, so the fraction scales straight to a distance: 0.25 of
    // a 40 unit ray is 10.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return true;
}

std::vector<Collider*> World::overlapSphere(const Vec3& center, float radius, bool includeTriggers) {
    std::vector<Collider*> found;
    if (!(radius > 0.f)) return found;
    flush();
    syncFromNodes();
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), toBt(center)));
    // The callback holds a reference to found and fills it during contactTest. The probe lives on
    // the stack and is never added to the world.
    OverlapCallback cb(&probe, includeTriggers, found);
    world_->contactTest(&probe, cb);
    return found;
}

}  // namespace engine::physics_detail

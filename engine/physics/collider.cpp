/*
 * Ties colliders to the physics world and works out their world-space boxes. Enabling and
 * disabling add and remove a collider, while the shape setters store a value and call
 * geometryChanged(), which drops the cached box and tells the world if the collider has state
 * there. Each subclass describes itself through shape(), so bounds() handles every kind in one
 * place.
 */
#include "engine/physics/collider.h"

#include <algorithm>

#include "engine/log/log.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/world.h"

namespace engine {

using physics_detail::worldOf;

void Collider::onEnable() {
    if (auto* w = worldOf(*this)) w->addCollider(*this);
}

void Collider::onDisable() {
    // Without state there is nothing to take out of the world.
    if (!state_) return;
    if (auto* w = worldOf(*this)) w->removeCollider(*this);
}

void Collider::setTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    if (state_)
        if (auto* w = worldOf(*this)) w->colliderChanged(*this);
}

void Collider::geometryChanged() {
    // Done even without world state, because bounds() also serves disabled colliders.
    boundsVersion_ = 0;
    if (state_)
        if (auto* w = worldOf(*this)) w->colliderChanged(*this);
}

// Looks at the collider's own node first, then climbs. A disabled body does not end the search, so
// an enabled one further up can still be found.
RigidBody* Collider::attachedRigidBody() const {
    for (const Node* n = &node(); n; n = n->parent())
        for (auto& c : n->object().components())
            if (c->type().isA(RigidBody::staticType()) && c->isActiveAndEnabled()) return static_cast<RigidBody*>(c.get());
    return nullptr;
}

Bounds Collider::bounds() const {
    const Node& n = node();
    // The cached box holds as long as the node's version is the one it was computed at.
    if (boundsVersion_ == n.version()) return boundsCache_;
    const Mat4& m = n.localToWorld();
    const ColliderShape g = shape();
    // The length of each matrix column is the node's world scale along that axis.
    const Vec3 axisScale(glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2])));
    Bounds b;
    b.center = Vec3(m * Vec4(g.center, 1.f));
    switch (g.kind) {
        case ColliderShape::Kind::Box: {
            const Vec3 half = glm::abs(g.size) * 0.5f;
            // Adds up how far each rotated half edge reaches along a world axis. A unit box turned
            // 45 degrees about z reaches 0.354 + 0.354 = 0.707 in x and y.
            for (int row = 0; row < 3; ++row)
                b.extents[row] = std::abs(m[0][row]) * half.x + std::abs(m[1][row]) * half.y + std::abs(m[2][row]) * half.z;
            break;
        }
        case ColliderShape::Kind::Sphere:
            b.extents = Vec3(std::abs(g.radius) * std::max({axisScale.x, axisScale.y, axisScale.z}));
            break;
        case ColliderShape::Kind::Capsule: {
            // bounds() can run before onEnable() has corrected a bad direction, so the index is
            // limited here too.
            const int axis = std::clamp(g.direction, 0, 2);
            const float r = std::abs(g.radius) * std::max(axisScale[(axis + 1) % 3], axisScale[(axis + 2) % 3]);
            // Half the length of the straight part, without the caps. With radius 0.5, height 2
            // and scale 3 along the axis only, that is 3 - 0.5 = 2.5; a capsule shorter than its
            // caps becomes a sphere.
            const float half = std::max(std::abs(g.height) * axisScale[axis] * 0.5f - r, 0.f);
            // An axis scaled to zero has no direction, and dividing by its length would give NaN.
            const Vec3 dir = axisScale[axis] > 0.f ? Vec3(m[axis]) / axisScale[axis] : Vec3(0.f);
            b.extents = glm::abs(dir) * half + Vec3(r);
            break;
        }
    }
    boundsCache_ = b;
    boundsVersion_ = n.version();
    return b;
}

// ---------------- shapes ----------------

void BoxCollider::setCenter(const Vec3& center) {
    // Stored before the notification, so shape() already returns the new value when the world
    // hears of the change.
    center_ = center;
    geometryChanged();
}

void BoxCollider::setSize(const Vec3& size) {
    size_ = size;
    geometryChanged();
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center_;
    s.size = size_;
    return s;
}

void SphereCollider::setCenter(const Vec3& center) {
    center_ = center;
    geometryChanged();
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    geometryChanged();
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center_;
    s.radius = radius_;
    return s;
}

void CapsuleCollider::setCenter(const Vec3& center) {
    center_ = center;
    geometryChanged();
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = radius;
    geometryChanged();
}

void CapsuleCollider::setHeight(float height) {
    height_ = height;
    geometryChanged();
}

void CapsuleCollider::setDirection(int axis) {
    if (axis < 0 || axis > 2) {
        log::error("CapsuleCollider on '" + object().name() + "': direction " + std::to_string(axis) +
                   " is not 0, 1 or 2; ignored");
        return;
    }
    direction_ = axis;
    geometryChanged();
}

void CapsuleCollider::onEnable() {
    // The direction is also a described field, which can be set without passing through
    // setDirection(). It is corrected before the base class adds the collider to the world.
    if (direction_ < 0 || direction_ > 2) {
        log::error("CapsuleCollider on '" + object().name() + "': direction " + std::to_string(direction_) +
                   " is not 0, 1 or 2; using 1 (y)");
        direction_ = 1;
    }
    Collider::onEnable();
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center_;
    s.radius = radius_;
    s.height = height_;
    s.direction = direction_;
    return s;
}

}  // namespace engine

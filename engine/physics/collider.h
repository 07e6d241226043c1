#pragma once
// Collision shapes on scene objects: boxes, spheres and capsules, each solid or a trigger volume.
//
// A collider belongs to the nearest enabled RigidBody on its own object or up its parents and
// moves with that body; without one it is static (it still follows its node when game code moves
// it). Centre and size are in the node's space, scaled by the node's world scale (lossyScale).
// Colliders on inactive objects and disabled colliders take no part in the simulation.
//
// Events, delivered by the PhysicsSystem in the fixed step right after the physics step, to every
// component (disabled ones too) of the collider's own object and, when different, of its body's
// object:
// - onTriggerEnter / onTriggerExit when a trigger starts or stops overlapping another collider.
//   A trigger reports overlaps with any collider as long as one side has a rigid body; two
//   colliders without bodies never report anything.
// - onContact once when two solid colliders start touching, if one side is a non-kinematic body.
// Leaves of a step are delivered before its enters. Disabling, deactivating or destroying a
// collider ends its overlaps silently: no leave is reported for them, then or later.
// A handler may destroy the other object or its own; later events of the same step that involve
// a destroyed collider are dropped.
#include <cstdint>

#include "engine/core/fields.h"
#include "engine/physics/bounds.h"

namespace engine {

class RigidBody;
namespace physics_detail {
struct ColliderState;
class World;
}  // namespace physics_detail

// A collider's geometry in its node's space, before the node's scale is applied.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center{0.f};
    Vec3 size{1.f};       // box: full size along each axis
    float radius = 0.5f;  // sphere and capsule
    float height = 2.f;   // capsule: end to end, caps included
    int direction = 1;    // capsule axis: 0 x, 1 y, 2 z
};

// Base of every collider: the trigger flag, the world bounds and the body it belongs to.
class Collider : public Component {
    ENGINE_COMPONENT(Collider, Component)
public:
    static void describe(TypeBuilder<Self>& t) { t.template field<&Self::isTrigger_>("isTrigger"); }

    bool isTrigger() const { return isTrigger_; }
    // Switches between trigger volume and solid; takes effect at the next physics step.
    void setTrigger(bool trigger);
    // The world axis-aligned box around the collider, computed from its node (also while it is
    // disabled). Cheap to call often: it is cached until the node or the geometry changes.
    Bounds bounds() const;
    // The nearest enabled RigidBody on this object or up its parents; nullptr for a static one.
    RigidBody* attachedRigidBody() const;
    // The geometry, for the physics system and for bounds().
    virtual ColliderShape shape() const = 0;

protected:
    void onEnable() override;
    void onDisable() override;
    // Subclasses call this after changing their geometry.
    void geometryChanged();

private:
    friend class physics_detail::World;
    bool isTrigger_ = false;
    physics_detail::ColliderState* state_ = nullptr;
    mutable uint32_t boundsVersion_ = 0;  // node version the cache was computed at; 0: stale
    mutable Bounds boundsCache_;
};

// A box of `size` around `center`.
class BoxCollider : public Collider {
    ENGINE_COMPONENT(BoxCollider, Collider)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::center_>("center");
        t.template field<&Self::size_>("size");
    }
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& center);
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& size);
    ColliderShape shape() const override;

private:
    Vec3 center_{0.f};
    Vec3 size_{1.f};
};

// A sphere of `radius` around `center`; the largest axis of the node's scale scales the radius.
class SphereCollider : public Collider {
    ENGINE_COMPONENT(SphereCollider, Collider)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::center_>("center");
        t.template field<&Self::radius_>("radius");
    }
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& center);
    float radius() const { return radius_; }
    void setRadius(float radius);
    ColliderShape shape() const override;

private:
    Vec3 center_{0.f};
    float radius_ = 0.5f;
};

// A capsule along axis `direction` (0 x, 1 y, 2 z), `height` from end to end, caps included.
class CapsuleCollider : public Collider {
    ENGINE_COMPONENT(CapsuleCollider, Collider)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::center_>("center");
        t.template field<&Self::radius_>("radius");
        t.template field<&Self::height_>("height");
        t.template field<&Self::direction_>("direction");
    }
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& center);
    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);
    int direction() const { return direction_; }
    // Values outside 0..2 are logged and ignored.
    void setDirection(int axis);
    ColliderShape shape() const override;

protected:
    void onEnable() override;

private:
    Vec3 center_{0.f};
    float radius_ = 0.5f;
    float height_ = 2.f;
    int direction_ = 1;
};

}  // namespace engine

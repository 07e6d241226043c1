#pragma once
// Joints hold two bodies together at an anchor: ragdoll limbs, hanging parts.
//
// A Joint sits on an object with a RigidBody and ties that body to `connectedBody` (or to a fixed
// point in the world when it is empty). The anchor is in the joint's node space (scaled); where
// it lies on the connected body is taken once, when the joint first comes to life, so the bodies
// keep the relative placement they had then. The joint acts while both bodies are simulated and
// at least one of them is dynamic; it is dropped when either goes and made again when both are
// back.
#include "engine/core/fields.h"

namespace engine {

class RigidBody;
namespace physics_detail {
struct JointState;
class World;
}  // namespace physics_detail

// How a joint lets the bodies move about the anchor.
enum class JointType {
    Point,     // any rotation about the anchor
    Hinge,     // rotation about `axis` only, between the limits
    ConeTwist  // twist about `axis` between the limits, swing away from it within two cones
};

template <>
struct EnumNames<JointType> {
    static const std::vector<std::pair<int, const char*>>& names();
};

// Angle limits in degrees. Hinge and twist: low..high (no limit when low >= high); swing: the
// half angles of the cone about the two axes across `axis`.
struct JointLimits {
    ENGINE_RECORD(JointLimits);
    float low = -45.f;
    float high = 45.f;
    float swing1 = 45.f;
    float swing2 = 45.f;
    static void describe(RecordBuilder<Self>& t) {
        SERIALIZED(low);
        SERIALIZED(high);
        SERIALIZED(swing1);
        SERIALIZED(swing2);
    }
};

// A joint between this object's RigidBody and `connectedBody`.
class Joint : public Component {
    ENGINE_COMPONENT(Joint, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::type_>("jointType");
        t.template field<&Self::connectedBody_>("connectedBody");
        t.template field<&Self::anchor_>("anchor");
        t.template field<&Self::axis_>("axis");
        t.template field<&Self::limits_>("limits");
        t.template field<&Self::enableCollision_>("enableCollision");
    }

    JointType jointType() const { return type_; }
    RigidBody* connectedBody() const { return connectedBody_.get(); }
    // Re-attaches at the next physics step; the relative placement is taken again then.
    void setConnectedBody(RigidBody* body);
    const Vec3& anchor() const { return anchor_; }
    const Vec3& axis() const { return axis_; }
    const JointLimits& limits() const { return limits_; }
    // Whether the two bodies still collide with each other (off by default).
    bool enableCollision() const { return enableCollision_; }
    // True while the joint acts in the simulation.
    bool isActing() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class physics_detail::World;
    JointType type_ = JointType::ConeTwist;
    Ref<RigidBody> connectedBody_;
    Vec3 anchor_{0.f};
    Vec3 axis_{1.f, 0.f, 0.f};
    JointLimits limits_;
    bool enableCollision_ = false;
    // The joint frame in each body's node space, taken when the joint first acts.
    bool framesTaken_ = false;
    Vec3 frameOriginA_{0.f}, frameOriginB_{0.f};
    Quat frameRotationA_{kIdentityRotation}, frameRotationB_{kIdentityRotation};
    physics_detail::JointState* state_ = nullptr;
};

}  // namespace engine

/*
 * Holds a body's settings and turns calls on it into Bullet calls, whether or not the body is in a
 * simulation. While state_ is null, setters and getters work on the stored fields; onEnable hands
 * those to the world, and from then on velocity and sleep are read from the Bullet body. Simple
 * settings are pushed at once through applyBodySettings, while changes of kind (kinematic,
 * collision detection) only queue a rebuild. The file also loads and saves the frozen axes as
 * names.
 */
#include "engine/physics/rigid_body.h"

#include <algorithm>

#include "engine/physics/world.h"

namespace engine {

using physics_detail::worldOf;

namespace {

// The order matters to save, which takes names from the top: the combined sets must stand before
// the single axes, or a full set would be written as its parts.
const std::pair<Freeze, const char*> kFreezeNames[] = {
    {Freeze::All, "FreezeAll"},
    {Freeze::Position, "FreezePosition"},
    {Freeze::Rotation, "FreezeRotation"},
    {Freeze::PositionX, "FreezePositionX"},
    {Freeze::PositionY, "FreezePositionY"},
    {Freeze::PositionZ, "FreezePositionZ"},
    {Freeze::RotationX, "FreezeRotationX"},
    {Freeze::RotationY, "FreezeRotationY"},
    {Freeze::RotationZ, "FreezeRotationZ"},
    {Freeze::None, "None"},
};

Vec3 frozenOut(const Vec3& v, Freeze f, Freeze x, Freeze y, Freeze z) {
    return Vec3(has(f, x) ? 0.f : v.x, has(f, y) ? 0.f : v.y, has(f, z) ? 0.f : v.z);
}
Vec3 linearOnly(const Vec3& v, Freeze f) { return frozenOut(v, f, Freeze::PositionX, Freeze::PositionY, Freeze::PositionZ); }
Vec3 angularOnly(const Vec3& v, Freeze f) { return frozenOut(v, f, Freeze::RotationX, Freeze::RotationY, Freeze::RotationZ); }

}  // namespace

// An integer is masked to the six known bits, so 71 loads as 7, all three position axes. Names are
// combined, and an unknown name reports an error while the others still count. A value of the
// wrong kind leaves v as it was.
void FieldCodec<Freeze>::load(Freeze& v, const Json& j, LoadContext& ctx) {
    if (j.is_number_integer()) {
        v = Freeze(uint8_t(j.get<int>() & int(Freeze::All)));
        return;
    }
    auto byName = [&](const Json& name, Freeze& out) {
        if (!name.is_string()) return reportTypeMismatch(ctx, "a constraint name", name);
        for (auto& [bits, text] : kFreezeNames)
            if (name.get<std::string>() == text) {
                out = out | bits;
                return;
            }
        ctx.error("unknown constraint '" + name.get<std::string>() + "'");
    };
    Freeze out = Freeze::None;
    if (j.is_array()) {
        for (const Json& e : j) byName(e, out);
    } else if (j.is_string()) {
        byName(j, out);
    } else {
        return reportTypeMismatch(ctx, "a list of constraint names", j);
    }
    v = out;
}

// Takes each name whose bits are all still left and clears them, so no axis is named twice. The
// bits 15 give FreezePosition (7), leaving 8, which gives FreezeRotationX. No frozen axes give an
// empty list.
Json FieldCodec<Freeze>::save(const Freeze& v, SaveContext&) {
    Json names = Json::array();
    uint8_t left = uint8_t(v);
    for (auto& [bits, text] : kFreezeNames)
        if (bits != Freeze::None && (left & uint8_t(bits)) == uint8_t(bits)) {
            names.push_back(text);
            left &= uint8_t(~uint8_t(bits));
        }
    return names;
}

void RigidBody::onEnable() {
    if (auto* w = worldOf(*this)) w->addBody(*this);
}

// removeBody copies the live velocities and sleep state back into the fields, so enabling the body
// again resumes from them.
void RigidBody::onDisable() {
    if (!state_) return;
    if (auto* w = worldOf(*this)) w->removeBody(*this);
}

void RigidBody::setMass(float mass) {
    // The floor keeps the division by mass_ in addForce finite.
    mass_ = std::max(mass, 1e-4f);
    if (state_) state_->world->applyBodySettings(*state_);
}

void RigidBody::setDrag(float drag) {
    drag_ = std::max(drag, 0.f);
    if (state_) state_->world->applyBodySettings(*state_);
}

void RigidBody::setAngularDrag(float drag) {
    angularDrag_ = std::max(drag, 0.f);
    if (state_) state_->world->applyBodySettings(*state_);
}

void RigidBody::setUseGravity(bool use) {
    useGravity_ = use;
    if (state_) {
        state_->world->applyBodySettings(*state_);
        if (use) wakeUp();
    }
}

void RigidBody::setKinematic(bool kinematic) {
    // Setting the same value must not queue a rebuild, which would take the body and its joints
    // out of the world for nothing.
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (state_) state_->world->bodyNeedsRebuild(*this);
}

void RigidBody::setConstraints(Freeze constraints) {
    constraints_ = constraints;
    // These are the stored copies; for a simulated body applyBodySettings strips the frozen
    // components from the live velocities.
    velocity_ = linearOnly(velocity_, constraints);
    angularVelocity_ = angularOnly(angularVelocity_, constraints);
    if (state_) {
        state_->world->applyBodySettings(*state_);
        wakeUp();
    }
}

void RigidBody::setDetectCollisions(bool detect) {
    if (detectCollisions_ == detect) return;
    detectCollisions_ = detect;
    if (state_) state_->world->bodyNeedsRebuild(*this);
}

Vec3 RigidBody::velocity() const {
    return state_ ? physics_detail::toVec(state_->rb->getLinearVelocity()) : velocity_;
}

void RigidBody::setVelocity(const Vec3& velocity) {
    const Vec3 v = linearOnly(velocity, constraints_);
    if (!state_) {
        velocity_ = v;
        return;
    }
    state_->world->prepare(*state_);
    state_->rb->setLinearVelocity(physics_detail::toBt(v));
    if (!state_->rb->isKinematicObject()) state_->rb->activate(true);
}

Vec3 RigidBody::angularVelocity() const {
    return state_ ? physics_detail::toVec(state_->rb->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::setAngularVelocity(const Vec3& radiansPerSecond) {
    const Vec3 w = angularOnly(radiansPerSecond, constraints_);
    if (!state_) {
        angularVelocity_ = w;
        return;
    }
    state_->world->prepare(*state_);
    state_->rb->setAngularVelocity(physics_detail::toBt(w));
    if (!state_->rb->isKinematicObject()) state_->rb->activate(true);
}

void RigidBody::sleep() {
    if (!state_) {
        sleeping_ = true;
        velocity_ = angularVelocity_ = Vec3(0.f);
        return;
    }
    btRigidBody& rb = *state_->rb;
    // Bullet never puts a kinematic body to sleep here, because rebuildBody disables its
    // deactivation, so its sleep is only a flag.
    if (rb.isKinematicObject()) {
        state_->kinematicSleeping = true;
        return;
    }
    rb.setLinearVelocity(btVector3(0, 0, 0));
    rb.setAngularVelocity(btVector3(0, 0, 0));
    rb.forceActivationState(ISLAND_SLEEPING);
}

void RigidBody::wakeUp() {
    if (!state_) {
        sleeping_ = false;
        return;
    }
    btRigidBody& rb = *state_->rb;
    if (rb.isKinematicObject()) state_->kinematicSleeping = false;
    else rb.activate(true);
}

bool RigidBody::isSleeping() const {
    if (!state_) return sleeping_;
    const btRigidBody& rb = *state_->rb;
    return rb.isKinematicObject() ? state_->kinematicSleeping : rb.getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::addForce(const Vec3& force, ForceMode mode) {
    if (isKinematic_) return;
    // Without a simulation there is no next step for Force or Acceleration to act over, so they
    // are dropped. An impulse of 10 on a mass of 2 adds 5 to the stored velocity.
    if (!state_) {
        if (mode == ForceMode::Impulse) velocity_ += linearOnly(force / mass_, constraints_);
        else if (mode == ForceMode::VelocityChange) velocity_ += linearOnly(force, constraints_);
        return;
    }
    state_->world->prepare(*state_);
    btRigidBody& rb = *state_->rb;
    const btVector3 f = physics_detail::toBt(force);
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(f); break;
        // Bullet divides the force by the mass again, so the acceleration comes out as given.
        case ForceMode::Acceleration: rb.applyCentralForce(f * mass_); break;
        case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
        // The linear factor is 0 on frozen axes, which drops those components as linearOnly does
        // for a stored velocity.
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + f * rb.getLinearFactor()); break;
    }
    // Bullet does not integrate forces on a sleeping body, so it has to be woken.
    rb.activate(true);
}

void RigidBody::addTorque(const Vec3& torque, ForceMode mode) {
    if (isKinematic_) return;
    // Only a velocity change can be stored: the other modes need a step to act over or the
    // inertia, which comes from the shape.
    if (!state_) {
        if (mode == ForceMode::VelocityChange) angularVelocity_ += angularOnly(torque, constraints_);
        return;
    }
    state_->world->prepare(*state_);
    btRigidBody& rb = *state_->rb;
    const btVector3 t = physics_detail::toBt(torque);
    switch (mode) {
        case ForceMode::Force: rb.applyTorque(t); break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: the inertia in world axes times it.
            const btMatrix3x3& basis = rb.getWorldTransform().getBasis();
            // The inertia is diagonal only in the body's own axes, so the vector is turned into
            // them, divided by the inverse inertia and turned back. With an inverse inertia of
            // 0.5, an acceleration of 3 needs a torque of 6. An inverse of 0 means the axis cannot
            // be turned, and gives no torque.
            btVector3 local = basis.transpose() * t;
            const btVector3 inv = rb.getInvInertiaDiagLocal();
            for (int i = 0; i < 3; ++i) local[i] = inv[i] != 0.f ? local[i] / inv[i] : 0.f;
            rb.applyTorque(basis * local);
            break;
        }
        case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: rb.setAngularVelocity(rb.getAngularVelocity() + t * rb.getAngularFactor()); break;
    }
    rb.activate(true);
}

}  // namespace engine

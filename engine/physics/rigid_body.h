#pragma once
// Rigid bodies: what makes colliders move, fall, collide and get pushed.
//
// A body is dynamic (moved by the simulation, which writes its node's world placement after
// every physics step) or kinematic (moved by game code setting its node's placement; it still
// pushes dynamic bodies and reports triggers and contacts). Setting the node of a dynamic body
// teleports it and keeps its velocity. Without a PhysicsSystem on the host the settings are only
// stored. Velocities are in units per second, angular velocities in radians per second.
#include <cstdint>

#include "engine/core/fields.h"

namespace engine {

namespace physics_detail {
struct BodyState;
class World;
}  // namespace physics_detail

// How addForce and addTorque read their vector.
enum class ForceMode {
    Force,          // mass units per second squared, applied over the next step
    Acceleration,   // applied over the next step regardless of mass
    Impulse,        // a change of momentum at once, divided by the mass
    VelocityChange  // a change of velocity at once, regardless of mass
};

// Axes a body may not move along or turn about; combine with |.
enum class Freeze : uint8_t {
    None = 0,
    PositionX = 1,
    PositionY = 2,
    PositionZ = 4,
    RotationX = 8,
    RotationY = 16,
    RotationZ = 32,
    Position = 7,
    Rotation = 56,
    All = 63
};
constexpr Freeze operator|(Freeze a, Freeze b) { return Freeze(uint8_t(a) | uint8_t(b)); }
constexpr Freeze operator&(Freeze a, Freeze b) { return Freeze(uint8_t(a) & uint8_t(b)); }
constexpr bool has(Freeze set, Freeze axes) { return (uint8_t(set) & uint8_t(axes)) == uint8_t(axes); }

// Saved as a list of names ("FreezePositionY", "FreezeRotation", "FreezeAll"); an integer of the
// bits loads too.
template <>
struct FieldCodec<Freeze> {
    static void load(Freeze& v, const Json& j, LoadContext& ctx);
    static Json save(const Freeze& v, SaveContext&);
    static void copy(Freeze& d, const Freeze& s, CloneContext&) { d = s; }
};

// A simulated body made of the colliders on its object and below it (down to the next body).
class RigidBody : public Component {
    ENGINE_COMPONENT(RigidBody, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::mass_>("mass");
        t.template field<&Self::drag_>("drag");
        t.template field<&Self::angularDrag_>("angularDrag");
        t.template field<&Self::useGravity_>("useGravity");
        t.template field<&Self::isKinematic_>("isKinematic");
        t.template field<&Self::constraints_>("constraints");
        t.template field<&Self::detectCollisions_>("detectCollisions");
    }

    float mass() const { return mass_; }
    // Values below 1e-4 are raised to it.
    void setMass(float mass);
    // Drag slows the body by the factor exp(-drag * seconds); angular drag likewise its spin.
    float drag() const { return drag_; }
    void setDrag(float drag);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    // Takes effect at the next physics step (or query); velocities are kept.
    void setKinematic(bool kinematic);
    Freeze constraints() const { return constraints_; }
    // Frozen axes also zero the matching velocity components; changing them wakes the body.
    void setConstraints(Freeze constraints);
    bool detectCollisions() const { return detectCollisions_; }
    // Off: the body's colliders neither collide nor report anything; the body still moves.
    void setDetectCollisions(bool detect);

    Vec3 velocity() const;
    // Wakes the body; components along frozen axes are dropped.
    void setVelocity(const Vec3& velocity);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& radiansPerSecond);

    // Stops the body (velocities zeroed) until something touches it or wakeUp is called.
    void sleep();
    void wakeUp();
    bool isSleeping() const;

    // Wakes the body. Ignored for kinematic bodies.
    void addForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void addTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class physics_detail::World;
    float mass_ = 1.f;
    float drag_ = 0.f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    Freeze constraints_ = Freeze::None;
    bool detectCollisions_ = true;
    // Kept here while the body is not in a simulation.
    Vec3 velocity_{0.f};
    Vec3 angularVelocity_{0.f};
    bool sleeping_ = false;
    physics_detail::BodyState* state_ = nullptr;
};

}  // namespace engine

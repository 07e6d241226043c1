#pragma once
// A grenade: cloned at a fire point with identity rotation, handed one SetPoints call in the same
// frame, it flies a quadratic arc one fixed step at a time and explodes when its flight time is
// up. The explosion does no damage by itself: it plays the effect and the sound and switches on
// the trigger volume tagged "Grenate" that zombies react to; the object goes 1.25 s later.
#include "engine/core/fields.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"

namespace engine {
class AudioSource;
class Collider;
class ParticleEffect;
}  // namespace engine
class ZombieController;
class ZombieGroupController;

class GrenateBulletController : public engine::Component {
    ENGINE_COMPONENT(GrenateBulletController, engine::Component)
public:
    // Explosion effect, a child of the projectile; played at impact.
    engine::Ref<engine::ParticleEffect> _Explosion;
    // The blast volume tagged "Grenate"; disabled in the template, enabled at impact.
    engine::Ref<engine::Collider> _TriggerZone;
    // Played at impact.
    engine::Ref<engine::AudioSource> _ExplosionSound;

    static void describe(engine::TypeBuilder<Self>& t);

    // Seconds from impact to the removal of the projectile.
    static constexpr float kRemoveDelay = 1.25f;

    // Flight at a zombie. A zombie already thrown (or missing) calls ImpactCallBack at once and
    // starts nothing; otherwise ImpactCallBack runs at launch and the arc follows the zombie.
    void SetPoints(engine::Node* firePoint, ZombieController* target, float angle, float TimeToTarget,
                   Callback ImpactCallBack);
    // Flight at a fixed point: starts StartFly with the same values (the launcher and the drone
    // use only this form). A TimeToTarget of 0 or less flies nothing and never explodes.
    virtual void SetPoints(engine::Node* firePoint, engine::Vec3 fallPoint, float angle, float TimeToTarget);
    // Flight at a group's position, tracking a random member. An empty (or missing) group calls
    // ImpactCallBack, if any, and starts nothing; otherwise ImpactCallBack runs at launch.
    void SetPoints(engine::Node* firePoint, ZombieGroupController* target, float angle, float TimeToTarget,
                   Callback ImpactCallBack);
    // Starts the fall-point flight routine; the missile replaces it with its own flight.
    virtual void StartFly(engine::Node* firePoint, engine::Vec3 FallPoint, float angle, float TimeToTarget);

    // Point and look-ahead point of the arc from p0 over control point c to a at u in [0, 1].
    struct ArcPoint {
        engine::Vec3 position;
        engine::Vec3 ahead;
    };
    static ArcPoint Bezier(const engine::Vec3& p0, const engine::Vec3& c, const engine::Vec3& a, float u);
    // Control point of the grenade arc: above p0 along `up`, at half the launch-to-aim distance
    // divided by cos(angle degrees).
    static engine::Vec3 ControlPoint(const engine::Vec3& p0, const engine::Vec3& aim, const engine::Vec3& up,
                                     float angle);

protected:
    // Faces the look-ahead point and moves to the arc point.
    void DrawArc(const ArcPoint& p);
    // Effect, sound, upright effect, blast volume on, removal after kRemoveDelay.
    void Explode();

private:
    engine::Routine FlyToPoint(engine::Ref<engine::Node> firePoint, engine::Vec3 fallPoint, float angle, float T);
    engine::Routine FlyToZombie(engine::Ref<engine::Node> firePoint, engine::Ref<ZombieController> target,
                                float angle, float T);
    engine::Routine FlyToGroup(engine::Ref<engine::Node> firePoint, engine::Ref<ZombieGroupController> target,
                               float angle, float T);
};

/*
 * Flies a projectile along a quadratic curve and sets off its blast. Each SetPoints form leads to
 * one of three routines: for a fixed point, a single zombie or a group. The routines share one
 * pattern: add a fixed step to the elapsed time, rebuild the control point, draw the arc at
 * elapsed time over flight time, and wait for the next step. The launch position is fixed at the
 * start, while the up axis and a moving target are read again at every step. A flight ends either
 * in Explode or, when its target is lost, in immediate removal without a blast.
 */
#include "game/weapons/GrenateBulletController.h"

#include <cmath>

#include "engine/host/host.h"
#include "engine/media/audio.h"
#include "engine/media/particles.h"
#include "engine/physics/collider.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"

namespace {
// Degrees to radians as the arc has always used it (a 32-bit float).
constexpr float kDegToRad = 0.017453292f;
// A replacement target farther than this (squared, 5 units) loses the grenade.
constexpr float kRetargetRangeSq = 25.f;
}  // namespace

void GrenateBulletController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Explosion);
    SERIALIZED(_TriggerZone);
    SERIALIZED(_ExplosionSound);
}

// Interpolates twice: along both legs of the control polygon, then between those two points. With
// p0 (0,0), c (0,10), a (20,0) and u 0.5, the legs give (0,5) and (10,5), so the position is
// (5,5). The point on the second leg lies on the curve's tangent, which is why it serves as the
// look-ahead.
GrenateBulletController::ArcPoint GrenateBulletController::Bezier(const engine::Vec3& p0, const engine::Vec3& c,
                                                                  const engine::Vec3& a, float u) {
    const engine::Vec3 q0 = p0 + (c - p0) * u;
    const engine::Vec3 q1 = c + (a - c) * u;
    return {q0 + (q1 - q0) * u, q1};
}

// For 20 units of distance and 60 degrees, half is 10 and the cosine 0.5, so the control point
// sits 20 above p0. On level ground with a vertical up axis, the curve then peaks at 10. The angle
// must stay below 90 degrees, where the cosine reaches zero.
engine::Vec3 GrenateBulletController::ControlPoint(const engine::Vec3& p0, const engine::Vec3& aim,
                                                   const engine::Vec3& up, float angle) {
    const engine::Vec3 mid = (p0 + aim) * 0.5f;
    const float half = glm::length(p0 - mid);
    return p0 + up * (half / std::cos(angle * kDegToRad));
}

void GrenateBulletController::DrawArc(const ArcPoint& p) {
    // Face along the arc from where the projectile is now, then move on.
    const engine::Vec3 look = p.ahead - node().position();
    // At zero distance there is no direction to face, so the old rotation is kept.
    if (glm::dot(look, look) > 0.f) node().setRotation(engine::lookRotation(look));
    node().setPosition(p.position);
}

void GrenateBulletController::Explode() {
    if (_Explosion) _Explosion->play();
    if (_ExplosionSound) _ExplosionSound->play();
    // The effect stands upright whatever the heading the projectile had.
    if (_Explosion) _Explosion->node().setRotation(engine::kIdentityRotation);
    // The volume acts where the projectile is now, so a flight must set its final position before
    // calling Explode.
    if (_TriggerZone) _TriggerZone->setEnabled(true);
    // Delayed so that the effect, the sound and the blast volume have time to work before the
    // object goes.
    host().destroy(&object(), kRemoveDelay);
}

void GrenateBulletController::SetPoints(engine::Node* firePoint, ZombieController* target, float angle,
                                        float TimeToTarget, Callback ImpactCallBack) {
    // The callback runs on this path too, so a caller waiting for it is not left hanging.
    if (!target || target->OnDead()) {
        ImpactCallBack();
        return;
    }
    // The callback means "launched", not "hit".
    ImpactCallBack();
    // The routine outlives this call, so it takes references it can test at each step instead of
    // raw pointers.
    startRoutine(FlyToZombie(engine::Ref<engine::Node>(firePoint), engine::Ref<ZombieController>(target), angle,
                             TimeToTarget));
}

void GrenateBulletController::SetPoints(engine::Node* firePoint, engine::Vec3 fallPoint, float angle,
                                        float TimeToTarget) {
    // Goes through the virtual StartFly, so a derived projectile can change its flight and keep
    // this entry point.
    StartFly(firePoint, fallPoint, angle, TimeToTarget);
}

void GrenateBulletController::SetPoints(engine::Node* firePoint, ZombieGroupController* target, float angle,
                                        float TimeToTarget, Callback ImpactCallBack) {
    // Tests only the member list; whether its zombies are still alive is checked in flight by
    // FlyToGroup.
    if (!target || target->ListZombieController().empty()) {
        ImpactCallBack();
        return;
    }
    ImpactCallBack();
    startRoutine(FlyToGroup(engine::Ref<engine::Node>(firePoint), engine::Ref<ZombieGroupController>(target), angle,
                            TimeToTarget));
}

void GrenateBulletController::StartFly(engine::Node* firePoint, engine::Vec3 FallPoint, float angle,
                                       float TimeToTarget) {
    startRoutine(FlyToPoint(engine::Ref<engine::Node>(firePoint), FallPoint, angle, TimeToTarget));
}

namespace {
// The fire point's launch position and up axis; a fire point that is gone (its car replaced)
// leaves the last values in place.
struct Launch {
    engine::Vec3 p0{0.f};
    engine::Vec3 up{0.f, 1.f, 0.f};
};
Launch launchFrom(engine::Node* fire, const engine::Node& self) {
    // Without a fire point the projectile starts from where it stands, with the world's vertical
    // as its up axis.
    if (!fire) return {self.position(), engine::Vec3(0, 1, 0)};
    return {fire->position(), fire->up()};
}
// Refreshes the stored axis while the fire point exists, so the arc tilts with it and keeps the
// last tilt once it is gone.
engine::Vec3 upOf(engine::Node* fire, engine::Vec3& last) {
    if (fire) last = fire->up();
    return last;
}
}  // namespace

engine::Routine GrenateBulletController::FlyToPoint(engine::Ref<engine::Node> firePoint, engine::Vec3 fallPoint,
                                                    float angle, float T) {
    Launch l = launchFrom(firePoint.get(), node());
    float timeCount = 0.f;
    const engine::NextFixedStep step;
    while (timeCount < T) {
        // Time is added before drawing, so with T = 1 and a 0.02 s step the first point drawn is
        // at u = 0.02, not at the launch point.
        timeCount += host().time().fixedDeltaTime();
        if (timeCount >= T) {
            // Lands exactly on the target instead of drawing the arc with u above 1.
            node().setPosition(fallPoint);
            Explode();
            co_return;
        }
        const engine::Vec3 c = ControlPoint(l.p0, fallPoint, upOf(firePoint.get(), l.up), angle);
        DrawArc(Bezier(l.p0, c, fallPoint, timeCount / T));
        co_await step;
    }
}

// Same flight as FlyToPoint, but the arc is rebuilt towards the zombie's current position at every
// step, so the end of the curve moves with it.
engine::Routine GrenateBulletController::FlyToZombie(engine::Ref<engine::Node> firePoint,
                                                     engine::Ref<ZombieController> target, float angle, float T) {
    Launch l = launchFrom(firePoint.get(), node());
    float timeCount = 0.f;
    const engine::NextFixedStep step;
    while (timeCount < T) {
        timeCount += host().time().fixedDeltaTime();
        if (timeCount >= T) {
            // On the last step the zombie's OnDead is not consulted: the grenade explodes at its
            // position, or where it already is if the zombie no longer exists.
            if (ZombieController* z = target.get()) node().setPosition(z->node().position());
            Explode();
            co_return;
        }
        ZombieController* z = target.get();
        if (!z || z->OnDead()) {
            // The object is destroyed here, so the routine must return without touching its
            // members again.
            host().destroyImmediate(&object());
            co_return;
        }
        const engine::Vec3 aim = z->node().position();
        const engine::Vec3 c = ControlPoint(l.p0, aim, upOf(firePoint.get(), l.up), angle);
        DrawArc(Bezier(l.p0, c, aim, timeCount / T));
        co_await step;
    }
}

// The arc aims at the group's own node. The tracked zombie only decides whether the flight goes
// on, never where it lands.
engine::Routine GrenateBulletController::FlyToGroup(engine::Ref<engine::Node> firePoint,
                                                    engine::Ref<ZombieGroupController> target, float angle, float T) {
    Launch l = launchFrom(firePoint.get(), node());
    float timeCount = 0.f;
    engine::Ref<ZombieController> zomtar(target ? target->GetZombie() : nullptr);
    const engine::NextFixedStep step;
    while (timeCount < T) {
        timeCount += host().time().fixedDeltaTime();
        if (timeCount >= T) {
            // Explodes at the last point drawn, about one step short of the group, with no final
            // move onto it.
            Explode();
            co_return;
        }
        ZombieGroupController* group = target.get();
        // A group removed in flight leaves nothing to aim at.
        if (!group) {
            host().destroyImmediate(&object());
            co_return;
        }
        // The tracked zombie is gone or dead, so another member is needed to justify the flight.
        if (!zomtar || zomtar->OnDead()) {
            if (group->ListZombieController().empty()) {
                host().destroyImmediate(&object());
                co_return;
            }
            zomtar = engine::Ref<ZombieController>(group->GetZombie());
            // If the group returns no zombie, the flight continues and the search is repeated at
            // the next step.
            if (zomtar) {
                const engine::Vec3 d = zomtar->node().position() - node().position();
                // Measured from the grenade's current position: a replacement 4 units away gives
                // 16 and keeps it flying, one 6 units away gives 36 and removes it.
                if (glm::dot(d, d) > kRetargetRangeSq) {
                    host().destroyImmediate(&object());
                    co_return;
                }
            }
        }
        const engine::Vec3 aim = group->node().position();
        const engine::Vec3 c = ControlPoint(l.p0, aim, upOf(firePoint.get(), l.up), angle);
        DrawArc(Bezier(l.p0, c, aim, timeCount / T));
        co_await step;
    }
}

/*
 * Runs the missile's flight as one routine: a straight run timed by frames, then an arc timed by
 * fixed steps that ends exactly on the fall point and explodes. SetPoints and StartFly both lead
 * into it.
 */
#include "game/weapons/MissileController.h"

#include "engine/core/random.h"
#include "engine/host/host.h"

void MissileController::describe(engine::TypeBuilder<Self>&) {}

void MissileController::SetPoints(engine::Node* firePoint, engine::Vec3 fallPoint, float angle, float TimeToTarget) {
    StartFly(firePoint, fallPoint, angle, TimeToTarget);
}

void MissileController::StartFly(engine::Node*, engine::Vec3 FallPoint, float, float TimeToTarget) {
    startRoutine(MissileFly(FallPoint, TimeToTarget));
}

engine::Vec3 MissileController::ControlPoint(const engine::Vec3& p0, const engine::Vec3& f) {
    // The height is absolute, not added to either end: from (0, 2, 40) to (6, 0, 100) the point is
    // (3, 10, 70).
    return {(p0.x + f.x) * 0.5f, kArcHeight, (p0.z + f.z) * 0.5f};
}

engine::Routine MissileController::MissileFly(engine::Vec3 fallPoint, float T) {
    // Straight out of the launcher along the road whatever the missile's heading.
    const float timeFlyStraightMax = engine::random::range(0.2f, 0.35f);
    float timeFlyStraightCount = 0.f;
    const engine::NextFrame frame;
    while (timeFlyStraightCount < timeFlyStraightMax) {
        const float dt = host().time().deltaTime();
        timeFlyStraightCount += dt;
        node().setPosition(node().position() + engine::Vec3(0, 0, 1) * kStraightSpeed * dt);
        co_await frame;
    }
    // Read after the straight run, so the arc joins on without a jump.
    const engine::Vec3 p0 = node().position();
    const engine::Vec3 c = ControlPoint(p0, fallPoint);
    float timeCount = 0.f;
    const engine::NextFixedStep step;
    while (timeCount < T) {
        timeCount += host().time().fixedDeltaTime();
        // Checked before drawing, so the curve parameter stays below 1 and the last step lands on
        // the fall point itself.
        if (timeCount >= T) {
            node().setPosition(fallPoint);
            Explode();
            co_return;
        }
        DrawArc(Bezier(p0, c, fallPoint, timeCount / T));
        co_await step;
    }
}

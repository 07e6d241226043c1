#pragma once
// The drone's missile: a short straight run along world +z at 80 units per second (0.2 to
// 0.35 s, one move per frame), then an arc whose control point sits at world height 10 halfway
// to the fall point, and the same explosion as a grenade.
#include "game/weapons/GrenateBulletController.h"

class MissileController : public GrenateBulletController {
    ENGINE_COMPONENT(MissileController, GrenateBulletController)
public:
    static void describe(engine::TypeBuilder<Self>& t);

    // Speed of the straight run, world units per second.
    static constexpr float kStraightSpeed = 80.f;
    // Height of the arc's control point.
    static constexpr float kArcHeight = 10.f;

    using GrenateBulletController::SetPoints;
    // Starts the missile flight; firePoint and angle are not used.
    void SetPoints(engine::Node* firePoint, engine::Vec3 fallPoint, float angle, float TimeToTarget) override;
    void StartFly(engine::Node* firePoint, engine::Vec3 FallPoint, float angle, float TimeToTarget) override;
    // The control point of a missile arc from p0 to fall point f.
    static engine::Vec3 ControlPoint(const engine::Vec3& p0, const engine::Vec3& f);

private:
    engine::Routine MissileFly(engine::Vec3 fallPoint, float T);
};

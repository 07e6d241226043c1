#pragma once
// A zombie of a group or zone: waits where it stands until its group commands the attack, then
// runs at the car, re-aiming every 0.5 s. Touching the car costs the car hit points (the car
// decides how many and whether the zombie is thrown); a thrown zombie, or one a "Grenate" blast
// reaches, flies off as a ragdoll and is removed 3.25 s after the throw.
#include <functional>
#include <vector>

#include "engine/core/fields.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"
#include "game/foundation/utils.h"

namespace engine {
class RigidBody;
class Collider;
class MeshRenderer;
}  // namespace engine
class ZombieAnimationController;
class ZombieGroupController;

class ZombieController : public engine::Component {
    ENGINE_COMPONENT(ZombieController, engine::Component)
public:
    using ZombieType = Korvath::Vehicle::Utils::ZombieType;
    // Called with the zombie when it touches the car or a blast reaches it (its group's RemoveFromList).
    using CollisionCallback = std::function<void(ZombieController*)>;

    // ---- template ----
    ZombieType _ZombieType = ZombieType::Normal;
    // The body that runs the chase; destroyed when the zombie is thrown.
    engine::Ref<engine::RigidBody> _Rigibody;
    // The solid collider that touches the car; destroyed when the zombie is thrown.
    engine::Ref<engine::Collider> _SelfCollider;
    // Ragdoll limb bodies and their colliders, index-aligned.
    std::vector<engine::Ref<engine::RigidBody>> _RagdollRigibodys;
    std::vector<engine::Ref<engine::Collider>> _Collider;
    // The limb that takes the throw.
    engine::Ref<engine::RigidBody> _ApplyForgePart;
    // The visible model, turned away from the target during the chase.
    engine::Ref<engine::Node> _Model;
    engine::Ref<ZombieAnimationController> _Animation;
    // Run speed, units per second.
    float _Speed = 10.f;
    // Hit points this zombie costs the car per contact; set from the group by SetMainGroup.
    float _Dmg = 1.f;
    float _CurrentSpeed = 0.f;
    float _MaxSpeed = 0.f;
    // What the zombie runs at; the car's node once the chase starts.
    engine::Ref<engine::Node> _Target;
    // Renderer whose own material gets a skin offset in RandomSkin.
    engine::Ref<engine::MeshRenderer> _Skin;

    // ---- run time ----
    CollisionCallback _CallBackCollision;
    engine::Ref<ZombieGroupController> _MainGroup;
    bool _OnDead = false;
    bool _OnTarget = false;
    bool _OnIdle = true;
    // One-shot permission for the next fixed step to re-aim.
    bool _AllowUpdate = false;

    static void describe(engine::TypeBuilder<Self>& t);

    // ---- read-only properties ----
    bool OnDead() const { return _OnDead; }
    float Dmg() const { return _Dmg; }
    ZombieType ZType() const { return _ZombieType; }

    // The creator calls these two right after cloning, before the zombie's first fixed step.
    // SetMainGroup takes the group's ZombieDmg when positive, else _DefaultZombieDmg.
    void SetMainGroup(ZombieGroupController* group);
    void SetCollisionCallBack(CollisionCallback callback);
    void SetDamage(float damage);

    // The attack command: the car becomes the target and the run starts 0 to 0.5 s later.
    void GoToTarget();
    // Scheduled by GoToTarget: sets off at the car and starts the re-aim ticks.
    void StartRunToTarget();
    // Every 0.5 s while running: stops the body and lets the next fixed step re-aim.
    void SlowUpdate();
    // Throws the zombie away from `target`, tilted up by minAngle..maxAngle degrees, with a coin;
    // nothing when target is null or the zombie is already thrown. The push comes once the
    // ragdoll is awake (up to a frame or two later) and the zombie goes 3.25 s after it.
    void GoFly(engine::Node* target, float minAngle, float maxAngle);
    // The blast throw: the hit sound first, no coin, a quarter of the push.
    void GoExplosion(engine::Node* target, float minAngle, float maxAngle);
    // Limbs awake and solid / asleep, kinematic and triggers; the callback (may be empty) runs
    // after the last limb.
    void EnableRagDoll(Callback callback);
    void DisableRagdoll(Callback callback);
    // Every limb collider becomes a trigger, so the ragdoll drops through the ground.
    void TurnOffCollider();
    // Tells the group, then destroys this zombie after `time` seconds.
    void DoDestroy(float time);
    // Random uniform scale 0.65..0.8 of the animation driver's node.
    void RandomSize();
    // A random offset of the director's skin list on the skin renderer's "_MainTex".
    void RandomSkin();
    void TurnOnGravity();
    void BuffGravity();
    // Design-time commands.
    void SetRagDoll();
    void RunRagdoll();
    void TestFly();

    void fixedUpdate() override;
    // True while the zombie stands on top of the main car's volume.
    bool OnCarRoof() const;
    // Touching the car: the car charges the damage and may answer with the node to fly from.
    void onContact(const engine::ContactEvent& e) override;
    // A "Grenate" blast throws the zombie.
    void onTriggerEnter(const engine::TriggerEvent& e) override;

protected:
    void start() override;

private:
    engine::Routine DisbleRagDollSequence(Callback callback);
    engine::Routine EnableRagDollSequence(Callback callback);
    engine::Routine TurnOffColliderSequence();
    void Throw(engine::Node* target, float minAngle, float maxAngle, bool byCar);
    void ThrowStep(engine::Ref<engine::Node> target, engine::Vec3 dir, float minAngle, float maxAngle, float factor);
    void DestroyMainParts();
};

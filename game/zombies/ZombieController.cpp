/*
 * Takes a zombie from waiting through the chase to its removal as a ragdoll. fixedUpdate polls the
 * group for the attack; GoToTarget and StartRunToTarget then lead into SlowUpdate, which sets
 * _AllowUpdate twice a second so that the next fixed step aims the body at its target. A car
 * contact, a blast or standing on the car leads to Throw, which sets _OnDead, destroys the chase
 * body and collider, and switches the limbs on before ThrowStep pushes one of them. The group's
 * callback fires on these events and again in DoDestroy, so it has to accept repeats.
 */
#include "game/zombies/ZombieController.h"

#include <glm/gtx/norm.hpp>

#include "engine/core/maths.h"
#include "engine/core/random.h"
#include "engine/host/host.h"
#include "engine/media/render.h"
#include "engine/physics/physics.h"
#include "game/foundation/Overlord.h"
#include "game/foundation/constant.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieAnimationController.h"
#include "game/zombies/ZombieGroupController.h"

namespace {

constexpr float kReaimSeconds = 0.5f;
constexpr float kTurnOffColliderSeconds = 2.75f;
// Must stay above kTurnOffColliderSeconds: the gap of 0.5 s is the time the limbs have to sink out
// of sight before the zombie is removed.
constexpr float kRemoveSeconds = 3.25f;
// Limbs handled per frame by the ragdoll switches (the first frame takes one fewer).
constexpr int kDisableBatch = 6;
constexpr int kEnableBatch = 7;
constexpr int kTurnOffBatch = 6;

// Returns zero for vectors of 1e-5 or shorter, so a zombie standing right at its target gets no
// velocity instead of a division by zero.
engine::Vec3 unitOrZero(const engine::Vec3& v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : engine::Vec3(0.f);
}

CarBehavior* mainCar() {
    GamePlayManager* director = GamePlayManager::_Instance.get();
    return director ? director->MainCar() : nullptr;
}

SoundManager* soundManager() {
    Overlord* overlord = Overlord::_Instance.get();
    return overlord ? overlord->_SoundManager.get() : nullptr;
}

}  // namespace

void ZombieController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_ZombieType);
    SERIALIZED(_Rigibody);
    SERIALIZED(_SelfCollider);
    SERIALIZED(_RagdollRigibodys);
    SERIALIZED(_Collider);
    SERIALIZED(_ApplyForgePart);
    SERIALIZED(_Model);
    SERIALIZED(_Animation);
    SERIALIZED(_Speed);
    SERIALIZED(_Dmg);
    SERIALIZED(_Target);
    SERIALIZED(_Skin);
    OPERATION(GoToTarget);
    OPERATION(StartRunToTarget);
    OPERATION(SlowUpdate);
    OPERATION(TurnOffCollider);
    OPERATION(RandomSize);
    OPERATION(RandomSkin);
    OPERATION(TurnOnGravity);
    OPERATION(BuffGravity);
    OPERATION(SetRagDoll);
    OPERATION(RunRagdoll);
    OPERATION(TestFly);
}

void ZombieController::start() {
    if (auto* a = _Animation.get()) a->ActivateAppearDelay();
    RandomSize();
    // The limbs must be off while the zombie stands and runs, since the main body and collider do
    // that work. The empty callback means nothing follows the last limb.
    startRoutine(DisbleRagDollSequence(Callback()));
    if (auto* body = _Rigibody.get()) {
        // Frozen and asleep until the attack; GoToTarget has to undo both or the body would not
        // run.
        body->setConstraints(engine::Freeze::All);
        body->sleep();
    }
    _OnIdle = true;
}

void ZombieController::SetMainGroup(ZombieGroupController* group) {
    _MainGroup = engine::Ref<ZombieGroupController>(group);
    const float groupDmg = group ? group->ZombieDmg() : 0.f;
    _Dmg = groupDmg > 0.f ? groupDmg : Constant::_DefaultZombieDmg;
}

void ZombieController::SetCollisionCallBack(CollisionCallback callback) { _CallBackCollision = std::move(callback); }

void ZombieController::SetDamage(float damage) { _Dmg = damage; }

// A zombie that ends up on top of the car (it climbed a side or fell onto it) would ride along:
// the car throws it off at once, as it throws one it hits.
bool ZombieController::OnCarRoof() const {
    CarBehavior* car = mainCar();
    const engine::Collider* self = _SelfCollider.get();
    const engine::Collider* volume = car ? car->object().getComponent<engine::Collider>() : nullptr;
    if (!self || !volume) return false;
    const engine::Bounds z = self->bounds(), c = volume->bounds();
    // Extents are half sizes, so the footprints overlap on an axis while the centres are closer
    // than the two extents together: with 1.0 for the car and 0.3 for the zombie, closer than 1.3.
    const bool over = std::abs(z.center.x - c.center.x) < c.extents.x + z.extents.x &&
                      std::abs(z.center.z - c.center.z) < c.extents.z + z.extents.z;
    // Standing above the car's middle height, and no higher than a little over its roof.
    return over && z.min().y > c.center.y && z.min().y < c.max().y + 0.5f;
}

void ZombieController::fixedUpdate() {
    if (!_OnDead && OnCarRoof()) {
        // mainCar() cannot be null here, because OnCarRoof is false without a car.
        GoFly(&mainCar()->node(), 0.f, 15.f);
        if (_CallBackCollision) _CallBackCollision(this);
        return;
    }
    ZombieGroupController* group = _MainGroup.get();
    // _OnIdle makes the command count once: the group's flag can stay up for many steps, and
    // without this each step would schedule another start.
    if (_OnIdle && group && group->CommandAttack()) {
        _OnIdle = false;
        GoToTarget();
    }
    if (!_AllowUpdate || _OnDead) return;
    if (group && group->CompleteZone()) host().destroy(&object());
    // Uses up the permission, so velocity and facing are set once per tick and the zombie holds
    // its line in between. At the default speed of 10 it covers about 5 units before the next aim.
    _AllowUpdate = false;
    if (!_Target) {
        CarBehavior* car = mainCar();
        if (!car) return;
        _Target = engine::Ref<engine::Node>(&car->node());
    }
    engine::RigidBody* body = _Rigibody.get();
    if (!body) return;
    engine::Node* target = _Target.get();
    // Replaces the whole velocity, the vertical part included, so the zombie also heads up or down
    // towards its target.
    body->setVelocity(unitOrZero(target->position() - node().position()) * _Speed);
    body->setAngularDrag(0.f);
    if (engine::Node* model = _Model.get()) {
        engine::Vec3 away = model->position() - target->position();
        away.y = 0.f;
        // Flattening the vector keeps the model upright. The limit is a squared length, so it
        // stands for 1e-5 units; below that there is no direction to turn to.
        if (glm::length2(away) > 1e-10f) model->setRotation(engine::lookRotation(away));
    }
}

void ZombieController::GoToTarget() {
    engine::RigidBody* body = _Rigibody.get();
    if (!body) return;
    // Without a car the earlier target is kept, and fixedUpdate looks for the car again if there
    // is none.
    if (CarBehavior* car = mainCar()) _Target = engine::Ref<engine::Node>(&car->node());
    body->setConstraints(engine::Freeze::None);
    body->wakeUp();
    // The random delay keeps a group that is commanded in the same step from setting off as one.
    schedule("StartRunToTarget", engine::random::range(0.f, 0.5f));
}

void ZombieController::StartRunToTarget() {
    engine::RigidBody* body = _Rigibody.get();
    if (!body) return;
    body->setConstraints(engine::Freeze::None);
    body->wakeUp();
    _OnTarget = true;
    if (CarBehavior* car = mainCar())
        body->setVelocity(unitOrZero(car->node().position() - node().position()) * _Speed);
    if (auto* a = _Animation.get()) a->ActivateRun();
    _MaxSpeed = _Speed;
    // The first tick runs at once, so the first aim comes with the next fixed step and not half a
    // second later.
    SlowUpdate();
}

void ZombieController::SlowUpdate() {
    // This is also how the chain of ticks ends: once the zombie is thrown, the pending call
    // returns here and schedules no successor.
    if (_OnDead || !_OnTarget) return;
    _AllowUpdate = true;
    if (auto* body = _Rigibody.get()) body->setVelocity(engine::Vec3(0.f));
    schedule("SlowUpdate", kReaimSeconds);
}

void ZombieController::onContact(const engine::ContactEvent& e) {
    if (_OnDead) return;
    // Prefers the object that owns the body, as the collider that was hit may sit on a child
    // without the "Car" tag.
    engine::SceneObject* other = e.otherBody ? &e.otherBody->object() : e.otherObject;
    if (!other || !other->compareTag("Car")) return;
    CarBehavior* car = other->getComponent<CarBehavior>();
    if (!car) car = other->getComponentInParent<CarBehavior>();
    engine::SceneObject* touched = e.other ? &e.other->object() : e.otherObject;
    // GetCollider may return null. GoFly then does nothing and the zombie runs on, but the
    // callback below still takes it off the group's list.
    engine::Node* from = car ? car->GetCollider(touched, this) : nullptr;
    GoFly(from, 0.f, 15.f);
    if (_CallBackCollision) _CallBackCollision(this);
}

void ZombieController::onTriggerEnter(const engine::TriggerEvent& e) {
    if (!e.otherObject || !e.otherObject->compareTag("Grenate")) return;
    startRoutine(TurnOffColliderSequence());
    // Uses the node of the collider that was entered when there is one, so the throw starts from
    // the blast volume itself.
    engine::Node* blast = e.other ? &e.other->node() : &e.otherObject->node();
    GoExplosion(blast, 45.f, 70.f);
    if (_CallBackCollision) _CallBackCollision(this);
}

void ZombieController::GoFly(engine::Node* target, float minAngle, float maxAngle) {
    Throw(target, minAngle, maxAngle, true);
}

void ZombieController::GoExplosion(engine::Node* target, float minAngle, float maxAngle) {
    Throw(target, minAngle, maxAngle, false);
}

// Shared by both throws. The order matters: mark the zombie dead, take the direction, remove the
// parts that drive it, then switch the limbs on and push from the routine's callback.
void ZombieController::Throw(engine::Node* target, float minAngle, float maxAngle, bool byCar) {
    if (!target || _OnDead) return;
    // Set before anything else, so that a second contact or blast during the switch cannot start
    // another throw or drop a second coin.
    _OnDead = true;
    engine::Vec3 dir = node().position() - target->position();
    // With both nodes at the same point there is no direction away, so the zombie goes straight
    // up.
    if (glm::length2(dir) == 0.f) dir = engine::Vec3(0.f, 1.f, 0.f);
    if (!byCar)
        if (SoundManager* sound = soundManager()) sound->PlayZombieHitSound();
    // Has to come before the limbs turn solid, or they would collide with the main collider that
    // encloses them.
    DestroyMainParts();
    // An animator left running would keep posing the limbs against the physics.
    if (auto* a = _Animation.get()) a->RemoveAnimator();
    if (byCar) {
        if (GamePlayManager* director = GamePlayManager::_Instance.get()) director->CreateCoin(node().position());
        if (SoundManager* sound = soundManager()) sound->PlayZombieHitSound();
    }
    const float factor = byCar ? 4.f : 1.f;
    // Held as a reference because the limb switch can take several frames, in which the target may
    // be destroyed; ThrowStep looks it up again.
    engine::Ref<engine::Node> from(target);
    startRoutine(EnableRagDollSequence(Callback::of([this, from, dir, minAngle, maxAngle, factor] {
        ThrowStep(from, dir, minAngle, maxAngle, factor);
    })));
}

void ZombieController::ThrowStep(engine::Ref<engine::Node> target, engine::Vec3 dir, float minAngle, float maxAngle,
                                 float factor) {
    engine::Node* from = target.get();
    if (!from) return;
    const float angle = engine::random::range(minAngle, maxAngle);
    // Normalising drops the distance to the target, so near and far throws are equally strong. The
    // push is 90 to 100 for a blast and 360 to 400 for the car's factor of 4.
    const engine::Vec3 v = unitOrZero(engine::angleAxis(angle, -from->right()) * dir);
    const float s = engine::random::range(90.f, 100.f);
    if (engine::RigidBody* part = _ApplyForgePart.get()) {
        part->setConstraints(engine::Freeze::None);
        part->addForce(v * s * factor, engine::ForceMode::VelocityChange);
        part->setAngularVelocity(2.f * v * s * factor);
        part->setUseGravity(true);
    }
    schedule("TurnOffCollider", kTurnOffColliderSeconds);
    DoDestroy(kRemoveSeconds);
}

void ZombieController::DestroyMainParts() {
    if (auto* body = _Rigibody.get()) host().destroyImmediate(body);
    if (auto* collider = _SelfCollider.get()) host().destroyImmediate(collider);
}

void ZombieController::EnableRagDoll(Callback callback) { startRoutine(EnableRagDollSequence(std::move(callback))); }

void ZombieController::DisableRagdoll(Callback callback) { startRoutine(DisbleRagDollSequence(std::move(callback))); }

void ZombieController::TurnOffCollider() { startRoutine(TurnOffColliderSequence()); }

void ZombieController::DoDestroy(float time) {
    // Usually the second report for this zombie, after the contact or blast; RemoveFromList
    // ignores one that is no longer listed.
    if (_CallBackCollision) _CallBackCollision(this);
    host().destroy(&object(), time);
}

void ZombieController::RandomSize() {
    auto* a = _Animation.get();
    if (!a) return;
    const float r = engine::random::range(0.65f, 0.8f);
    a->node().setLocalScale(engine::Vec3(r));
}

void ZombieController::RandomSkin() {
    GamePlayManager* director = GamePlayManager::_Instance.get();
    engine::MeshRenderer* skin = _Skin.get();
    if (!director || !skin || director->ListSkin().empty()) return;
    const auto& skins = director->ListSkin();
    skin->setTextureOffset("_MainTex", skins[size_t(engine::random::range(0, int(skins.size())))]);
}

void ZombieController::TurnOnGravity() {
    if (auto* body = _Rigibody.get()) body->setUseGravity(true);
}

void ZombieController::BuffGravity() {
    // Adds to the present velocity, so repeated calls build up: two calls give 60 units per second
    // downwards.
    if (auto* body = _Rigibody.get()) body->setVelocity(body->velocity() + engine::Vec3(0.f, -30.f, 0.f));
}

// Limb switches are spread over frames: the counter is bumped before each limb and, on reaching
// the batch size, resets and waits a frame first, so the first frame takes one limb fewer.
engine::Routine ZombieController::DisbleRagDollSequence(Callback callback) {
    int counter = 0;
    for (size_t i = 0; i < _RagdollRigibodys.size(); ++i) {
        // Thirteen limbs are switched off in three frames, as 5, 6 and 2.
        if (++counter == kDisableBatch) {
            counter = 0;
            co_await engine::NextFrame{};
        }
        if (auto* body = _RagdollRigibodys[i].get()) {
            body->setKinematic(true);
            // Idle limbs take no part in the simulation: a crowd of standing zombies costs nothing.
            body->setDetectCollisions(false);
        }
        if (i < _Collider.size())
            if (auto* collider = _Collider[i].get()) collider->setTrigger(true);
        if (auto* body = _RagdollRigibodys[i].get()) body->sleep();
    }
    callback();
}

engine::Routine ZombieController::EnableRagDollSequence(Callback callback) {
    int counter = 0;
    for (size_t i = 0; i < _RagdollRigibodys.size(); ++i) {
        // Thirteen limbs take two frames here, 6 and then 7, and the push in the callback waits
        // for the last one.
        if (++counter == kEnableBatch) {
            counter = 0;
            co_await engine::NextFrame{};
        }
        if (auto* body = _RagdollRigibodys[i].get()) {
            body->setKinematic(false);
            body->setDetectCollisions(true);
        }
        if (i < _Collider.size())
            if (auto* collider = _Collider[i].get()) collider->setTrigger(false);
        // The limbs were put to sleep when they were switched off; a sleeping body could hang in
        // the air until something touched it.
        if (auto* body = _RagdollRigibodys[i].get()) body->wakeUp();
    }
    callback();
}

engine::Routine ZombieController::TurnOffColliderSequence() {
    int counter = 0;
    for (size_t i = 0; i < _Collider.size(); ++i) {
        if (++counter == kTurnOffBatch) {
            counter = 0;
            co_await engine::NextFrame{};
        }
        if (auto* collider = _Collider[i].get()) collider->setTrigger(true);
    }
}

void ZombieController::SetRagDoll() {
    _RagdollRigibodys.clear();
    _Collider.clear();
    for (engine::RigidBody* body : object().getComponentsInChildren<engine::RigidBody>(true)) {
        _RagdollRigibodys.emplace_back(body);
        // Stored even when the body has no collider: the null entry keeps both lists aligned by
        // index, and the routines skip it.
        _Collider.emplace_back(body->object().getComponent<engine::Collider>());
    }
}

void ZombieController::RunRagdoll() {
    DestroyMainParts();
    if (auto* a = _Animation.get()) a->RemoveAnimator();
    startRoutine(EnableRagDollSequence(Callback()));
}

void ZombieController::TestFly() {
    DestroyMainParts();
    if (auto* a = _Animation.get()) a->RemoveAnimator();
    startRoutine(EnableRagDollSequence(Callback::of([this] {
        const float angle = float(engine::random::range(15, 20));
        // Tilts the forward axis upwards: 15 degrees turns (0, 0, 1) into about (0, 0.26, 0.97).
        // The direction is fixed, so no target is needed.
        const engine::Vec3 v = unitOrZero(engine::angleAxis(angle, engine::Vec3(-1.f, 0.f, 0.f)) * engine::Vec3(0, 0, 1));
        const float s = engine::random::range(90.f, 100.f);
        if (engine::RigidBody* part = _ApplyForgePart.get()) {
            part->setConstraints(engine::Freeze::None);
            part->addForce(v * s * 10.f, engine::ForceMode::Impulse);
            part->setAngularVelocity(2.f * v * s * 10.f);
            part->setUseGravity(true);
        }
        schedule("TurnOffCollider", 2.f);
        DoDestroy(3.f);
    })));
}

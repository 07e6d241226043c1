/*
 * Collects the rigid bodies of a block's pieces and throws them in batches spread over frames.
 * GetPierce fills _ListPierces, and GoFly, called by a gate or by the trigger handler, starts
 * ApplyFly, which launches only what that list holds.
 */
#include "game/gates/BlockBreak.h"

#include <cmath>

#include "engine/core/random.h"
#include "engine/physics/rigid_body.h"

namespace {
constexpr int kPiecesPerFrame = 11;
}

void BlockBreak::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_PierceObj);
    SERIALIZED(_ListPierces);
    OPERATION(GetPierce);
    OPERATION(GoFly);
}

void BlockBreak::GetPierce() {
    // Cleared before the holder is checked, so repeating the command adds no duplicates and a
    // missing holder leaves an empty list.
    _ListPierces.clear();
    engine::SceneObject* holder = _PierceObj.get();
    if (!holder) return;
    engine::Node& root = holder->node();
    for (int i = 0; i < root.childCount(); ++i) {
        engine::SceneObject& piece = root.child(i)->object();
        engine::RigidBody* body = piece.getComponent<engine::RigidBody>();
        if (!body) body = piece.addComponent<engine::RigidBody>();
        _ListPierces.push_back(engine::Ref<engine::RigidBody>(body));
    }
}

void BlockBreak::GoFly() { startRoutine(ApplyFly()); }

engine::Routine BlockBreak::ApplyFly() {
    // The list may change while the routine waits between frames: walk a copy.
    const std::vector<engine::Ref<engine::RigidBody>> pieces = _ListPierces;
    int counter = 0;
    for (const auto& ref : pieces) {
        engine::RigidBody* body = ref.get();
        if (!body) continue;
        const float angle = engine::random::range(20.f, 30.f);
        const float radians = angle * 3.14159265f / 180.f;
        // A unit vector: at 30 degrees it is (0, 0.5, 0.87), so an impulse of 20 pushes 10 up and
        // about 17 forward.
        const engine::Vec3 dir(0.f, std::sin(radians), std::cos(radians));
        // The body is released before the push, because a kinematic body does not respond to
        // forces.
        body->setKinematic(false);
        body->setUseGravity(true);
        body->setConstraints(engine::Freeze::None);
        body->addForce(dir * engine::random::range(15.f, 30.f), engine::ForceMode::Impulse);
        body->setAngularVelocity(dir * engine::random::range(2.f, 10.f));
        // Skipped bodies are not counted; 25 live pieces go as 11, 11 and 3.
        if (++counter == kPiecesPerFrame) {
            counter = 0;
            co_await engine::NextFrame{};
        }
    }
}

void BlockBreak::onTriggerEnter(const engine::TriggerEvent& e) {
    if (e.otherObject && e.otherObject->tag() == "Car") GoFly();
}

#pragma once
// A tiny physics world for tests: a host with the physics system, helpers that make bodies and
// colliders, and a listener component that writes every event it receives into one log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "engine/physics/physics.h"
#include "support/test_host.h"

namespace physics_test {

using namespace engine;

// Records events as "<receiver> enter|exit|contact <self collider's object> <other object>".
class EventLog : public Component {
    ENGINE_COMPONENT(EventLog, Component)
public:
    static void describe(TypeBuilder<Self>&) {}
    std::vector<std::string>* sink = nullptr;
    std::function<void(const TriggerEvent&)> whenEntered;
    std::vector<ContactEvent> contacts;

    void onTriggerEnter(const TriggerEvent& e) override {
        write("enter", *e.self, *e.otherObject);
        if (whenEntered) whenEntered(e);
    }
    void onTriggerExit(const TriggerEvent& e) override { write("exit", *e.self, *e.otherObject); }
    void onContact(const ContactEvent& e) override {
        write("contact", *e.self, *e.otherObject);
        contacts.push_back(e);
    }

private:
    void write(const char* what, const Collider& self, const SceneObject& other) {
        if (sink) sink->push_back(object().name() + " " + what + " " + self.object().name() + " " + other.name());
    }
};

// Moves its node by `velocity` every fixed step, the way the game drives its car.
class Driver : public Component {
    ENGINE_COMPONENT(Driver, Component)
public:
    static void describe(TypeBuilder<Self>& t) { SERIALIZED(velocity); }
    Vec3 velocity{0.f};
    void fixedUpdate() override { node().setPosition(node().position() + velocity * host().time().deltaTime()); }
};

enum class Kind { Static, Kinematic, Dynamic };

inline void registerTypesOnce() {
    static const bool registered = [] {
        registerPhysicsComponents();
        registerComponent<EventLog>();
        registerComponent<Driver>();
        return true;
    }();
    (void)registered;
}

struct PhysicsWorld {
    PhysicsWorld() {
        registerTypesOnce();
        physics = &host.addSystem<PhysicsSystem>(host);
    }

    // An object at `position`; a body of `kind` unless static; listened to when `listen`.
    SceneObject* object(const std::string& name, const Vec3& position, Kind kind = Kind::Static,
                        const std::string& tag = "Untagged", Node* parent = nullptr) {
        SceneObject* o = host.createObject(name, parent);
        o->setTag(tag);
        o->node().setPosition(position);
        if (kind != Kind::Static) {
            auto* b = o->addComponent<RigidBody>();
            b->setKinematic(kind == Kind::Kinematic);
        }
        return o;
    }
    BoxCollider* box(SceneObject* o, const Vec3& size, bool trigger = false, const Vec3& center = Vec3(0.f)) {
        auto* c = o->addComponent<BoxCollider>();
        c->setSize(size);
        c->setCenter(center);
        c->setTrigger(trigger);
        return c;
    }
    EventLog* listen(SceneObject* o) {
        auto* l = o->addComponent<EventLog>();
        l->sink = &events;
        return l;
    }
    RigidBody* body(SceneObject* o) { return o->getComponent<RigidBody>(); }
    void step(int count = 1) { host.runFixedSteps(count); }
    // The recorded lines that contain `fragment`.
    std::vector<std::string> matching(const std::string& fragment) const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e.find(fragment) != std::string::npos) out.push_back(e);
        return out;
    }

    testing_support::TestHost test;
    Host& host = test.host;
    PhysicsSystem* physics = nullptr;
    std::vector<std::string> events;
};

}  // namespace physics_test

#pragma once
// Small worlds for the weapons: a grenade and a missile template written into a private content
// folder, bare zombies and groups, and object counting.
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"
#include "game/zombies/ZombieZoneController.h"
#include "support/game_host.h"

namespace weapons_test {

using engine::Vec3;

// A projectile template of `type` named `name`: blast volume "Blast" (disabled), effect, sound.
inline std::string projectileJson(const std::string& name, const std::string& type) {
    return R"({"name": ")" + name + R"(", "components": [{"type": ")" + type +
           R"(", "_Explosion": "Fx", "_TriggerZone": "Blast", "_ExplosionSound": "Sound"}], "children": [
             {"name": "Blast", "tag": "Grenate", "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 3, "enabled": false}]},
             {"name": "Sound", "components": [{"type": "AudioSource"}]},
             {"name": "Fx", "rotation": [30, 40, 0], "components": [{"type": "ParticleEffect"}]}]})";
}

struct WeaponsWorld {
    WeaponsWorld() {
        g.writeContent("Weapons/G.json", projectileJson("G", "GrenateBulletController"));
        g.writeContent("Weapons/M.json", projectileJson("M", "MissileController"));
    }
    engine::Host& host() { return g.host; }
    int count(const std::string& name) const {
        int n = 0;
        g.host.forEachActiveObject([&](engine::SceneObject& o) { n += o.name() == name; });
        return n;
    }
    std::vector<engine::SceneObject*> all(const std::string& name) const {
        std::vector<engine::SceneObject*> out;
        g.host.forEachActiveObject([&](engine::SceneObject& o) {
            if (o.name() == name) out.push_back(&o);
        });
        return out;
    }
    engine::Node& point(const std::string& name, Vec3 at, engine::Node* parent = nullptr) {
        engine::SceneObject* o = g.host.createObject(name, parent);
        o->node().setPosition(at);
        return o->node();
    }
    ZombieController* zombie(Vec3 at) {
        engine::SceneObject* o = g.host.createObject("Zombie");
        o->node().setPosition(at);
        return o->addComponent<ZombieController>();
    }
    // A group (or zone) at `at` whose formation node (scale w x d) is at the same place, with
    // `zombies` bare zombies listed. Groups get their start (which clears CompleteZone) here.
    template <class G = ZombieGroupController>
    G* group(Vec3 at, int zombies = 1, Vec3 area = Vec3(12, 1, 8)) {
        const bool zone = std::is_same_v<G, ZombieZoneController>;
        engine::SceneObject* o = g.host.createObject(zone ? "Zone" : "Group");
        o->setTag(zone ? "ZombieZone" : "ZombieGroup");
        o->node().setPosition(at);
        engine::SceneObject* formation = g.host.createObject("Formation", &o->node());
        formation->node().setLocalScale(area);
        G* c = o->template addComponent<G>();
        c->_Group = engine::Ref<engine::Node>(&formation->node());
        for (int i = 0; i < zombies; ++i)
            c->_ListZombieController.push_back(engine::Ref<ZombieController>(zombie(at + Vec3(float(i), 0, 0))));
        return c;
    }
    // A range event from `other` as the physics would deliver it.
    static engine::TriggerEvent from(engine::Component* other) { return {nullptr, nullptr, &other->object()}; }

    testing_support::GameHost g;
};

}  // namespace weapons_test

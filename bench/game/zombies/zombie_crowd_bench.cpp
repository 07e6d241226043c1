// One fixed step of a crowd of 300 zombies of the project's template charging the car: their
// chase, the physics of their bodies, and their idle limbs (kinematic and out of the simulation).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "apps/gatecrash/game_app.h"
#include "engine/core/host.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieGroupController.h"

using namespace engine;

namespace {

struct Crowd {
    std::unique_ptr<Host> host;
    ZombieGroupController* group = nullptr;
    explicit Crowd(int zombies) {
        log::setQuiet(true);
        registerAllComponents();
        auto data = std::filesystem::temp_directory_path() / "gatecrash-bench-crowd";
        std::filesystem::create_directories(data);
        host = std::make_unique<Host>(HostOptions{"", data.string()});
        installSystems(*host);
        host->buildObjects(Json::parse(R"([
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 800]}]},
          {"name": "Guidance"}, {"name": "CameraFollow"},
          {"name": "GamePlayManager", "components": [{"type": "GamePlayManager", "_OnLevelDesign": true, "_InitCar": false}]}
        ])"),
                           "bench");
        SceneObject* carObject = host->instantiate("Cars/Car1", Vec3(0, 0, -60), kIdentityRotation);
        auto* car = carObject->getComponent<CarBehavior>();
        car->SetGuildance(&host->find("Guidance")->node(), &host->find("CameraFollow")->node(), nullptr, false);
        car->SetHp(1e6f, 0);
        GamePlayManager::_Instance->_MainCar = Ref<CarBehavior>(car);
        SceneObject* o = host->createObject("Group");
        group = o->addComponent<ZombieGroupController>();
        group->_ZombiePrefab = TemplateRef("Zombies/Zombie");
        for (int i = 0; i < zombies; ++i)
            group->_ZombiePosition.push_back(Vec3(float(i % 15) * 2.5f - 17.5f, 0, float(i / 15) * 2.5f));
        for (int i = 0; i < 60; ++i) host->runFixedSteps(1);  // created in batches, appeared
        group->onTriggerEnter(TriggerEvent{nullptr, nullptr, carObject});
        for (int i = 0; i < 30; ++i) host->runFixedSteps(1);  // every zombie is running
    }
};

void BM_ZombieCrowdChargeStep(benchmark::State& state) {
    static std::unique_ptr<Crowd> crowd;
    if (!crowd) crowd = std::make_unique<Crowd>(int(state.range(0)));
    for (auto _ : state) crowd->host->runFixedSteps(1);
    state.counters["zombies"] = double(crowd->group->ListZombieController().size());
}

}  // namespace

BENCHMARK(BM_ZombieCrowdChargeStep)->Arg(300)->Iterations(200)->Unit(benchmark::kMicrosecond);

// One fixed step of a crowd of zombies of the project's template charging the car: their chase,
// the physics of their bodies, and their idle limbs (kinematic and out of the simulation).
//
// Every repetition builds a fresh crowd (untimed) and times the same window of its charge: the
// steps after every zombie has started running and before the first one reaches the car, so each
// repetition measures the same work. Allocations are counted over the timed steps.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "support/bench_folder.h"
#include "apps/gatecrash/game_app.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/physics/physics.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"
#include "game/zombies/ZombieController.h"
#include "game/zombies/ZombieGroupController.h"
#include "support/allocation_counter.h"

using namespace engine;

namespace {

constexpr int kSteadySteps = 60;

struct Crowd {
    std::unique_ptr<Host> host;
    ZombieGroupController* group = nullptr;
    explicit Crowd(int zombies) {
        log::setQuiet(true);
        registerAllComponents();
        auto data = benchFolder("gatecrash-bench-crowd");
        std::filesystem::create_directories(data);
        host = std::make_unique<Host>(HostOptions{"", data.string()});
        installSystems(*host);
        host->buildObjects(Json::parse(R"([
          {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [400, 1, 1200]}]},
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
        // Created in batches of a few per frame: enough steps for every zombie to appear.
        for (int i = 0; i < 60 + zombies / 5; ++i) host->runFixedSteps(1);
        group->onTriggerEnter(TriggerEvent{nullptr, nullptr, carObject});
        for (int i = 0; i < 30; ++i) host->runFixedSteps(1);  // every zombie is running
    }
    int running() const {
        int n = 0;
        for (auto& z : group->ListZombieController())
            if (z && !z->OnDead()) ++n;
        return n;
    }
};

void BM_ZombieCrowdChargeStep(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    const int before = crowd.running();
    const uint64_t allocations = allocationCount();
    for (auto _ : state) crowd.host->runFixedSteps(1);
    const uint64_t made = allocationCount() - allocations;
    state.counters["zombies"] = double(before);
    state.counters["running_after"] = double(crowd.running());
    state.counters["allocations_per_step"] = double(made) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * before);  // zombie steps per second
}

}  // namespace

BENCHMARK(BM_ZombieCrowdChargeStep)
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(kSteadySteps)
    ->Unit(benchmark::kMicrosecond);

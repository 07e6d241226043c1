// Cost of one fixed step with many projectiles in flight: grenades on their arcs (the fire
// point's up axis read every step) and missiles on theirs, through the host with physics and
// media installed and the project's templates. Flights are long enough never to land here.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "support/bench_folder.h"
#include "apps/gatecrash/game_app.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "game/weapons/GrenateBulletController.h"

using namespace engine;

namespace {

void BM_ProjectilesInFlight(benchmark::State& state, const char* templ) {
    log::setQuiet(true);
    registerAllComponents();
    auto data = benchFolder("gatecrash-bench-weapons");
    std::filesystem::create_directories(data);
    auto host = std::make_unique<Host>(HostOptions{"", data.string()});
    installSystems(*host);
    SceneObject* fire = host->createObject("Fire");
    fire->node().setPosition({0, 3, 0});
    fire->node().setRotation(fromEuler({64.72f, 0, 0}));
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        SceneObject* shot = host->instantiate(templ, fire->node().position(), kIdentityRotation);
        shot->getComponent<GrenateBulletController>()->SetPoints(&fire->node(), Vec3(float(i % 20) - 10.f, 0, 40.f),
                                                                  25.28f, 1e6f);
    }
    for (auto _ : state) host->runFixedSteps(1);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK_CAPTURE(BM_ProjectilesInFlight, grenades, "Weapons/Grenade")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProjectilesInFlight, missiles, "Weapons/Missile")->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

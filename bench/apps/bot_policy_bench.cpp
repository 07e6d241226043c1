// Cost of the autoplay bot's decision, which it makes every frame: choosing a lane over a busy
// view of the road, and reading the view from the play scene of the catalogue's last level.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "support/bench_folder.h"
#include "apps/gatecrash/bot_policy.h"
#include "apps/gatecrash/game_app.h"
#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/storage/store.h"
#include "game/levels/GamePlayManager.h"
#include "game/vehicle/CarBehavior.h"

namespace {
using Korvath::Vehicle::Utils::ObjectType;

// Four rows of three gates and two crowds of 30 zombies within the bot's look-ahead.
BotView busyView() {
    BotView v;
    v.car.hp = 70;
    const ObjectType kinds[] = {ObjectType::Block, ObjectType::Gear, ObjectType::HugeFuel, ObjectType::Fuel, ObjectType::Saw};
    for (int row = 0; row < 4; ++row)
        for (int lane = 0; lane < 3; ++lane)
            v.gates.push_back({-6.f + 6.f * lane, 15.f + 20.f * row, kinds[(row + lane) % 5], 30.f});
    for (int c = 0; c < 2; ++c) {
        BotView::Crowd crowd;
        for (int i = 0; i < 30; ++i) {
            crowd.zombieX.push_back(-8.f + float(i % 6) * 3.f);
            crowd.zombieZ.push_back(30.f + 40.f * c + float(i / 6) * 2.f);
        }
        v.crowds.push_back(crowd);
    }
    return v;
}

void BM_BotChoosesALane(benchmark::State& state) {
    const BotView v = busyView();
    for (auto _ : state) benchmark::DoNotOptimize(chooseSteeringTarget(v));
}
BENCHMARK(BM_BotChoosesALane);

// The play scene of the last level, headless, with its route and car in place.
void BM_BotReadsTheRoadAndChooses(benchmark::State& state) {
    engine::log::setQuiet(true);
    registerAllComponents();
    const auto data = benchFolder("gatecrash-bench-bot");
    std::filesystem::create_directories(data);
    engine::Store(data.string()).setInt("ShowLevel", 30);
    engine::Host host(engine::HostOptions{"", data.string()});
    installSystems(host);
    if (!host.loadScene("2.GamePlayScene")) {
        state.SkipWithError("no play scene");
        return;
    }
    for (int i = 0; i < 70; ++i) host.runFrame(1.f / 70.f);
    CarBehavior* car = GamePlayManager::_Instance ? GamePlayManager::_Instance->MainCar() : nullptr;
    if (!car) {
        state.SkipWithError("no car");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(chooseSteeringTarget(observeRoad(host, *car)));
}
BENCHMARK(BM_BotReadsTheRoadAndChooses);

}  // namespace


// Posting into the platform services from the threads a real SDK calls back on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/platform_services.h"
#include "support/test_host.h"

// Several threads post while the main thread runs frames: every event runs once, on the main
// thread, in a frame after it was posted, and each thread's events in the order it posted them.
TEST(PlatformServicesThreads, EventsPostedFromSeveralThreadsEachRunOnceOnTheMainThreadInOrder) {
    testing_support::TestHost t;
    engine::PlatformServices& services = engine::PlatformServices::install(t.host);
    constexpr int kThreads = 4, kEach = 2000;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> ran(kThreads);
    int offMainThread = 0;
    std::atomic<int> started{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            ++started;
            while (started.load() < kThreads) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i)
                services.post([&, k, i] {
                    if (std::this_thread::get_id() != mainThread) ++offMainThread;
                    ran[size_t(k)].push_back(i);
                }, i % 3 == 0 ? 0.0 : 0.01);
        });
    while (started.load() < kThreads) std::this_thread::yield();
    for (int f = 0; f < 200; ++f) t.host.runFrame(0.005f);
    for (auto& th : threads) th.join();
    for (int f = 0; f < 4; ++f) t.host.runFrame(0.005f);
    EXPECT_EQ(services.pendingEvents(), 0u);
    EXPECT_EQ(offMainThread, 0);
    for (int k = 0; k < kThreads; ++k) {
        ASSERT_EQ(ran[size_t(k)].size(), size_t(kEach)) << "thread " << k;
        // Undelayed events may overtake delayed ones; each kind keeps its order.
        std::vector<int> now, later;
        for (int i : ran[size_t(k)]) (i % 3 == 0 ? now : later).push_back(i);
        EXPECT_TRUE(std::is_sorted(now.begin(), now.end())) << "thread " << k;
        EXPECT_TRUE(std::is_sorted(later.begin(), later.end())) << "thread " << k;
    }
}

// An event posted from another thread between frames runs in the next frame, not the one before.
TEST(PlatformServicesThreads, AnEventFromAnotherThreadRunsInTheNextFrame) {
    testing_support::TestHost t;
    engine::PlatformServices& services = engine::PlatformServices::install(t.host);
    t.host.runFrame(0.02f);
    int runs = 0;
    std::thread([&] { services.post([&] { ++runs; }); }).join();
    EXPECT_EQ(runs, 0) << "never inside the poster's call";
    t.host.runFrame(0.02f);
    EXPECT_EQ(runs, 1);
}

// An SDK that goes away takes back what it posted: its events waiting for a later frame, and
// those due in the frame now running after the one that removed it; others' events still run.
TEST(PlatformServicesEvents, CancelledEventsOfAnOwnerNeverRun) {
    testing_support::TestHost t;
    engine::PlatformServices& services = engine::PlatformServices::install(t.host);
    int sdkA = 0, sdkB = 0;  // stand-ins for two SDKs: their addresses are the owners
    std::vector<std::string> ran;
    services.post([&] { ran.push_back("a1"); }, 0.0, &sdkA);
    services.post([&] {
        ran.push_back("b1");
        services.cancelPosted(&sdkA);  // the SDK A goes away inside an event of this frame
    }, 0.0, &sdkB);
    services.post([&] { ran.push_back("a2"); }, 0.0, &sdkA);
    services.post([&] { ran.push_back("free"); });
    services.post([&] { ran.push_back("a3 later"); }, 0.5, &sdkA);
    services.post([&] { ran.push_back("b2 later"); }, 0.5, &sdkB);
    services.cancelPosted(nullptr);  // events without an owner cannot be taken back
    for (int f = 0; f < 40; ++f) t.host.runFrame(0.02f);
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1", "free", "b2 later"}));
    EXPECT_EQ(services.pendingEvents(), 0u);
}

// SIGTERM and SIGINT end a run cleanly at the next frame, headless and in a window.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "apps/gatecrash/game_app.h"
#include "apps/gatecrash/windowed.h"
#include "engine/log/log.h"
#include "engine/platform/stop_signal.h"
#include "support/test_host.h"

namespace {

struct StopCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    int signal;
    bool windowed;
};

// GoogleTest finds this by the argument's namespace and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopSignalTest : public testing::TestWithParam<StopCase> {
protected:
    // The stop request outlives the app that saw it; left set, it would end the next case's run
    // too early.
    void TearDown() override { engine::clearStopRequest(); }
};

TEST_P(StopSignalTest, ARunStopsAtTheFrameAfterTheSignalAndEndsNormally) {
    const StopCase& c = GetParam();
    engine::log::setQuiet(true);
    // Must come before the raise below: without a handler either signal would kill the test
    // process.
    engine::installStopSignals();
    AppOptions o;
    o.dataDir = testing_support::makeTempDir("stop-signal");
    o.seed = 3;
    o.autoplay = true;
    o.headless = !c.windowed;
    // Far longer than the test allows in wall time, so a run that ignores the signal fails below.
    o.seconds = 600;
    GameApp app(o);
    std::string error;
    ASSERT_TRUE(app.init(error)) << error;
    engine::Host& host = app.host();
    double signalledAt = -1;
    host.onFrameEnd = [&] {
        if (signalledAt < 0 && host.time().time() >= 1.0) {
            signalledAt = host.time().time();
            // raise returns only after the handler has run, so the request already stands when
            // this frame ends.
            std::raise(c.signal);
        }
    };
    const auto start = std::chrono::steady_clock::now();
    int status = 0;
    if (c.windowed) {
        // The final 0 keeps a driver that the environment has already chosen.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        status = runWindowed(app);
    } else {
        status = app.runHeadless();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(status, 0);
    ASSERT_GE(signalledAt, 1.0) << "the run ended before the signal";
    // The frame that raised it is the last one run.
    EXPECT_NEAR(host.time().time(), signalledAt, 1e-9);
    EXPECT_LT(wall, 60.0);
}

INSTANTIATE_TEST_SUITE_P(Modes, StopSignalTest,
                         testing::Values(StopCase{"TermHeadless", SIGTERM, false}, StopCase{"IntHeadless", SIGINT, false},
                                         StopCase{"TermWindowed", SIGTERM, true}, StopCase{"IntWindowed", SIGINT, true}),
                         [](const testing::TestParamInfo<StopCase>& i) { return std::string(i.param.name); });

}  // namespace

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log/log.h"
#include "engine/services/sandbox_social.h"
#include "support/test_host.h"

namespace {

// A missing file gives an empty list, and a last line without a newline still counts as a line.
std::vector<std::string> linesOf(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

struct SocialTest : ::testing::Test {
    SocialTest() {
        engine::SandboxSocialConfig c;
        c.dataDir = t.data;
        c.appVersion = "9.9.9";
        sdk = &engine::SandboxSocial::install(t.host, c);
    }
    void initialise() {
        sdk->initialize([this] { ++completions; }, [this](bool s) { shown.push_back(s); });
    }
    testing_support::TestHost t;
    engine::SandboxSocial* sdk = nullptr;
    int completions = 0;
    std::vector<bool> shown;
};

// An activation asked for before the SDK has started is refused with a warning and records
// nothing; the same call once it has started is recorded.
TEST_F(SocialTest, AnActivationBeforeInitialisationIsNotRecorded) {
    engine::LogCapture log;
    sdk->activateApp();
    EXPECT_EQ(sdk->activations(), 0);
    EXPECT_TRUE(log.contains("before the SDK is initialised"));
    initialise();
    t.host.runFrame(0.02f);
    ASSERT_TRUE(sdk->isInitialized());
    sdk->activateApp();
    EXPECT_EQ(sdk->activations(), 1);
}

// Initialisation completes on the next frame, failing when told to; covers of the game reach
// the game-shown callback.
TEST_F(SocialTest, InitialisationCompletesOnALaterFrameAndCoversReachTheGameShownCallback) {
    // The failure comes first, to show that completion is reported either way and that a later
    // initialise can still succeed.
    sdk->setInitSucceeds(false);
    initialise();
    EXPECT_EQ(completions, 0);
    t.host.runFrame(0.02f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(sdk->isInitialized());

    sdk->setInitSucceeds(true);
    initialise();
    t.host.runFrame(0.02f);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(sdk->isInitialized());

    auto* services = engine::PlatformServices::of(t.host);
    // The cover depth goes 1, 2, 1, 0; only the first step up and the last step down are reported.
    services->coverGame();
    services->coverGame();  // nested covers: one report each way
    services->uncoverGame();
    EXPECT_EQ(shown, (std::vector<bool>{false}));
    services->uncoverGame();
    EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

// Each activation is one JSON line, appended; a line torn by a crash spoils only itself.
TEST_F(SocialTest, ActivationsAppendOneLineEachAndATornLineSpoilsOnlyItself) {
    initialise();
    t.host.runFrame(0.02f);
    sdk->activateApp();
    {
        // The inner block closes the stream, so the torn text is on disk before the next
        // activation. It has no newline, yet three lines are expected: the next record must start
        // on a line of its own.
        std::ofstream torn(sdk->eventsFile(), std::ios::app);
        torn << R"({"event":"activate_app","ti)";
    }
    sdk->activateApp();
    auto lines = linesOf(sdk->eventsFile());
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i : {size_t(0), size_t(2)}) {
        // With exceptions turned off, a bad line parses to a discarded value, and the assertion
        // can print it.
        auto j = nlohmann::json::parse(lines[i], nullptr, false);
        ASSERT_TRUE(j.is_object()) << lines[i];
        EXPECT_EQ(j["event"], "activate_app");
        EXPECT_TRUE(j["time"].is_number_integer());
        EXPECT_EQ(j["version"], "9.9.9");
    }
    // Two, not three: the torn line was not written through the SDK.
    EXPECT_EQ(sdk->activations(), 2);
}

// A data directory that cannot be written: one warning, and the game goes on.
TEST(SandboxSocial, AnUnwritableDataDirectoryWarnsOnceAndTheGameGoesOn) {
    testing_support::TestHost t;
    // A regular file stands where a parent folder is needed, so the path cannot be created
    // whatever the permissions.
    const std::string blocker = t.data + "/file";
    testing_support::writeFile(blocker, "not a folder");
    engine::SandboxSocialConfig c;
    c.dataDir = blocker + "/inside";
    auto& sdk = engine::SandboxSocial::install(t.host, c);
    sdk.initialize(nullptr, nullptr);
    t.host.runFrame(0.02f);
    // Capture starts after initialisation, so the single warning belongs to the two activations.
    engine::LogCapture log;
    sdk.activateApp();
    sdk.activateApp();
    t.host.runFrame(0.02f);
    EXPECT_EQ(log.texts(engine::LogLevel::Warning).size(), 1u);
    EXPECT_EQ(sdk.activations(), 0);
}

}  // namespace

// Whole headless runs with the advertising and social sandboxes, as the app installs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ads_content.h"
#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"

namespace {

struct RunLines {
    std::vector<nlohmann::json> lines;
    std::vector<std::string> text;  // every trace and log line
};

RunLines run(const std::string& content, const std::string& data, double seconds) {
    engine::log::setQuiet(true);
    engine::LogCapture log;
    AppOptions o;
    o.headless = true;
    o.trace = false;
    o.autoplay = true;
    o.seed = 7;
    o.seconds = seconds;
    o.contentDir = content;
    o.dataDir = data;
    RunLines r;
    {
        GameApp app(o);
        app.trace().keepLines(true);
        std::string error;
        EXPECT_TRUE(app.init(error)) << error;
        EXPECT_EQ(app.runHeadless(), 0);
        for (auto& l : app.trace().lines()) {
            r.lines.push_back(nlohmann::json::parse(l));
            r.text.push_back(l);
        }
    }
    for (auto& l : log.lines()) r.text.push_back(l.text);
    return r;
}

size_t lineCount(const std::string& file) {
    std::ifstream in(file);
    size_t n = 0;
    for (std::string l; std::getline(in, l);) n += !l.empty();
    return n;
}

// The secret settings as shipped: the trace and the log must never hold them.
std::vector<std::string> secrets() {
    std::ifstream in(engine::defaultContentDir() + "/Settings/Ads.json");
    nlohmann::json s = nlohmann::json::parse(in);
    return {s["AdSdkKey"], s["InterstitialAdUnitId"], s["RewardedAdUnitId"]};
}

// The bot loses, watches the rewarded ad to its end and closes it, and the next run starts in the
// second car. Each start records one activation; no line of the run holds the key or the ids.
TEST(AdsRunTest, ABotThatLosesWatchesTheAdAndTriesAgainInTheSecondCar) {
    const std::string content = apps_testing::losingContent();
    const std::string data = testing_support::makeTempDir("ads-run");
    RunLines r = run(content, data, 16);
    size_t shown = r.lines.size(), granted = r.lines.size(), again = r.lines.size();
    for (size_t i = 0; i < r.lines.size(); ++i) {
        const auto& l = r.lines[i];
        if (!l.contains("ads")) continue;
        if (shown == r.lines.size() && l["ads"]["showing"] == "rewarded") shown = i;
        if (granted == r.lines.size() && l["ads"]["rewardsGranted"].get<int>() >= 1) granted = i;
        if (granted < i && again == r.lines.size() && l["car"].is_object() && !l["car"]["dead"].get<bool>())
            again = i;
    }
    ASSERT_LT(shown, r.lines.size()) << "the rewarded ad was never shown";
    ASSERT_LT(granted, r.lines.size()) << "no reward was granted";
    ASSERT_LT(again, r.lines.size()) << "no run after the ad";
    EXPECT_LE(shown, granted);
    EXPECT_EQ(r.lines[again]["car"]["level"], 1);
    EXPECT_EQ(r.lines[again]["ads"]["showing"], "none");
    EXPECT_EQ(lineCount(data + "/events.jsonl"), 1u);
    for (const std::string& secret : secrets())
        for (const std::string& line : r.text) ASSERT_EQ(line.find(secret), std::string::npos) << line;

    run(content, data, 1);
    EXPECT_EQ(lineCount(data + "/events.jsonl"), 2u);
}

// A malformed key: ads stay off, the bot tries again in the first car, and the error names the
// setting, never the value.
TEST(AdsRunTest, AMalformedKeyPlaysWithAdsOffAndNamesOnlyTheSetting) {
    const std::string bad = "not-a-key-0123";
    setenv("GATECRASH_AD_SDK_KEY", bad.c_str(), 1);
    RunLines r = run(apps_testing::losingContent(), testing_support::makeTempDir("ads-off"), 16);
    unsetenv("GATECRASH_AD_SDK_KEY");
    bool named = false, died = false, playedAgain = false;
    for (const std::string& line : r.text) {
        EXPECT_EQ(line.find(bad), std::string::npos) << line;
        named = named || line.find("GATECRASH_AD_SDK_KEY") != std::string::npos;
    }
    EXPECT_TRUE(named);
    for (const auto& l : r.lines) {
        if (!l.contains("ads")) continue;
        EXPECT_FALSE(l["ads"]["initialized"].get<bool>());
        EXPECT_EQ(l["ads"]["showing"], "none");
        if (!l["car"].is_object()) continue;
        if (l["car"]["dead"].get<bool>()) died = true;
        else if (died) {
            playedAgain = true;
            EXPECT_EQ(l["car"]["level"], 0);
        }
    }
    EXPECT_TRUE(playedAgain);
}

}  // namespace

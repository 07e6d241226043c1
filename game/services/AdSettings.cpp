/*
 * Loads the ad settings from the Settings/Ads resource, lets environment variables override single
 * values and checks the form of each. One table drives the loop in load, and a single malformed
 * value clears valid for the whole set. adUnits then hands out the unit ids only while valid is
 * set.
 */
#include "game/services/AdSettings.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "engine/host/host.h"
#include "engine/log/log.h"

namespace {
// The cast matters: isalnum is undefined for a negative char, which bytes above 127 can be.
bool isKey(const std::string& v) {
    if (v.size() != 86) return false;
    for (char c : v)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

bool isAdUnitId(const std::string& v) {
    if (v.size() != 16) return false;
    for (char c : v)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

struct SettingRule {
    const char* name;
    const char* environment;
    bool (*wellFormed)(const std::string&);
    const char* form;
    std::string AdSettings::*field;
};

// A new setting needs a row here and its field; load picks it up without other changes, but
// adUnits names its fields itself.
const SettingRule kRules[] = {
    {"AdSdkKey", "GATECRASH_AD_SDK_KEY", isKey, "86 letters, digits and underscores", &AdSettings::AdSdkKey},
    {"InterstitialAdUnitId", "GATECRASH_AD_INTERSTITIAL_ID", isAdUnitId, "16 lower-case hexadecimal digits",
     &AdSettings::InterstitialAdUnitId},
    {"RewardedAdUnitId", "GATECRASH_AD_REWARDED_ID", isAdUnitId, "16 lower-case hexadecimal digits",
     &AdSettings::RewardedAdUnitId},
};

}  // namespace

AdSettings AdSettings::load(engine::Host& host, bool reportErrors) {
    AdSettings s;
    // This check comes before the environment is read, so variables alone cannot replace the
    // resource.
    if (host.resources().resolve("Settings/Ads").empty()) {
        if (reportErrors) engine::log::error("ads: no settings at Settings/Ads; ads are off for this run");
        return s;
    }
    auto text = host.resources().loadText("Settings/Ads");
    // With exceptions turned off, broken JSON gives a discarded value, which fails the object test
    // below just as unreadable text does.
    nlohmann::json j = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!j.is_object()) {
        if (reportErrors) engine::log::error("ads: Settings/Ads is not a JSON object; ads are off for this run");
        return s;
    }
    s.valid = true;
    for (const SettingRule& rule : kRules) {
        std::string& value = s.*rule.field;
        const char* env = std::getenv(rule.environment);
        // A variable set to an empty string counts as unset, so the JSON value is used.
        const bool fromEnvironment = env && *env;
        if (fromEnvironment) value = env;
        else if (j.contains(rule.name) && j[rule.name].is_string()) value = j[rule.name].get<std::string>();
        // A malformed variable does not fall back to the JSON value. The loop goes on after a
        // failure, so one run reports every bad setting.
        if (rule.wellFormed(value)) continue;
        s.valid = false;
        // The value itself belongs to the publisher's account: it is never written anywhere.
        if (reportErrors)
            engine::log::error(std::string("ads: setting ") + rule.name +
                               (fromEnvironment ? std::string(" (from ") + rule.environment + ")" : std::string()) +
                               " does not have its form (" + rule.form + "); ads are off for this run");
    }
    return s;
}

std::vector<std::string> AdSettings::adUnits() const {
    if (!valid) return {};
    return {InterstitialAdUnitId, RewardedAdUnitId};
}

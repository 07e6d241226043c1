#pragma once
// The advertising mediation SDK as the game sees it: an SDK key, initialisation, and rewarded and
// interstitial ads by ad unit id (load, is ready, show) with their events. Every event is raised
// from the platform services' queue on a later frame than the call that caused it (see
// platform_services.h); handlers run on the main thread, one at a time, in the order registered.
#include <string>

#include "engine/services/platform_services.h"

namespace engine {

enum class AdFormat { None, Rewarded, Interstitial };
const char* adFormatName(AdFormat format);

enum class AdErrorCode { NoFill, NetworkError, Timeout, InvalidAdUnit, AdNotReady, AlreadyShowing, NotInitialized };
// The enumeration value's name, e.g. "NoFill".
const char* adErrorCodeName(AdErrorCode code);

// What the SDK reports about an ad. Revenue is in US dollars for one impression.
struct AdInfo {
    std::string adUnitId;
    AdFormat format = AdFormat::None;
    std::string networkName;
    std::string creativeId;
    double revenue = 0.0;
};

struct AdErrorInfo {
    AdErrorCode code = AdErrorCode::NoFill;
    std::string message;
};

struct AdReward {
    std::string label;
    int amount = 0;
};

// Handed to the initialised event; the game reads nothing of it.
struct AdSdkConfiguration {
    bool consentRequired = false;
};

// The events of one ad format, in the order of registration the game uses.
struct RewardedAdEvents {
    SdkEvent<std::string, AdInfo> loaded;
    SdkEvent<std::string, AdErrorInfo> loadFailed;
    SdkEvent<std::string, AdInfo> displayed;
    SdkEvent<std::string, AdInfo> clicked;
    SdkEvent<std::string, AdInfo> revenuePaid;
    SdkEvent<std::string, AdInfo> hidden;
    SdkEvent<std::string, AdErrorInfo, AdInfo> displayFailed;
    SdkEvent<std::string, AdReward, AdInfo> receivedReward;
};

struct InterstitialAdEvents {
    SdkEvent<std::string, AdInfo> loaded;
    SdkEvent<std::string, AdErrorInfo> loadFailed;
    SdkEvent<std::string, AdInfo> displayed;
    SdkEvent<std::string, AdErrorInfo, AdInfo> displayFailed;
    SdkEvent<std::string, AdInfo> hidden;
    SdkEvent<std::string, AdInfo> revenuePaid;
};

class AdMediationSdk {
public:
    virtual ~AdMediationSdk() = default;

    // The account key; accepted before initialise. Never logged.
    virtual void setSdkKey(const std::string& key) = 0;
    // Starts the SDK; `initialized` is raised later with the configuration.
    virtual void initialize() = 0;
    virtual bool isInitialized() const = 0;

    // A load ends in `loaded` or `loadFailed` of its format.
    virtual void loadRewardedAd(const std::string& adUnitId) = 0;
    virtual bool isRewardedAdReady(const std::string& adUnitId) const = 0;
    // Ends in displayed (or display failed), then hidden; received reward when earned.
    virtual void showRewardedAd(const std::string& adUnitId) = 0;

    virtual void loadInterstitial(const std::string& adUnitId) = 0;
    virtual bool isInterstitialReady(const std::string& adUnitId) const = 0;
    virtual void showInterstitial(const std::string& adUnitId) = 0;

    // The format of the ad being shown (from the show call until it is hidden), or None.
    virtual AdFormat showing() const = 0;

    SdkEvent<AdSdkConfiguration> initialized;
    RewardedAdEvents rewarded;
    InterstitialAdEvents interstitial;
};

}  // namespace engine

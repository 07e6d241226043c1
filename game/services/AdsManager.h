#pragma once
// The advertising service. No advertising SDK exists in this build, so the manager keeps its
// interface for the screens and reports that no ad is ever ready: requests end silently and no
// callback is called. Reached through SingletonMonoDontDestroy<AdsManager>::Instance().
#include <string>

#include "game/foundation/SingletonMonoDontDestroy.h"
#include "game/foundation/callback.h"

class AdsManager : public SingletonMonoDontDestroy<AdsManager> {
    ENGINE_COMPONENT(AdsManager, engine::Component)
public:
    // 1 once the SDK has reported that it is initialised; never here.
    int isInitialize = 0;
    float minTimeToShowInterAfterInter = 1.f;
    float minTimeToShowInterAfterReward = 1.f;

    static void describe(engine::TypeBuilder<Self>& t);

    // Starts the SDK; without one nothing loads.
    void InitAds();
    // Loads one ad of each kind; without an SDK nothing loads.
    void RequestAds();
    // Shows a rewarded ad when one is ready (never here): no callback is called.
    void ShowRewardVideo(const std::string& location, const std::string& buttonName, Callback rewardedCallback,
                         Callback closeCallback, Callback loadFailCallback);
    // True when initialised and a rewarded ad is ready.
    bool isRewardVideoAvaiable() const;
    void LoadInterstitial(const std::string& location, const std::string& buttonName);
    // Shows an interstitial when the time gates allow and one is ready (never here).
    void ShowInterstitial(Callback success, Callback failed);
    // Scheduled retries by name.
    void LoadRewardedAd();
    void LoadInterstitialNow() { LoadInterstitial("", ""); }

    // How many times InitAds ran (tests).
    int InitCount() const { return initCount_; }

private:
    int initCount_ = 0;
};

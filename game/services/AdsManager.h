#pragma once
// The advertising service: initialises the mediation SDK, keeps one rewarded and one
// interstitial ad loaded (reloading after every use, retrying failed loads with back-off of 2, 4,
// 8, 16, 32 and then 64 s, by the scheduled calls "LoadRewardedAd" and "LoadInterstitial"), and
// shows them with callbacks. Interstitials are refused within a second of another interstitial
// closing or of a reward. Reached through SingletonMonoDontDestroy<AdsManager>::Instance(); the
// SDK is the host's platform services' (none installed, or settings of the wrong form: ads off,
// nothing is ever ready). All handlers run on the main thread from the SDK's event queue.
#include <functional>
#include <string>

#include "engine/services/ad_mediation.h"
#include "engine/time/routine.h"
#include "game/foundation/SingletonMonoDontDestroy.h"
#include "game/foundation/callback.h"
#include "game/services/AdSettings.h"

class AdsManager : public SingletonMonoDontDestroy<AdsManager> {
    ENGINE_COMPONENT(AdsManager, engine::Component)
public:
    // Local date-times as seconds since the Unix epoch; the minimum is the first day of year 1.
    using DateTime = double;
    static constexpr DateTime kMinDateTime = -62135596800.0;

    // An interstitial is refused until more than this has passed since the last one closed.
    float minTimeToShowInterAfterInter = 1.f;
    // ... and since the last reward was granted.
    float minTimeToShowInterAfterReward = 1.f;
    // 1 once the SDK has reported that it is initialised.
    int isInitialize = 0;
    // Consecutive failed loads of each format.
    int rewardedRetryAttempt = 0;
    int interstitialRetryAttempt = 0;
    DateTime lastTimeCloseReward = kMinDateTime;
    DateTime lastTimeCloseInter = kMinDateTime;
    // Start of an interstitial request's retry window; nothing sets it, so the window never opens.
    DateTime timeStartShowInter = kMinDateTime;
    // One callback each; a new request replaces it and a call clears it.
    Callback rewardAdsCloseCallback;
    Callback rewardAdsRewardedCallback;
    Callback interAdsSuccessCallback;
    Callback interAdsFailCallback;
    // Told false just before an interstitial is shown.
    std::function<void(bool)> waitInterstitialInit;
    // The pending retry of an interstitial request, or none.
    engine::RoutineHandle _DelayShowInter;

    static void describe(engine::TypeBuilder<Self>& t);

    // Registers the initialised handler, hands the SDK its key and initialises it; loading starts
    // when the SDK reports back. Runs once; later calls do nothing.
    void InitAds();
    // Registers the rewarded and interstitial handlers and loads one ad of each kind.
    void RequestAds();
    // Shows the rewarded ad if one is ready; otherwise calls loadFailCallback at once, so that the
    // caller can go on. location and buttonName are not used.
    void ShowRewardVideo(const std::string& location, const std::string& buttonName, Callback rewardedCallback,
                         Callback closeCallback, Callback loadFailCallback);
    // True when initialised and the SDK has the rewarded ad unit ready.
    bool isRewardVideoAvaiable() const;
    // Loads the interstitial unless one is ready; the strings are not used.
    void LoadInterstitial(const std::string& location, const std::string& buttonName);
    // Shows the interstitial if the time gates allow and one is ready.
    void ShowInterstitial(Callback success, Callback failed);
    // Scheduled retries by name.
    void LoadRewardedAd();
    void LoadInterstitialNow() { LoadInterstitial("", ""); }

    // ---- the SDK's events ----
    void OnSdkInitializedEvent(const engine::AdSdkConfiguration& configuration);
    void OnRewardedAdLoadedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const engine::AdErrorInfo& errorInfo);
    void OnRewardedAdDisplayedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdClickedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnAdRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdHiddenEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, const engine::AdErrorInfo& errorInfo,
                                          const engine::AdInfo& adInfo);
    void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const engine::AdReward& reward,
                                         const engine::AdInfo& adInfo);
    void OnInterstitialLoadedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnInterstitialFailedEvent(const std::string& adUnitId, const engine::AdErrorInfo& errorInfo);
    void InterstitialAdDisplayEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void InterstitialFailedToDisplayEvent(const std::string& adUnitId, const engine::AdErrorInfo& errorInfo,
                                          const engine::AdInfo& adInfo);
    void OnInterstitialDismissedEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);
    void OnInterstitialRevenuePaidEvent(const std::string& adUnitId, const engine::AdInfo& adInfo);

    // ---- state for the trace and tests ----
    // The SDK is there and the settings are well formed.
    bool adsEnabled() const;
    bool isInterstitialReady() const;
    // The format on screen: "none", "rewarded" or "interstitial".
    const char* showingName() const;
    // Rewards received since start.
    int rewardsGranted() const { return rewardsGranted_; }
    // The current local date-time as the manager sees it (the platform services' wall clock).
    DateTime now() const;
    // The settings read when the service was created (not read without an SDK).
    const AdSettings& settings() const { return settings_; }

protected:
    void onCreate() override;

private:
    engine::AdMediationSdk* sdk() const;
    void InitializeRewardedAds();
    void InitializeInterstitialAds();
    void ListenRewardedAds();
    void ListenInterstitialAds();
    // Registers a handler that reaches this manager while it lives.
    template <class... Args>
    void listen(engine::SdkEvent<Args...>& event, void (AdsManager::*handler)(const Args&...));
    // Back-off after a failed load: 2 to the power min(6, attempts) seconds.
    static float retryDelay(int attempts);
    engine::Routine DelayShowInter(float delay, std::function<void()> callback);

    AdSettings settings_;
    bool initStarted_ = false;
    int rewardsGranted_ = 0;
};

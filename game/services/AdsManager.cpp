/*
 * Drives ads through the mediation SDK's events. Start-up registers the handlers, the initialised
 * event asks for the first loads, and an ad that closes, or fails to load or to show, leads to the
 * next load. sdk() yields null while ads are off, so methods that need the SDK ask it first. A
 * show request parks its callbacks in member slots, which the SDK's later events empty through
 * callOnce. Failed loads are tried again by calls scheduled by name, and the stored times of the
 * last reward and the last interstitial close hold new interstitials back.
 */
#include "game/services/AdsManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/services/platform_services.h"
#include "game/services/AdSettings.h"

namespace {
constexpr double kOneDay = 24.0 * 3600.0;
// How long an interstitial request may retry while no interstitial is ready.
constexpr double kInterRetryWindow = 10.0;

// Calls the callback held in `slot` once: the slot is cleared before the call, so a callback that
// makes a new request keeps the new one.
void callOnce(Callback& slot) {
    // An empty slot is normal here: two events may share one callback, and the first of them has
    // then used it up.
    if (!slot) return;
    // The local copy keeps the callback alive while it runs, even if it stores a new one in the
    // slot. The slot is then emptied explicitly, because a move alone need not leave it empty.
    Callback call = std::move(slot);
    slot = Callback();
    call();
}
}  // namespace

void AdsManager::describe(engine::TypeBuilder<Self>& t) {
    OPERATION(InitAds);
    OPERATION(RequestAds);
    OPERATION(LoadRewardedAd);
    // LoadInterstitial takes two strings, so the version without arguments is registered in its
    // place. The name must stay equal to the one OnInterstitialFailedEvent passes to schedule().
    t.template operation<&Self::LoadInterstitialNow>("LoadInterstitial");
}

void AdsManager::onCreate() {
    // Read when the service comes to life, so that a wrong setting is reported once per run.
    if (engine::PlatformServices* services = engine::PlatformServices::of(host()); services && services->ads())
        settings_ = AdSettings::load(host());
}

// Looks the services up on every call but relies on settings_, which onCreate reads once and only
// if an SDK is there. Without that read, valid keeps its default of false and the result is null.
engine::AdMediationSdk* AdsManager::sdk() const {
    engine::PlatformServices* services = engine::PlatformServices::of(host());
    if (!services || !services->ads()) return nullptr;
    return settings_.valid ? services->ads() : nullptr;
}

bool AdsManager::adsEnabled() const { return sdk() != nullptr; }

AdsManager::DateTime AdsManager::now() const {
    if (engine::PlatformServices* services = engine::PlatformServices::of(host())) return services->wallClock();
    using namespace std::chrono;
    // With no platform services the system clock stands in, also as seconds since the Unix epoch,
    // so the result can be compared with the stored times either way.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

template <class... Args>
void AdsManager::listen(engine::SdkEvent<Args...>& event, void (AdsManager::*handler)(const Args&...)) {
    // The handler holds a Ref instead of the bare this pointer, because the SDK's event can
    // outlive the manager; once the manager is gone the event passes without effect.
    engine::Ref<AdsManager> self(this);
    event.add([self, handler](const Args&... args) {
        if (AdsManager* m = self.get()) (m->*handler)(args...);
    });
}

// The callers count the failure before asking, so the first failure gives 2^1 = 2 s and not 1 s.
// The sixth gives 2^6 = 64 s, and min() holds the seventh and later ones there too.
float AdsManager::retryDelay(int attempts) { return std::pow(2.f, float(std::min(6, attempts))); }

// ---------------- start-up ----------------

void AdsManager::InitAds() {
    if (initStarted_) return;
    // Set before the SDK is looked up, so a call made while ads are off also counts as the one
    // start.
    initStarted_ = true;
    engine::AdMediationSdk* ads = sdk();
    if (ads) {
        listen(ads->initialized, &Self::OnSdkInitializedEvent);
        // Every handler is in place before the SDK starts, so that its start (which comes in the
        // middle of play) only loads the first ads.
        ListenRewardedAds();
        ListenInterstitialAds();
        // The key has to be in place before initialize(), which starts the SDK with it.
        ads->setSdkKey(settings_.AdSdkKey);
        ads->initialize();
    }
    // Dates the last reward a day back, so the reward gate in ShowInterstitial is open from the
    // start: 86400 s is far more than the default wait of 1 s.
    lastTimeCloseReward = now() - kOneDay;
}

void AdsManager::OnSdkInitializedEvent(const engine::AdSdkConfiguration&) {
    // Set before the loads, since isRewardVideoAvaiable and isInterstitialReady answer false until
    // it is 1.
    isInitialize = 1;
    LoadRewardedAd();
    LoadInterstitial("", "");
}

// Asks for both loads at once, without waiting for the initialised event; starting the SDK is left
// to InitAds.
void AdsManager::RequestAds() {
    InitializeRewardedAds();
    InitializeInterstitialAds();
}

void AdsManager::InitializeRewardedAds() {
    ListenRewardedAds();
    LoadRewardedAd();
}

void AdsManager::InitializeInterstitialAds() {
    ListenInterstitialAds();
    LoadInterstitial("", "");
}

void AdsManager::ListenRewardedAds() {
    engine::AdMediationSdk* ads = sdk();
    if (!ads) return;
    engine::RewardedAdEvents& e = ads->rewarded;
    listen(e.loaded, &Self::OnRewardedAdLoadedEvent);
    listen(e.loadFailed, &Self::OnRewardedAdLoadFailedEvent);
    listen(e.displayed, &Self::OnRewardedAdDisplayedEvent);
    listen(e.clicked, &Self::OnRewardedAdClickedEvent);
    listen(e.revenuePaid, &Self::OnAdRevenuePaidEvent);
    listen(e.hidden, &Self::OnRewardedAdHiddenEvent);
    listen(e.displayFailed, &Self::OnRewardedAdFailedToDisplayEvent);
    listen(e.receivedReward, &Self::OnRewardedAdReceivedRewardEvent);
}

void AdsManager::ListenInterstitialAds() {
    engine::AdMediationSdk* ads = sdk();
    if (!ads) return;
    engine::InterstitialAdEvents& e = ads->interstitial;
    listen(e.loaded, &Self::OnInterstitialLoadedEvent);
    listen(e.loadFailed, &Self::OnInterstitialFailedEvent);
    listen(e.displayed, &Self::InterstitialAdDisplayEvent);
    listen(e.displayFailed, &Self::InterstitialFailedToDisplayEvent);
    listen(e.hidden, &Self::OnInterstitialDismissedEvent);
    listen(e.revenuePaid, &Self::OnInterstitialRevenuePaidEvent);
    // A second handler on the same event: the one above reports success to the caller, while this
    // one is shared with rewarded ads.
    listen(e.revenuePaid, &Self::OnAdRevenuePaidEvent);
}

// ---------------- rewarded ----------------

void AdsManager::LoadRewardedAd() {
    // Unlike LoadInterstitial, this asks for a load without first checking whether an ad is ready.
    if (engine::AdMediationSdk* ads = sdk()) ads->loadRewardedAd(settings_.RewardedAdUnitId);
}

bool AdsManager::isRewardVideoAvaiable() const {
    engine::AdMediationSdk* ads = sdk();
    return isInitialize == 1 && ads && ads->isRewardedAdReady(settings_.RewardedAdUnitId);
}

void AdsManager::ShowRewardVideo(const std::string&, const std::string&, Callback rewardedCallback,
                                 Callback closeCallback, Callback loadFailCallback) {
    engine::AdMediationSdk* ads = sdk();
    const bool ready = ads && ads->isRewardedAdReady(settings_.RewardedAdUnitId);
    engine::log::info(std::string("[AdsManager] ShowRewardVideo ") + (ready ? "True" : "False"));
    if (!ready) {
        loadFailCallback();
        return;
    }
    // Stored before the ad is shown, so that the reward and hidden events find them. A request
    // that was not ready has returned by now and leaves the callbacks of an earlier one untouched.
    rewardAdsRewardedCallback = std::move(rewardedCallback);
    rewardAdsCloseCallback = std::move(closeCallback);
    ads->showRewardedAd(settings_.RewardedAdUnitId);
}

void AdsManager::OnRewardedAdLoadedEvent(const std::string&, const engine::AdInfo&) { rewardedRetryAttempt = 0; }

void AdsManager::OnRewardedAdLoadFailedEvent(const std::string&, const engine::AdErrorInfo&) {
    // Counted first, because retryDelay expects the number of failures including this one; a
    // successful load sets the count back to 0.
    ++rewardedRetryAttempt;
    schedule("LoadRewardedAd", retryDelay(rewardedRetryAttempt));
}

void AdsManager::OnRewardedAdDisplayedEvent(const std::string&, const engine::AdInfo&) {}
void AdsManager::OnRewardedAdClickedEvent(const std::string&, const engine::AdInfo&) {}
void AdsManager::OnAdRevenuePaidEvent(const std::string&, const engine::AdInfo&) {}

void AdsManager::OnRewardedAdHiddenEvent(const std::string&, const engine::AdInfo&) {
    // Closing and rewarding are separate events with separate slots, so an ad closed without a
    // reward runs only this callback.
    callOnce(rewardAdsCloseCallback);
    LoadRewardedAd();
}

void AdsManager::OnRewardedAdFailedToDisplayEvent(const std::string&, const engine::AdErrorInfo&,
                                                  const engine::AdInfo&) {
    LoadRewardedAd();
}

void AdsManager::OnRewardedAdReceivedRewardEvent(const std::string&, const engine::AdReward&, const engine::AdInfo&) {
    // Counts each reward event, whether or not a callback is waiting for it.
    ++rewardsGranted_;
    callOnce(rewardAdsRewardedCallback);
    lastTimeCloseReward = now();
}

// ---------------- interstitial ----------------

void AdsManager::LoadInterstitial(const std::string&, const std::string&) {
    engine::AdMediationSdk* ads = sdk();
    // An interstitial that is already loaded is kept, so callers may ask freely, for example after
    // every close or on a scheduled retry.
    if (!ads || ads->isInterstitialReady(settings_.InterstitialAdUnitId)) return;
    ads->loadInterstitial(settings_.InterstitialAdUnitId);
}

bool AdsManager::isInterstitialReady() const {
    engine::AdMediationSdk* ads = sdk();
    return isInitialize == 1 && ads && ads->isInterstitialReady(settings_.InterstitialAdUnitId);
}

void AdsManager::ShowInterstitial(Callback success, Callback failed) {
    engine::log::info("[AdsManager] Check show Inter");
    const DateTime current = now();
    // The comparison includes the limit: with a reward at 100.0 s and a wait of 1 s, a request at
    // 101.0 s is still refused and one at 101.5 s passes. A refused request returns before its
    // callbacks are stored, so neither of them is called and those of an earlier request stay.
    if (current - lastTimeCloseReward <= double(minTimeToShowInterAfterReward)) return;
    if (current - lastTimeCloseInter <= double(minTimeToShowInterAfterInter)) return;
    // Copied, not moved, because the delayed retry below captures both callbacks again.
    interAdsSuccessCallback = success;
    interAdsFailCallback = failed;
    engine::AdMediationSdk* ads = sdk();
    const bool ready = ads && ads->isInterstitialReady(settings_.InterstitialAdUnitId);
    engine::log::info(std::string("[AdsManager] ShowInterstitial ") + (ready ? "True" : "False"));
    if (ready) {
        // The listener is optional, and calling an empty std::function would throw.
        if (waitInterstitialInit) waitInterstitialInit(false);
        ads->showInterstitial(settings_.InterstitialAdUnitId);
        return;
    }
    // The retry window opens only once a request's start time is recorded, which nothing does:
    // a request made while no interstitial is ready simply ends.
    if (current - timeStartShowInter < kInterRetryWindow) {
        if (waitInterstitialInit) waitInterstitialInit(true);
        LoadInterstitial("", "");
        if (_DelayShowInter) stopRoutine(_DelayShowInter);
        engine::Ref<AdsManager> self(this);
        _DelayShowInter = startRoutine(DelayShowInter(1.f, [self, success, failed] {
            if (AdsManager* m = self.get()) m->ShowInterstitial(success, failed);
        }));
    }
}

engine::Routine AdsManager::DelayShowInter(float delay, std::function<void()> callback) {
    co_await engine::WaitSeconds{delay};
    if (callback) callback();
}

void AdsManager::OnInterstitialLoadedEvent(const std::string&, const engine::AdInfo&) {
    interstitialRetryAttempt = 0;
}

void AdsManager::OnInterstitialFailedEvent(const std::string&, const engine::AdErrorInfo& errorInfo) {
    ++interstitialRetryAttempt;
    engine::log::info(std::string("Interstitial failed to load with error code: ") +
                      engine::adErrorCodeName(errorInfo.code));
    // Must name an operation registered in describe(); there it leads to LoadInterstitialNow.
    schedule("LoadInterstitial", retryDelay(interstitialRetryAttempt));
}

void AdsManager::InterstitialAdDisplayEvent(const std::string&, const engine::AdInfo&) {}

void AdsManager::InterstitialFailedToDisplayEvent(const std::string&, const engine::AdErrorInfo& errorInfo,
                                                  const engine::AdInfo&) {
    callOnce(interAdsFailCallback);
    engine::log::info(std::string("Interstitial failed to display with error code: ") +
                      engine::adErrorCodeName(errorInfo.code));
    LoadInterstitial("", "");
}

void AdsManager::OnInterstitialDismissedEvent(const std::string&, const engine::AdInfo&) {
    // Recorded before the callback runs, so an interstitial requested from inside the callback is
    // already held back by the close gate.
    lastTimeCloseInter = now();
    engine::log::info("[AdsManager] Interstitial InterstitialAdClosedEvent");
    callOnce(interAdsSuccessCallback);
    LoadInterstitial("", "");
}

void AdsManager::OnInterstitialRevenuePaidEvent(const std::string&, const engine::AdInfo&) {
    // Revenue and closing both report success. The first to arrive clears the slot, so the caller
    // hears of one ad once, whichever order the events take.
    callOnce(interAdsSuccessCallback);
    engine::log::info("Interstitial revenue paid");
}

const char* AdsManager::showingName() const {
    engine::AdMediationSdk* ads = sdk();
    // With ads off there is no SDK to ask, so the answer is the name of the None format.
    return engine::adFormatName(ads ? ads->showing() : engine::AdFormat::None);
}

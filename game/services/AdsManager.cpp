#include "game/services/AdsManager.h"

void AdsManager::describe(engine::TypeBuilder<Self>& t) {
    OPERATION(InitAds);
    OPERATION(RequestAds);
    OPERATION(LoadRewardedAd);
    t.template operation<&Self::LoadInterstitialNow>("LoadInterstitial");
}

void AdsManager::InitAds() { ++initCount_; }

void AdsManager::RequestAds() {}

void AdsManager::ShowRewardVideo(const std::string&, const std::string&, Callback, Callback, Callback) {}

bool AdsManager::isRewardVideoAvaiable() const { return false; }

void AdsManager::LoadInterstitial(const std::string&, const std::string&) {}

void AdsManager::ShowInterstitial(Callback, Callback) {}

void AdsManager::LoadRewardedAd() {}

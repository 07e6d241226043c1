#include "game/ui/GamePlayUIManager.h"

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/ui.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/services/AdsManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/Garage.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/vehicle/CarBehavior.h"

engine::Ref<GamePlayUIManager> GamePlayUIManager::_Instance;

void GamePlayUIManager::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_ImgWinCarIcon);
    SERIALIZED(_ImgLoseCarIcon);
    SERIALIZED(_LoadingCanvas);
    SERIALIZED(_WinScreen);
    SERIALIZED(_LoseScreen);
    SERIALIZED(_WatchAdsWinLv);
    SERIALIZED(_WatchAdsLoseLv);
    SERIALIZED(_NextLvBtn);
    SERIALIZED(_TryAgainBtn);
    SERIALIZED(_ListIconCar);
    OPERATION(ShowWinPopup);
    OPERATION(ShowLosePopup);
    OPERATION(TriggerNextLv);
    OPERATION(TriggerTryAgain);
    OPERATION(TriggerWatchAdsNextLv);
    OPERATION(TriggerWatchAdsTryAgain);
    OPERATION(Action_BtnNextLv);
    OPERATION(Action_BtnTryAgain);
    OPERATION(Action_BtnWatchAdsWinLv);
    OPERATION(Action_BtnWatchAdsLoseLv);
    OPERATION(Nextlevel);
    OPERATION(TryAgain);
}

LoadingControler* GamePlayUIManager::LoadingCanvas() const { return _LoadingCanvas.get(); }
UIFullScreenEffect* GamePlayUIManager::WinScreen() const { return _WinScreen.get(); }
UIFullScreenEffect* GamePlayUIManager::LoseScreen() const { return _LoseScreen.get(); }

void GamePlayUIManager::onCreate() {
    if (_Instance) {
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<GamePlayUIManager>(this);
}

void GamePlayUIManager::start() {
    if (AdsManager* ads = AdsManager::Instance()) ads->InitAds();
}

void GamePlayUIManager::showCarIcon(engine::Image* icon) const {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    if (!icon || !car) return;
    const int level = car->CurrentLevel();
    if (level < 0 || level >= int(_ListIconCar.size())) {
        engine::log::error("GamePlayUIManager: no car icon for car level " + std::to_string(level));
        return;
    }
    icon->setSprite(_ListIconCar[size_t(level)]);
}

void GamePlayUIManager::ShowWinPopup() {
    if (Garage* garage = Garage::_Instance.get()) garage->EndRun(true);
    showCarIcon(_ImgWinCarIcon.get());
    if (UIFullScreenEffect* screen = _WinScreen.get()) screen->DoShow();
}

void GamePlayUIManager::ShowLosePopup() {
    if (Garage* garage = Garage::_Instance.get()) garage->EndRun(false);
    showCarIcon(_ImgLoseCarIcon.get());
    if (UIFullScreenEffect* screen = _LoseScreen.get()) screen->DoShow();
}

namespace {
void beginLevelChange(LoadingControler* overlay, Callback then) {
    if (Overlord* overlord = Overlord::_Instance.get())
        if (SoundManager* sound = overlord->_SoundManager.get()) sound->PlayUISound();
    // The camera anchors go back once the overlay covers the screen (the director's level
    // change does it): before that, the camera would swing round to face the start.
    if (overlay) overlay->DoShow(std::move(then));
    else then();
}
}  // namespace

// A screen shown again while its level change runs (the final gate shows the win screen once
// per car collider that enters) must not advance the level twice: presses wait for the change.
void GamePlayUIManager::TriggerNextLv() {
    if (levelChanging_) return;
    levelChanging_ = true;
    ++adRequest_;
    beginLevelChange(_LoadingCanvas.get(), Callback::to(this, &Self::Nextlevel));
}

void GamePlayUIManager::TriggerTryAgain() {
    if (levelChanging_) return;
    levelChanging_ = true;
    ++adRequest_;
    beginLevelChange(_LoadingCanvas.get(), Callback::to(this, &Self::TryAgain));
}

// The watch-ad buttons show a rewarded ad: its reward starts the next run with the second car,
// and the level change goes on once the ad has closed, rewarded or not. With no ad to show (ads
// off, not loaded yet, offline) the player gets the reward at once and is never held up.
void GamePlayUIManager::TriggerWatchAdsNextLv() { watchAdThen(&Self::TriggerNextLv, "BtnWatchAdsWinLv"); }

void GamePlayUIManager::TriggerWatchAdsTryAgain() { watchAdThen(&Self::TriggerTryAgain, "BtnWatchAdsLoseLv"); }

void GamePlayUIManager::watchAdThen(void (GamePlayUIManager::*proceed)(), const char* buttonName) {
    if (levelChanging_) return;
    engine::Ref<GamePlayUIManager> self(this);
    // A later request, or a level change begun meanwhile, makes this one's callbacks stale.
    const int request = ++adRequest_;
    auto current = [self, request]() -> GamePlayUIManager* {
        GamePlayUIManager* ui = self.get();
        return ui && ui->adRequest_ == request && !ui->levelChanging_ ? ui : nullptr;
    };
    auto grant = [] {
        if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->_StartCar = 1;
    };
    AdsManager* ads = AdsManager::Instance();
    if (!ads) {
        grant();
        (this->*proceed)();
        return;
    }
    ads->ShowRewardVideo(
        "end_screen", buttonName, Callback::of([current, grant] {
            if (current()) grant();
        }),
        Callback::of([current, proceed] {
            if (GamePlayUIManager* ui = current()) (ui->*proceed)();
        }),
        Callback::of([current, grant, proceed] {
            if (GamePlayUIManager* ui = current()) {
                grant();
                (ui->*proceed)();
            }
        }));
}

void GamePlayUIManager::Action_BtnNextLv() { TriggerNextLv(); }
void GamePlayUIManager::Action_BtnTryAgain() { TriggerTryAgain(); }
void GamePlayUIManager::Action_BtnWatchAdsWinLv() { TriggerWatchAdsNextLv(); }
void GamePlayUIManager::Action_BtnWatchAdsLoseLv() { TriggerWatchAdsTryAgain(); }

void GamePlayUIManager::Nextlevel() {
    levelChanging_ = false;
    if (UIFullScreenEffect* screen = _WinScreen.get()) screen->DoHide();
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->NextLevel();
}

void GamePlayUIManager::TryAgain() {
    levelChanging_ = false;
    if (UIFullScreenEffect* screen = _LoseScreen.get()) screen->DoHide();
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->TryAgain();
}

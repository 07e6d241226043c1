#include "game/ui/GamePlayUIManager.h"

#include "engine/core/host.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/vehicle/CameraManager.h"

engine::Ref<GamePlayUIManager> GamePlayUIManager::_Instance;

void GamePlayUIManager::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_LoadingCanvas);
    SERIALIZED(_WinScreen);
    SERIALIZED(_LoseScreen);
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

void GamePlayUIManager::onCreate() {
    if (_Instance) {
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<GamePlayUIManager>(this);
}

// The advertising start-up and the fading screens are completed with the screens work.
void GamePlayUIManager::start() {}

void GamePlayUIManager::ShowWinPopup() {
    if (engine::SceneObject* screen = _WinScreen.get()) screen->setActive(true);
}

void GamePlayUIManager::ShowLosePopup() {
    if (engine::SceneObject* screen = _LoseScreen.get()) screen->setActive(true);
}

namespace {
void beginLevelChange(LoadingControler* overlay, Callback then) {
    if (Overlord* overlord = Overlord::_Instance.get())
        if (SoundManager* sound = overlord->_SoundManager.get()) sound->PlayUISound();
    if (CameraManager* camera = CameraManager::_Instance.get()) camera->ResetPosition();
    if (overlay) overlay->DoShow(std::move(then));
    else then();
}
}  // namespace

void GamePlayUIManager::TriggerNextLv() { beginLevelChange(_LoadingCanvas.get(), Callback::to(this, &Self::Nextlevel)); }

void GamePlayUIManager::TriggerTryAgain() { beginLevelChange(_LoadingCanvas.get(), Callback::to(this, &Self::TryAgain)); }

void GamePlayUIManager::TriggerWatchAdsNextLv() {
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->_StartCar = 1;
    TriggerNextLv();
}

void GamePlayUIManager::TriggerWatchAdsTryAgain() {
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->_StartCar = 1;
    TriggerTryAgain();
}

void GamePlayUIManager::Action_BtnNextLv() { TriggerNextLv(); }
void GamePlayUIManager::Action_BtnTryAgain() { TriggerTryAgain(); }
void GamePlayUIManager::Action_BtnWatchAdsWinLv() { TriggerWatchAdsNextLv(); }
void GamePlayUIManager::Action_BtnWatchAdsLoseLv() { TriggerWatchAdsTryAgain(); }

void GamePlayUIManager::Nextlevel() {
    if (engine::SceneObject* screen = _WinScreen.get()) screen->setActive(false);
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->NextLevel();
}

void GamePlayUIManager::TryAgain() {
    if (engine::SceneObject* screen = _LoseScreen.get()) screen->setActive(false);
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->TryAgain();
}

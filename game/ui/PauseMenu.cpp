#include "game/ui/PauseMenu.h"

#include <algorithm>

#include "engine/host/host.h"
#include "engine/media/audio.h"
#include "engine/media/input.h"
#include "engine/media/ui.h"
#include "engine/services/platform_services.h"
#include "game/foundation/LoadingControler.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"
#include "game/ui/GamePlayUIManager.h"
#include "game/ui/UIFullScreenEffect.h"
#include "game/vehicle/CarBehavior.h"

namespace {
std::string onOff(const char* what, bool on) { return std::string(what) + (on ? ": ON" : ": OFF"); }

void setShown(engine::Group* group, bool show, float alpha = 1.f) {
    if (!group) return;
    group->setAlpha(show ? alpha : 0.f);
    group->setInteractable(show);
    group->setBlocksTouches(show);
}
}  // namespace

void PauseMenu::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Panel);
    SERIALIZED(_PauseButton);
    SERIALIZED(_TxtMusic);
    SERIALIZED(_TxtSound);
    SERIALIZED(_TxtVibration);
    SERIALIZED(_TxtScreenShake);
    SERIALIZED(_Notice);
    SERIALIZED(_TxtNotice);
    SERIALIZED(_NoticeTime);
    SERIALIZED(_MuteSaveDelay);
    OPERATION(Action_Pause);
    OPERATION(Action_Resume);
    OPERATION(Action_ToggleMusic);
    OPERATION(Action_ToggleSound);
    OPERATION(Action_ToggleVibration);
    OPERATION(Action_ToggleScreenShake);
    OPERATION(Action_Restart);
    OPERATION(ToggleMute);
}

void PauseMenu::start() {
    settings_ = GameSettings::LoadAndApply(host());
    ShowPanel(false);
    setShown(_Notice.get(), false);
    Refresh();
}

void PauseMenu::onDestroy() {
    // A menu left open must not leave the next scene frozen.
    if (open_) Action_Resume();
    if (muteSaveIn_ >= 0.f) settings_.SaveMuted(host().store());
}

void PauseMenu::ShowPanel(bool show) {
    setShown(_Panel.get(), show);
    setShown(_PauseButton.get(), !show && levelReady());
}

bool PauseMenu::levelReady() const {
    // While a level is being set up the loading overlay covers the screen: no pause button
    // over it, from the moment it starts to fade in (the menu itself draws above the overlay,
    // so a pause there is never hidden). Once the run is won or lost the end screen's own
    // buttons take over.
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    if (!gm || !gm->AllowContact() || endScreenShown()) return false;
    const LoadingControler* overlay = gm->_LoadingCanvas.get();
    return !(overlay && overlay->_BackGround && overlay->_BackGround->alpha() > 0.f);
}

bool PauseMenu::endScreenShown() const {
    // One screen at a time: from the moment a run is won or lost the end screen is the player's.
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    CarBehavior* car = gm ? gm->MainCar() : nullptr;
    if (car && car->RunOver()) return true;
    GamePlayUIManager* ui = GamePlayUIManager::_Instance.get();
    if (!ui) return false;
    for (UIFullScreenEffect* screen : {ui->WinScreen(), ui->LoseScreen()})
        if (screen && screen->_CanvasGroup && screen->_CanvasGroup->alpha() > 0.f) return true;
    return false;
}

void PauseMenu::Refresh() {
    if (_TxtMusic) _TxtMusic->setText(onOff("MUSIC", settings_.music));
    if (_TxtSound) _TxtSound->setText(onOff("SOUND", settings_.effects));
    if (_TxtVibration) _TxtVibration->setText(onOff("VIBRATION", settings_.vibration));
    if (_TxtScreenShake) _TxtScreenShake->setText(onOff("SCREEN SHAKE", settings_.screenShake));
}

void PauseMenu::Store() {
    settings_.Save(host().store());
    muteSaveIn_ = -1.f;
    settings_.ApplyAudio(host());
    Refresh();
}

void PauseMenu::Notice(const std::string& text) {
    if (_TxtNotice) _TxtNotice->setText(text);
    setShown(_Notice.get(), true);
    if (_Notice) _Notice->setBlocksTouches(false);  // a notice never takes a tap
    if (_Notice) _Notice->setInteractable(false);
    noticeLeft_ = _NoticeTime;
}

void PauseMenu::Action_Pause() {
    if (open_ || endScreenShown()) return;
    // An ad or another SDK screen over the game takes the keys, as a real one does: a menu opened
    // under it would keep the time scale of the cover (0) and freeze the game after both close.
    if (const auto* services = engine::PlatformServices::of(host()); services && services->gameCovered()) return;
    open_ = true;
    engine::Time& time = host().time();
    timeScaleBefore_ = time.timeScale();
    time.setTimeScale(0.f);
    if (auto* audio = host().system<engine::AudioSystem>()) audio->setPaused(true);
    Refresh();
    ShowPanel(true);
}

void PauseMenu::Action_Resume() {
    if (!open_) return;
    open_ = false;
    host().time().setTimeScale(timeScaleBefore_);
    if (auto* audio = host().system<engine::AudioSystem>()) audio->setPaused(false);
    ShowPanel(false);
}

// A player who switches a sound on wants to hear it: that lifts the mute.
void PauseMenu::Action_ToggleMusic() {
    settings_.music = !settings_.music;
    if (settings_.music) settings_.muted = false;
    Store();
}

void PauseMenu::Action_ToggleSound() {
    settings_.effects = !settings_.effects;
    if (settings_.effects) settings_.muted = false;
    Store();
}

void PauseMenu::Action_ToggleVibration() {
    settings_.vibration = !settings_.vibration;
    Store();
}

void PauseMenu::Action_ToggleScreenShake() {
    settings_.screenShake = !settings_.screenShake;
    Store();
}

void PauseMenu::ToggleMute() {
    settings_.muted = !settings_.muted;
    settings_.ApplyAudio(host());
    muteSaveIn_ = _MuteSaveDelay;
    Notice(settings_.muted ? "SOUND OFF" : "SOUND ON");
}

void PauseMenu::Action_Restart() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    GamePlayUIManager* ui = GamePlayUIManager::_Instance.get();
    // While a level is being set up (the overlay covers the screen) there is nothing to restart.
    if (!gm || !ui || !gm->AllowContact()) return;
    Action_Resume();
    gm->_AllowContact = false;  // one restart at a time
    // The try-again flow hides the lose screen under the overlay; a win screen goes too.
    if (UIFullScreenEffect* win = ui->WinScreen(); win && win->_CanvasGroup && win->_CanvasGroup->alpha() > 0.f)
        win->DoHide();
    ui->TriggerTryAgain();
}

void PauseMenu::update() {
    const engine::SystemKeys& keys = engine::systemKeys();
    if (keys.backPressed) {
        if (open_) Action_Resume();
        else Action_Pause();
    }
    if (keys.focusLost) Action_Pause();
    if (keys.mutePressed) ToggleMute();
    if (!open_) setShown(_PauseButton.get(), levelReady());
    if (muteSaveIn_ >= 0.f) {
        muteSaveIn_ -= host().time().unscaledDeltaTime();
        if (muteSaveIn_ < 0.f) settings_.SaveMuted(host().store());
    }
    if (noticeLeft_ > 0.f) {
        noticeLeft_ -= host().time().unscaledDeltaTime();
        // The last 0.3 s fade out.
        if (_Notice) _Notice->setAlpha(std::clamp(noticeLeft_ / 0.3f, 0.f, 1.f));
    }
}

#pragma once
// The pause menu of the play scene: a pause button on the HUD opens it, and so do Escape, the
// back button and the window losing focus. While it is open game time stands still and the
// sound holds. It switches music, sound effects, vibration and screen shake (kept in the
// persistent store) and restarts the level. M mutes or unmutes all sound over the two sound
// switches, which keep their states, and says so in a short notice.
#include "engine/core/fields.h"
#include "game/foundation/GameSettings.h"

namespace engine {
class Group;
class TextLabel;
}

class PauseMenu : public engine::Component {
    ENGINE_COMPONENT(PauseMenu, engine::Component)
public:
    // The menu panel (hidden at alpha 0, shown at 1 and then blocking every touch under it).
    engine::Ref<engine::Group> _Panel;
    // The pause button's group, hidden while the menu is open.
    engine::Ref<engine::Group> _PauseButton;
    // Texts of the four switches ("MUSIC: ON").
    engine::Ref<engine::TextLabel> _TxtMusic, _TxtSound, _TxtVibration, _TxtScreenShake;
    // A short notice ("SOUND OFF") and its group.
    engine::Ref<engine::Group> _Notice;
    engine::Ref<engine::TextLabel> _TxtNotice;
    // Seconds a notice stays, in real time.
    float _NoticeTime = 1.5f;
    // Seconds without a mute toggle, in real time, before the mute is written to the store: a
    // held or repeated key would otherwise write the store on every frame.
    float _MuteSaveDelay = 1.f;

    static void describe(engine::TypeBuilder<Self>& t);

    bool IsOpen() const { return open_; }
    const GameSettings& Settings() const { return settings_; }

    // Button handlers (bound in the scene).
    void Action_Pause();
    void Action_Resume();
    void Action_ToggleMusic();
    void Action_ToggleSound();
    void Action_ToggleVibration();
    void Action_ToggleScreenShake();
    void Action_Restart();
    // Mutes all sound, or lifts the mute; the music and sound switches stay as they are.
    // Shows a notice. Switching music or sound on in the menu lifts the mute too.
    void ToggleMute();

    void update() override;

protected:
    void start() override;
    void onDestroy() override;

private:
    void ShowPanel(bool show);
    void Refresh();
    void Notice(const std::string& text);
    void Store();
    bool levelReady() const;
    bool endScreenShown() const;

    GameSettings settings_;
    bool open_ = false;
    float timeScaleBefore_ = 1.f;
    float noticeLeft_ = 0.f;
    // Real seconds left before an unsaved mute is written; negative when nothing waits.
    float muteSaveIn_ = -1.f;
};

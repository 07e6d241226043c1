#pragma once
// The win and lose screens of the play scene and their buttons: each button covers the screen
// with the loading overlay, then asks the gameplay director for the next level or a retry.
#include <string>
#include <vector>

#include "engine/core/fields.h"

namespace engine {
class Image;
class Button;
}  // namespace engine
class LoadingControler;
class UIFullScreenEffect;

class GamePlayUIManager : public engine::Component {
    ENGINE_COMPONENT(GamePlayUIManager, engine::Component)
public:
    // The screens of the loaded scene; a second manager destroys its own scene object.
    static engine::Ref<GamePlayUIManager> _Instance;

    // The car icon on the win and on the lose screen.
    engine::Ref<engine::Image> _ImgWinCarIcon;
    engine::Ref<engine::Image> _ImgLoseCarIcon;
    // The loading overlay faded in before a level change.
    engine::Ref<LoadingControler> _LoadingCanvas;
    // The two fading screens.
    engine::Ref<UIFullScreenEffect> _WinScreen;
    engine::Ref<UIFullScreenEffect> _LoseScreen;
    // The buttons, bound to the Action_* handlers in the scene.
    engine::Ref<engine::Button> _WatchAdsWinLv, _WatchAdsLoseLv;
    engine::Ref<engine::Button> _NextLvBtn, _TryAgainBtn;
    // Car icon sprites by car level (0, 1, 2).
    std::vector<std::string> _ListIconCar;

    static void describe(engine::TypeBuilder<Self>& t);

    LoadingControler* LoadingCanvas() const;
    UIFullScreenEffect* WinScreen() const;
    UIFullScreenEffect* LoseScreen() const;

    // Shows the win screen with the icon of the car level reached (called by the final gate).
    void ShowWinPopup();
    // Shows the lose screen likewise (called by the car on defeat).
    void ShowLosePopup();
    // Button flows: click sound, camera anchors back, overlay in, then Nextlevel / TryAgain.
    // A press while a flow runs (until its Nextlevel / TryAgain) is ignored.
    void TriggerNextLv();
    void TriggerTryAgain();
    // As above after a rewarded ad: its reward (or no ad to show) starts the next run with the
    // level-1 car; the flow goes on when the ad closes.
    void TriggerWatchAdsNextLv();
    void TriggerWatchAdsTryAgain();
    // Button handlers bound in the scene.
    void Action_BtnNextLv();
    void Action_BtnTryAgain();
    void Action_BtnWatchAdsWinLv();
    void Action_BtnWatchAdsLoseLv();
    // Run once the overlay is shown: hide the screen, then the director's NextLevel / TryAgain.
    void Nextlevel();
    void TryAgain();

protected:
    void onCreate() override;
    // Starts the advertising service.
    void start() override;

private:
    // Shows the reached car level's icon on `icon`; a level outside the list is logged.
    void showCarIcon(engine::Image* icon) const;
    // Shows a rewarded ad, then runs `proceed`.
    void watchAdThen(void (GamePlayUIManager::*proceed)(), const char* buttonName);
    bool levelChanging_ = false;
    // Grows with each watch-ad request and each level change; older ad callbacks do nothing.
    int adRequest_ = 0;
};

#pragma once
// The win and lose screens of the play scene and their buttons: each button covers the screen
// with the loading overlay, then asks the gameplay director for the next level or a retry.
#include "engine/core/fields.h"

class LoadingControler;

class GamePlayUIManager : public engine::Component {
    ENGINE_COMPONENT(GamePlayUIManager, engine::Component)
public:
    // The screens of the loaded scene; a second manager destroys its own scene object.
    static engine::Ref<GamePlayUIManager> _Instance;

    // The loading overlay faded in before a level change.
    engine::Ref<LoadingControler> _LoadingCanvas;
    // The two screens (simple panels until the fading screens land).
    engine::Ref<engine::SceneObject> _WinScreen;
    engine::Ref<engine::SceneObject> _LoseScreen;

    static void describe(engine::TypeBuilder<Self>& t);

    LoadingControler* LoadingCanvas() const;

    // Shows the win screen (called by the final gate).
    void ShowWinPopup();
    // Shows the lose screen (called by the car on defeat).
    void ShowLosePopup();
    // Button flows: click sound, camera anchors back, overlay in, then Nextlevel / TryAgain.
    void TriggerNextLv();
    void TriggerTryAgain();
    // As above, but the next run starts with the level-1 car.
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
    void start() override;
};

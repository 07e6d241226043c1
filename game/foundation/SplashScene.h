#pragma once
// The start-up splash: fades a full-screen panel in, holds it, fades it out and loads
// "1.LoadingScene". Fades advance once per fixed step by the fixed step time.
#include "engine/core/fields.h"
#include "engine/time/routine.h"

namespace engine {
class Group;
}

class SplashScene : public engine::Component {
    ENGINE_COMPONENT(SplashScene, engine::Component)
public:
    // The splash panel.
    engine::Ref<engine::Group> _BackGround;
    // Run the splash by itself at start.
    bool _ShowOnStart = true;
    // Kept for the scene files; nothing reads it.
    bool _OnAction = false;
    // Seconds into the running fade.
    float _TimeCount = 0.f;
    // Length of one fade.
    float _TimeMax = 0.5f;

    static void describe(engine::TypeBuilder<Self>& t);

    // Fades the panel out and then loads "1.LoadingScene".
    void DoHide();

protected:
    void start() override;

private:
    engine::Routine ShowLoading();
    engine::Routine HideLoading();
    engine::Routine GoToLoadingScene();
};

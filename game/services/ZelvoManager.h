#pragma once
// Starts the social SDK and reports each start of the app to it as an app activation; stops game
// time while the SDK's screens cover the game. Placed in the start scene and kept across scenes,
// so that its game-shown callback lives for the whole run. Without a social SDK it does nothing.
#include "game/foundation/SingletonMonoDontDestroy.h"

class ZelvoManager : public SingletonMonoDontDestroy<ZelvoManager> {
    ENGINE_COMPONENT(ZelvoManager, engine::Component)
public:
    static void describe(engine::TypeBuilder<Self>& t);

    // Init-complete callback handed to the SDK: activates the app, or logs the failure.
    void InitCallback();
    // Game-shown callback handed to the SDK: time scale 1 when the game is shown, 0 when covered.
    void OnHideGame(bool isGameShown);

protected:
    void onCreate() override;
};

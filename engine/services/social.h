#pragma once
// The social SDK as the game sees it: is initialised, initialise with two callbacks, activate
// app. Callbacks are called from the platform services' queue on a later frame than the call
// that caused them (see platform_services.h), on the main thread.
#include <functional>

#include "engine/services/platform_services.h"

namespace engine {

class SocialSdk {
public:
    virtual ~SocialSdk() = default;
    virtual bool isInitialized() const = 0;
    // Starts the SDK. `initComplete` is called once when initialisation has finished, whether it
    // succeeded or not (ask isInitialized()). `gameShown` is called with false whenever something
    // of the SDK covers the game and with true when the game is visible again.
    virtual void initialize(std::function<void()> initComplete, std::function<void(bool)> gameShown) = 0;
    // Records one start of the app.
    virtual void activateApp() = 0;
};

}  // namespace engine

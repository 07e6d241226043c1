/*
 * Connects the game to the social SDK: creation either activates the app at once or initialises
 * the SDK, whose callbacks then activate the app and stop or resume game time.
 */
#include "game/services/ZelvoManager.h"

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/services/social.h"

namespace {
engine::SocialSdk* socialSdk(engine::Host& host) {
    engine::PlatformServices* services = engine::PlatformServices::of(host);
    return services ? services->social() : nullptr;
}
}  // namespace

void ZelvoManager::describe(engine::TypeBuilder<Self>& t) { OPERATION(InitCallback); }

void ZelvoManager::onCreate() {
    host().keepAcrossScenes(&object());
    engine::SocialSdk* sdk = socialSdk(host());
    if (!sdk) return;
    // An SDK that is already running needs no new start, only the activation.
    if (sdk->isInitialized()) {
        sdk->activateApp();
        return;
    }
    // The SDK keeps both callbacks, so they hold a Ref and do nothing once the manager is gone.
    engine::Ref<ZelvoManager> self(this);
    sdk->initialize(
        [self] {
            if (ZelvoManager* m = self.get()) m->InitCallback();
        },
        [self](bool isGameShown) {
            if (ZelvoManager* m = self.get()) m->OnHideGame(isGameShown);
        });
}

void ZelvoManager::InitCallback() {
    engine::SocialSdk* sdk = socialSdk(host());
    if (sdk && sdk->isInitialized()) sdk->activateApp();
    else engine::log::warn("Failed to Initialize the Zelvo SDK");
}

void ZelvoManager::OnHideGame(bool isGameShown) { host().time().setTimeScale(isGameShown ? 1.f : 0.f); }

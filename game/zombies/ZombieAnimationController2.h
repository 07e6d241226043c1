#pragma once
// The clip-player variant of the zombie's animation driver: "climb" to appear, a random idle clip
// at a random phase, a random run clip, "die". Cross-fades last 0.2 s and take out every other
// playing clip, whatever its layer. The delayed appear and the idle pick still need the base's
// `_Controller` (an animator on the template), as the base does.
#include "game/zombies/ZombieAnimationController.h"

namespace engine {
class ClipPlayer;
}

class ZombieAnimationController2 : public ZombieAnimationController {
    ENGINE_COMPONENT(ZombieAnimationController2, ZombieAnimationController)
public:
    // The clip player that is driven (template).
    engine::Ref<engine::ClipPlayer> _Animation;
    // Names of the run clips (template; at least one).
    std::vector<std::string> _ListRunName;

    static void describe(engine::TypeBuilder<Self>& t);

    void ActivateUnderGround() override;
    void ActivateAppearDelay() override;
    void ActivateAppear() override;
    void ActivateIdle() override;
    // A new random run clip on every call.
    void ActivateRun() override;
    void ActivateDead() override;
    void EndAppear() override;
};

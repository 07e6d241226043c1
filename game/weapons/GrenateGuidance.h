#pragma once
// A follower kept beside the launcher for scene wiring: once given a target it jumps to the
// target's position every half second while the target exists.
#include "engine/core/fields.h"

class GrenateGuidance : public engine::Component {
    ENGINE_COMPONENT(GrenateGuidance, engine::Component)
public:
    bool _OnFollow = false;
    bool _AllowAtk = false;
    engine::Ref<engine::Node> _Target;

    static void describe(engine::TypeBuilder<Self>& t);

    // Seconds between two jumps.
    static constexpr float kFollowInterval = 0.5f;

    // Starts following Target.
    void SetTarget(engine::Node* Target);
    // Arms the next jump and re-arms itself every kFollowInterval while the target exists.
    void SetFollow();
    void fixedUpdate() override;
};

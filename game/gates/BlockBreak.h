#pragma once
// The loose pieces of a block item. When the block is hit the whole block is hidden (by its
// gate) and the pieces are thrown forward and upward with random strength and spin.
#include <vector>

#include "engine/core/fields.h"
#include "engine/time/routine.h"

namespace engine {
class RigidBody;
}

class BlockBreak : public engine::Component {
    ENGINE_COMPONENT(BlockBreak, engine::Component)
public:
    // Parent of the pieces.
    engine::Ref<engine::SceneObject> _PierceObj;
    // The pieces' bodies in the order of _PierceObj's children.
    std::vector<engine::Ref<engine::RigidBody>> _ListPierces;

    static void describe(engine::TypeBuilder<Self>& t);

    // Design-time command "GetPierce": refills _ListPierces from _PierceObj's children, adding a
    // rigid body to a child that has none.
    void GetPierce();
    // Starts the fly routine. Every start launches every piece again.
    void GoFly();
    // Releases the pieces in list order, 11 per frame: gravity on, constraints off, an impulse
    // of 15..30 along a direction 20..30 degrees above the road ahead, and a spin about it.
    engine::Routine ApplyFly();

    // A car entering the pieces' own trigger volume (if the template gives them one) bursts them.
    void onTriggerEnter(const engine::TriggerEvent& e) override;
};

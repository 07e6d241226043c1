#pragma once
// A road of a block, with its gate and zombie containers; authoring data only.
#include "engine/core/fields.h"

class RoadController : public engine::Component {
    ENGINE_COMPONENT(RoadController, engine::Component)
public:
    engine::Ref<engine::Node> _GateGroup;
    engine::Ref<engine::Node> _ZombieGroup;

    static void describe(engine::TypeBuilder<Self>& t) {
        SERIALIZED(_GateGroup);
        SERIALIZED(_ZombieGroup);
    }
};

#pragma once
// Marks a route block and states its length along +z in road units of 100 world units.
#include "engine/core/fields.h"
#include "game/levels/RoadMapLimits.h"

class RouteController : public engine::Component {
    ENGINE_COMPONENT(RouteController, engine::Component)
public:
    // Anchors of the block, for authoring; nothing reads them in play.
    engine::Ref<engine::Node> _StartPoint;
    engine::Ref<engine::Node> _EndPoint;
    engine::Ref<engine::Node> _RoadGroup;
    engine::Ref<engine::Node> _GateGroup;
    engine::Ref<engine::Node> _ZombieGroup;
    // Length of the block in road units; the next block starts 100 x count further on.
    int count = 0;

    static void describe(engine::TypeBuilder<Self>& t) {
        SERIALIZED(_StartPoint);
        SERIALIZED(_EndPoint);
        SERIALIZED(_RoadGroup);
        SERIALIZED(_GateGroup);
        SERIALIZED(_ZombieGroup);
        // Negative lengths fold the route back; the upper limit is the road-map records' own.
        SERIALIZED_RANGE(count, 0, RoadMapLimits::kMaxPieces);
    }
};

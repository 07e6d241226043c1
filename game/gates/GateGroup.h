#pragma once
// A group of gates and the road it belongs to; authoring data only.
#include "engine/core/fields.h"
#include "game/levels/RoadController.h"

class GateGroup : public engine::Component {
    ENGINE_COMPONENT(GateGroup, engine::Component)
public:
    engine::Ref<RoadController> _MainRoad;

    static void describe(engine::TypeBuilder<Self>& t) { SERIALIZED(_MainRoad); }

    RoadController* MainRoad() const { return _MainRoad.get(); }
    void SetMainRoad(RoadController* road) { _MainRoad = engine::Ref<RoadController>(road); }
};

#pragma once
// The road-map builder on a block being designed: SetData turns a road-map record into road
// pieces, gates with their items and zombie placements under the block's containers. A
// design-time tool: nothing in play calls it.
#include <string>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"
#include "engine/time/routine.h"
#include "game/levels/RoadMapInfo.h"

class RoadMapData : public engine::Component {
    ENGINE_COMPONENT(RoadMapData, engine::Component)
public:
    engine::Ref<engine::Node> _RoadMapBlock;
    // Containers: road pieces in order, gates and the final gate, zombie placements.
    engine::Ref<engine::Node> _RoadInfo;
    engine::Ref<engine::Node> _GateInfo;
    engine::Ref<engine::Node> _ZombieInfo;
    // Item models; the builder leaves them alone (gates fetch theirs from the director).
    engine::TemplateRef _ItemFuel, _ItemHugeFuel, _ItemGear, _ItemBlock, _ItemHeadAmour, _ItemSaw, _ItemGrenade,
        _ItemFrontSaw, _ItemDrone;
    engine::TemplateRef _ZombieGroup, _ZombieZone;
    // The double gate is not placed by the builder.
    engine::TemplateRef _SingleGate, _DoubleGate, _FinalGate;
    // One road piece, 100 units long.
    engine::TemplateRef _Road;

    static void describe(engine::TypeBuilder<Self>& t);

    // Builds the block's content from `info`. Road pieces and gates already under the containers
    // are reused in order; zombie placements are cloned anew, so _ZombieInfo should start empty.
    // The zombie routines it starts keep running after it returns (see GenerationRunning).
    void SetData(const RoadMapInfo& info);
    // True while a zombie group or zone routine started by SetData is still running.
    bool GenerationRunning() const;

    // Reads "x,y,z" (at least three parts; "." as decimal point; spaces around the parts are
    // allowed). Returns false when there are fewer than three parts or one is not a finite number;
    // `out` then holds whatever parts did read, the others 0.
    static bool ParseVector(const std::string& text, engine::Vec3& out);

private:
    void PlaceRoad(int amount);
    void PlaceZombies(const ItemInfo& item, const engine::Vec3& position, int index);
    void PlaceGate(const ItemInfo& item, const engine::Vec3& position, int index);
    engine::SceneObject* CloneUnder(const engine::TemplateRef& source, engine::Node& parent,
                                    const engine::Vec3& position);
    std::vector<engine::RoutineHandle> generation_;
};

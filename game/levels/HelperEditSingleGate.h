#pragma once
// The level designer's tool on every single-gate template: gives the gate an item by hand and
// shows or hides its frame. Its commands run by name: "CreateItem", "HideRenderer", "ShowRenderer".
#include "engine/core/fields.h"
#include "game/foundation/utils.h"

class GateController;

class HelperEditSingleGate : public engine::Component {
    ENGINE_COMPONENT(HelperEditSingleGate, engine::Component)
public:
    using ObjectType = Korvath::Vehicle::Utils::ObjectType;

    // The gate it edits.
    engine::Ref<GateController> _MainGate;
    // The item to give the gate and its value.
    ObjectType _ObjectType = ObjectType::None;
    int _Value = 0;

    static void describe(engine::TypeBuilder<Self>& t);

    // Builds the item on the gate (nothing for None), then names this object "1.SingleGate_"
    // followed by the item kind's name.
    void CreateItem();
    // Hide or show the gate's frame (the scene object of its renderer).
    void HideRenderer();
    void ShowRenderer();
};

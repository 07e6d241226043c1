#pragma once
// A gate on the road holding one item. The car detects the gate's volume and calls it.
// Item building is completed with the gates work.
#include "engine/core/fields.h"
#include "game/foundation/utils.h"

class UIWorldObjInfo;

class GateController : public engine::Component {
    ENGINE_COMPONENT(GateController, engine::Component)
public:
    using ObjectType = Korvath::Vehicle::Utils::ObjectType;

    // Holder of the item model.
    engine::Ref<engine::Node> _ItemGroup;
    // The item's kind and value (0 stands for the default of fuel, gear and damage).
    ObjectType _ObjectType = ObjectType::None;
    float _Value = 0.f;
    // The value label attached to this gate. Run time.
    engine::Ref<UIWorldObjInfo> _CurrentInfo;

    static void describe(engine::TypeBuilder<Self>& t);

    ObjectType objectType() const { return _ObjectType; }
    float Value() const { return _Value; }
    // The value a label shows: gear 0 shows 20; truncated toward zero.
    int GetValue() const;
    void SetUIInfo(UIWorldObjInfo* info);
    // Takes the item away when the car passes; a label moves on to the next queued gear gate.
    void HideItem();

protected:
    // A gear gate queues itself for a value label.
    void start() override;
};

#pragma once
// A gate on the road holding one item. The car detects the gate's volume and calls it; the gate
// builds the item model from its kind's template and takes it away when the car passes.
#include "engine/core/fields.h"
#include "engine/media/colour.h"
#include "game/foundation/utils.h"

namespace engine {
class SpriteRenderer;
}
class UIWorldObjInfo;

class GateController : public engine::Component {
    ENGINE_COMPONENT(GateController, engine::Component)
public:
    using ObjectType = Korvath::Vehicle::Utils::ObjectType;

    // The visible frame.
    engine::Ref<engine::SpriteRenderer> _GateRenderer;
    // Holder of the item model; the model is cloned as its child.
    engine::Ref<engine::Node> _ItemGroup;
    // The item's kind and value (0 stands for the default of fuel, gear and damage).
    ObjectType _ObjectType = ObjectType::None;
    float _Value = 0.f;
    // The frame colour the design-time command sets.
    engine::Colour _PositiveColor;
    // The value label attached to this gate. Run time.
    engine::Ref<UIWorldObjInfo> _CurrentInfo;

    static void describe(engine::TypeBuilder<Self>& t);

    ObjectType objectType() const { return _ObjectType; }
    float Value() const { return _Value; }
    engine::SpriteRenderer* GateRenderer() const;

    // Builds the item of `type` under _ItemGroup (None: nothing happens). The item template comes
    // from the director on the object named "GamePlayManager"; a missing director or template is
    // logged and leaves the gate empty.
    void CreateItem(ObjectType type, int value);
    // The design-time command "CreateItem": rebuilds the item of a hand-placed gate from its own
    // kind, keeping the old item's local placement, and sets the frame colour.
    void CreateItemInPlace();
    // Takes the item away when the car passes: a huge fuel tank explodes 2.5 units below the
    // gate, a block bursts into pieces; an attached label moves on to the next queued gear gate.
    void HideItem();
    // The value a label shows: gear 0 shows 20; truncated toward zero.
    int GetValue() const;
    void SetUIInfo(UIWorldObjInfo* info);

protected:
    // Builds the authored kind's item when the holder is still empty (gates placed from a
    // template with only their kind and value), then a gear gate queues itself for a label.
    void start() override;

private:
    // Clones the kind's template under _ItemGroup and applies the kind's adjustments; returns the
    // clone or nullptr.
    engine::SceneObject* buildItem(ObjectType type, bool designTime);
};

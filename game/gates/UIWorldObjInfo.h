#pragma once
// A floating value label over a gear gate; the director hands a small pool of them from gate to
// gate along the road.
#include "engine/core/fields.h"

namespace engine {
class TextLabel;
}
class GateController;

class UIWorldObjInfo : public engine::Component {
    ENGINE_COMPONENT(UIWorldObjInfo, engine::Component)
public:
    // Shows the gate's value.
    engine::Ref<engine::TextLabel> _TxtValue;
    // The gate the label belongs to. Run time.
    engine::Ref<GateController> _Gate;

    static void describe(engine::TypeBuilder<Self>& t);

    // Switches the label on over `gate` (1 unit up), shows its value and attaches it.
    void SetPosition(GateController* gate);
    // The gate was passed: take the next queued gate, or switch off when the queue is empty.
    void CompleteGate();
    // Follows the gate 3.5 units up.
    void fixedUpdate() override;
};

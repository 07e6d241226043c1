#pragma once
// Touch steering: turns the finger's horizontal position into a steering rate, moves the
// movement guidance sideways by it, and releases the car on touch once input is allowed.
#include "engine/core/fields.h"

class ControllerManager : public engine::Component {
    ENGINE_COMPONENT(ControllerManager, engine::Component)
public:
    // The steering input of the loaded scene; a second one destroys its own scene object.
    static engine::Ref<ControllerManager> _Instance;

    // The movement guidance node, the one the director hands to the car.
    engine::Ref<engine::Node> _Guidance;
    // -1 at the left edge, 0 at the centre, about +1 at the right edge (not clamped). Run time.
    float _Rate = 0.f;
    // Input waits for the director's AllowContact. Run time, never cleared.
    bool _RequireFirstContact = true;
    // The next frame with the pointer down clears the car's _ForceStop. Run time.
    bool _WaitingFirstContact = false;
    // The pointer went down on the UI (a button, a menu): that hold neither steers nor
    // releases the car. Run time.
    bool _PressOnUi = false;

    static void describe(engine::TypeBuilder<Self>& t) { SERIALIZED(_Guidance); }

    // The steering rate the car reads every fixed step.
    float Rate() const { return _Rate; }

    // Every frame: nothing while the director does not allow contact (a release then goes
    // unseen and the rate keeps its value); otherwise a held pointer clears the main car's
    // _ForceStop (unless its run is over: won or lost), sets the rate from its x and moves the guidance by 60 x rate x frame time
    // within [-10, 10]; a release sets the rate to 0.
    void update() override;

protected:
    void onCreate() override;
    void start() override;
};

/*
 * Exposes three fields and three commands to the engine, and carries the commands out on the gate
 * held in _MainGate. Hiding and showing share one helper, while item creation goes through the
 * gate itself; without a gate, a command logs an error and changes nothing.
 */
#include "game/levels/HelperEditSingleGate.h"

#include "engine/log/log.h"
#include "engine/media/render.h"
#include "game/gates/GateController.h"

void HelperEditSingleGate::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_MainGate);
    SERIALIZED(_ObjectType);
    SERIALIZED(_Value);
    OPERATION(CreateItem);
    OPERATION(HideRenderer);
    OPERATION(ShowRenderer);
}

namespace {
void setFrameActive(const HelperEditSingleGate& helper, bool active) {
    GateController* gate = helper._MainGate.get();
    // A missing gate and a gate without a renderer both end as null here, so one check covers
    // both.
    engine::SpriteRenderer* frame = gate ? gate->GateRenderer() : nullptr;
    if (!frame) {
        engine::log::error("HelperEditSingleGate on '" + helper.object().name() + "': no gate frame to show or hide");
        return;
    }
    frame->object().setActive(active);
}
}  // namespace

void HelperEditSingleGate::CreateItem() {
    GateController* gate = _MainGate.get();
    if (!gate) {
        engine::log::error("HelperEditSingleGate on '" + object().name() + "': no gate to edit");
        return;
    }
    gate->CreateItem(_ObjectType, _Value);
    std::string kind = Korvath::Vehicle::Utils::ToString(_ObjectType);
    // The name is set whatever the kind, so None renames the object too.
    object().setName("1.SingleGate_" + kind);
}

void HelperEditSingleGate::HideRenderer() { setFrameActive(*this, false); }
void HelperEditSingleGate::ShowRenderer() { setFrameActive(*this, true); }

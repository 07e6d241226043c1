/*
 * Moves one label along the gates waiting in the director's queue. SetPosition ties label and gate
 * to each other, fixedUpdate keeps the label above its gate, and CompleteGate, called by the gate
 * when it is passed, takes the next gate or switches the label off.
 */
#include "game/gates/UIWorldObjInfo.h"

#include "engine/media/ui.h"
#include "game/gates/GateController.h"
#include "game/levels/GamePlayManager.h"

void UIWorldObjInfo::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_TxtValue);
    OPERATION(CompleteGate);
}

void UIWorldObjInfo::SetPosition(GateController* gate) {
    object().setActive(true);
    _Gate = engine::Ref<GateController>(gate);
    // A null gate leaves the label switched on but attached to nothing.
    if (!gate) return;
    node().setPosition(gate->node().position() + engine::Vec3(0.f, 1.f, 0.f));
    if (engine::TextLabel* text = _TxtValue.get()) text->setText(std::to_string(gate->GetValue()));
    gate->SetUIInfo(this);
}

void UIWorldObjInfo::CompleteGate() {
    GamePlayManager* gm = GamePlayManager::_Instance.get();
    if (gm) {
        auto& queue = gm->QueueUIRequest();
        while (!queue.empty() && !queue.front()) queue.pop_front();
        if (!queue.empty()) {
            GateController* next = queue.front().get();
            // Removed from the queue before use, so no other label can take the same gate.
            queue.pop_front();
            SetPosition(next);
            return;
        }
    }
    object().setActive(false);
    _Gate.reset();
}

void UIWorldObjInfo::fixedUpdate() {
    if (GateController* gate = _Gate.get()) node().setPosition(gate->node().position() + engine::Vec3(0.f, 3.5f, 0.f));
}

#include "game/gates/GateController.h"

#include "engine/core/host.h"
#include "game/foundation/constant.h"
#include "game/gates/UIWorldObjInfo.h"
#include "game/levels/GamePlayManager.h"

using Korvath::Vehicle::Utils::ObjectType;

void GateController::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_ItemGroup);
    SERIALIZED(_ObjectType);
    SERIALIZED(_Value);
    OPERATION(HideItem);
}

void GateController::start() {
    if (_ObjectType != ObjectType::Gear) return;
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->AddGateRequestUI(this);
}

int GateController::GetValue() const {
    float v = _Value;
    if (_ObjectType == ObjectType::Gear && v == 0.f) v = Constant::_DefaultGear;
    return int(v);
}

void GateController::SetUIInfo(UIWorldObjInfo* info) { _CurrentInfo = engine::Ref<UIWorldObjInfo>(info); }

// Explosions and breaking blocks are completed with the gates work.
void GateController::HideItem() {
    if (UIWorldObjInfo* info = _CurrentInfo.get()) info->CompleteGate();
    if (engine::Node* group = _ItemGroup.get()) group->object().setActive(false);
}

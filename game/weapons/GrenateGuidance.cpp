/*
 * Moves this object onto its target in single jumps: SetFollow raises a flag and schedules itself
 * again, and the next fixedUpdate clears the flag and copies the target's position.
 */
#include "game/weapons/GrenateGuidance.h"

void GrenateGuidance::describe(engine::TypeBuilder<Self>& t) { OPERATION(SetFollow); }

void GrenateGuidance::SetTarget(engine::Node* Target) {
    _AllowAtk = true;
    _Target = engine::Ref<engine::Node>(Target);
    SetFollow();
}

void GrenateGuidance::SetFollow() {
    if (!_AllowAtk || !_Target) return;
    _OnFollow = true;
    schedule("SetFollow", kFollowInterval);
}

void GrenateGuidance::fixedUpdate() {
    if (!_OnFollow) return;
    _OnFollow = false;
    if (engine::Node* target = _Target.get()) node().setPosition(target->position());
}

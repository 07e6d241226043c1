#pragma once
// A zombie of a group or zone. Completed with the zombies work; for now it carries the damage
// the car reads when the zombie touches it.
#include "engine/core/fields.h"

class ZombieController : public engine::Component {
    ENGINE_COMPONENT(ZombieController, engine::Component)
public:
    // Hit points this zombie costs the car per contact.
    float _Dmg = 1.f;

    static void describe(engine::TypeBuilder<Self>& t) { SERIALIZED(_Dmg); }

    // The damage per contact.
    float Dmg() const { return _Dmg; }
};

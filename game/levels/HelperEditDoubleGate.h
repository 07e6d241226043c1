#pragma once
// Marks a double gate for the level designer; no fields and no behaviour.
#include "engine/core/fields.h"

class HelperEditDoubleGate : public engine::Component {
    ENGINE_COMPONENT(HelperEditDoubleGate, engine::Component)
};

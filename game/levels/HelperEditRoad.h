#pragma once
// Marks a road piece for the level designer; no fields and no behaviour.
#include "engine/core/fields.h"

class HelperEditRoad : public engine::Component {
    ENGINE_COMPONENT(HelperEditRoad, engine::Component)
};

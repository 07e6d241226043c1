#pragma once
// Marks a block's zombie container for the level designer; no fields and no behaviour.
#include "engine/core/fields.h"

class HelperEditAllZombieZone : public engine::Component {
    ENGINE_COMPONENT(HelperEditAllZombieZone, engine::Component)
};

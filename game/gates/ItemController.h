#pragma once
// Marks the root of an item model on a gate.
#include "engine/core/fields.h"

class ItemController : public engine::Component {
    ENGINE_COMPONENT(ItemController, engine::Component)
};

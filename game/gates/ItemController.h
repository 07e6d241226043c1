#pragma once
// Marks the root of an item model on a gate; it carries no behaviour.
#include "engine/core/fields.h"

class ItemController : public engine::Component {
    ENGINE_COMPONENT(ItemController, engine::Component)
};

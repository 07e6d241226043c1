#pragma once
// A HUD bar whose fill the gameplay director sets (hit points, experience).
#include "engine/core/fields.h"

namespace engine {
class Image;
}

class UIFillBar : public engine::Component {
    ENGINE_COMPONENT(UIFillBar, engine::Component)
public:
    // The filled part of the bar.
    engine::Ref<engine::Image> _ImgFill;

    static void describe(engine::TypeBuilder<Self>& t);

    // Fill amount <- rate, unchanged (0 empty, 1 full).
    void SetFill(float rate);
};

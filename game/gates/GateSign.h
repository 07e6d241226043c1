#pragma once
// The sign over a gate's frame that says what the gate does before the car gets there: the
// fuel it gives ("+40"), the hit points a block or a tank costs ("-30"), or the equipment's
// name and pictogram. Gear gates have their floating value label instead and show no sign.
// A sign shows only within _ShowWithin units ahead of the car, so the horizon stays clear, and
// goes once the car has reached its gate.
#include <string>

#include "engine/core/fields.h"
#include "game/foundation/utils.h"

namespace engine {
class Group;
class Image;
class TextLabel;
}  // namespace engine
class GateController;

class GateSign : public engine::Component {
    ENGINE_COMPONENT(GateSign, engine::Component)
public:
    using ObjectType = Korvath::Vehicle::Utils::ObjectType;

    // The sign's group (shown or hidden as a whole), its text and its pictogram.
    engine::Ref<engine::Group> _Group;
    engine::Ref<engine::TextLabel> _TxtSign;
    engine::Ref<engine::Image> _ImgIcon;
    // Units between the car and the gate within which the sign shows.
    float _ShowWithin = 170.f;

    static void describe(engine::TypeBuilder<Self>& t);

    // What a sign says for a gate of `type` and `value` ("" for no sign), with its pictogram
    // (a sprite path, "" for none).
    static std::string TextFor(ObjectType type, float value);
    static std::string IconFor(ObjectType type);

    void update() override;

protected:
    void start() override;

private:
    // Writes the text, colour and pictogram of the gate this sign belongs to.
    void Refresh();
    engine::Ref<GateController> gate_;

    ObjectType shownType_ = ObjectType::None;
    float shownValue_ = -1.f;
    bool hasSign_ = false;
};

#pragma once
// Paints a car in the paint job chosen in the garage: the panels take the job's body colour and
// the trim its trim colour. The factory paint gives back the model's own colours.
#include <vector>

#include "engine/core/fields.h"
#include "engine/media/colour.h"

namespace engine {
class MeshRenderer;
}
struct PaintJob;

class CarPaint : public engine::Component {
    ENGINE_COMPONENT(CarPaint, engine::Component)
public:
    std::vector<engine::Ref<engine::MeshRenderer>> _Body, _Trim;

    static void describe(engine::TypeBuilder<Self>& t);

    // Null for the factory paint.
    void Apply(const PaintJob* job);

protected:
    // Paints the new car in the garage's chosen job.
    void start() override;

private:
    void RememberFactory();
    std::vector<engine::Colour> factoryBody_, factoryTrim_;
};

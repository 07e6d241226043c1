/*
 * Recolours two lists of mesh renderers at scene start and on each Apply call. The first Apply
 * records the current material colours, which a null job later restores by index.
 */
#include "game/vehicle/CarPaint.h"

#include "engine/media/render.h"
#include "game/ui/Garage.h"

void CarPaint::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Body);
    SERIALIZED(_Trim);
}

void CarPaint::start() {
    const Garage* garage = Garage::_Instance.get();
    Apply(garage ? garage->ChosenPaint() : nullptr);
}

// Runs before any painting, otherwise job colours would be stored as factory ones. Empty renderer
// slots still get an entry, so index i means the same part in both lists.
void CarPaint::RememberFactory() {
    if (!factoryBody_.empty() || !factoryTrim_.empty()) return;
    for (auto& r : _Body) factoryBody_.push_back(r ? r->material().colour : engine::Colour{});
    for (auto& r : _Trim) factoryTrim_.push_back(r ? r->material().colour : engine::Colour{});
}

void CarPaint::Apply(const PaintJob* job) {
    RememberFactory();
    auto paint = [](std::vector<engine::Ref<engine::MeshRenderer>>& parts, const std::vector<engine::Colour>& factory,
                    const engine::Colour* colour) {
        for (size_t i = 0; i < parts.size(); ++i) {
            engine::MeshRenderer* r = parts[i].get();
            if (!r) continue;
            // _Body and _Trim must not grow after the first Apply.
            const engine::Colour& c = colour ? *colour : factory[i];
            // Left alone (and batched with its template) while it keeps its colour.
            if (r->material().colour != c) r->ownMaterial().colour = c;
        }
    };
    paint(_Body, factoryBody_, job ? &job->body : nullptr);
    paint(_Trim, factoryTrim_, job ? &job->trim : nullptr);
}

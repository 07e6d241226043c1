#pragma once
// Colours: four floats, loaded from "#RRGGBB" / "#RRGGBBAA" strings or [r, g, b, a] arrays.
#include <string>
#include <string_view>

#include "engine/core/fields.h"

namespace engine {

// Linear 0..1 channels (values above 1 are allowed for bright tints); white opaque by default.
struct Colour {
    float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
    friend bool operator==(const Colour&, const Colour&) = default;
    Vec4 toVec4() const { return {r, g, b, a}; }
    // The same colour with alpha multiplied by `factor`.
    Colour fade(float factor) const { return {r, g, b, a * factor}; }
};

// Per-channel linear blend; t is clamped to [0, 1].
Colour lerp(const Colour& from, const Colour& to, float t);

// Parses "#RRGGBB" or "#RRGGBBAA" (hex digits in either case). Returns false and leaves `out`
// untouched on anything else.
bool parseHexColour(std::string_view text, Colour& out);
// "#RRGGBB" when alpha is 1, else "#RRGGBBAA"; channels are clamped to 0..1 and rounded.
std::string toHexColour(const Colour& c);

// Loads "#RRGGBB[AA]" strings or [r, g, b] / [r, g, b, a] arrays. Saves the hex form when it
// gives back exactly the same floats, otherwise the array, so a round trip never drifts.
template <>
struct FieldCodec<Colour> {
    static void load(Colour& v, const Json& j, LoadContext& ctx);
    static Json save(const Colour& v, SaveContext& ctx);
    static void copy(Colour& d, const Colour& s, CloneContext&) { d = s; }
};

}  // namespace engine

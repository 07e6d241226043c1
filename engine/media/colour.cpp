/*
 * Converts colours between floats, hex text and JSON, and blends them. Loading accepts a string or
 * a number array and reports anything else through the load context. Saving runs the hex text back
 * through the parser and keeps it only if no channel changed.
 */
#include "engine/media/colour.h"

#include <cmath>
#include <cstdio>

namespace engine {

Colour lerp(const Colour& from, const Colour& to, float t) {
    t = clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds to the nearest byte, so 0.5 gives 127.5 and then 128.
int toByte(float v) { return int(std::lround(clamp01(v) * 255.f)); }
}  // namespace

bool parseHexColour(std::string_view text, Colour& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 1, so the six-digit form comes out opaque.
    float channels[4] = {1.f, 1.f, 1.f, 1.f};
    // One pass per digit pair: 7 characters give three passes and 9 give four. In "#FF8000" the
    // second pair is 8 * 16 + 0 = 128, stored as 128 / 255.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        int hi = hexDigit(text[1 + i * 2]), lo = hexDigit(text[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        channels[i] = float(hi * 16 + lo) / 255.f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

std::string toHexColour(const Colour& c) {
    char buf[10];
    // The test uses the rounded byte, so an alpha of 0.999 (254.7, rounded to 255) also takes the
    // short form.
    if (toByte(c.a) == 255)
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", toByte(c.r), toByte(c.g), toByte(c.b));
    else
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
    return buf;
}

void FieldCodec<Colour>::load(Colour& v, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        if (!parseHexColour(j.get<std::string>(), v))
            ctx.error("colour '" + j.get<std::string>() + "' is not #RRGGBB or #RRGGBBAA");
        return;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        // All elements are checked before v is written, so a bad array leaves the old colour in
        // place.
        for (auto& e : j)
            if (!e.is_number()) return reportTypeMismatch(ctx, "a colour", j);
        v = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.f};
        return;
    }
    reportTypeMismatch(ctx, "a colour (\"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a])", j);
}

Json FieldCodec<Colour>::save(const Colour& v, SaveContext&) {
    std::string hex = toHexColour(v);
    Colour back;
    // A channel of 0.5 becomes 80 in hex and reads back as 128 / 255, which differs, so that
    // colour is saved as an array.
    if (parseHexColour(hex, back) && back == v) return hex;
    return Json::array({v.r, v.g, v.b, v.a});
}

}  // namespace engine

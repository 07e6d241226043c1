// The glyph atlas metrics file, against the shipped atlas image, then a line laid out with it.
#include "engine/platform/font_atlas.h"
#include "engine/platform/image_io.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const engine::RgbaImage image = [] {
        engine::RgbaImage i;
        std::string error;
        engine::loadImageRgba(GATECRASH_CONTENT_DIR "/Fonts/Atlas.png", i, error);
        return i;
    }();
    engine::BakedFont font;
    std::string error;
    if (!engine::parseBakedFont(fuzz_support::asText(data, size), image, "fuzz.json", font, error)) return 0;
    engine::FontAtlas atlas;
    atlas.adopt(std::move(font));
    std::vector<engine::GlyphQuad> quads;
    atlas.appendLine("Level 12 \xE2\x82\xAC?", 32.f, true, {10.f, 40.f}, quads);
    (void)atlas.lineWidth("CurrentHp: 88", 20.f, false);
    return 0;
}

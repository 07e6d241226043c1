// Bakes the game's text glyphs into a distance-field atlas: a PNG and a metrics file that ship in
// content/Fonts, so the game never parses a font file itself.
//   bake_font REGULAR.ttf BOLD.ttf OUT_DIR   (writes OUT_DIR/Atlas.png and OUT_DIR/Atlas.json)
// The fonts are trusted build inputs (apps/tools/fonts); the output is the same for the same fonts.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/file_write.h"
#include "engine/platform/font_atlas.h"

namespace {

using engine::BakedFace;
using engine::BakedFont;
using engine::BakedGlyph;

// Glyphs are baked at this line height; the distance field keeps edges sharp
// when drawn several times larger or smaller.
constexpr float kBakePixels = 48.0f;
// Does two jobs in glyph baking: the padding around each outline in texels, and the distance the
// field covers. Values change by 128 / 6, about 21.3, per texel, so they fall from 128 on the
// outline to 0 six texels outside it.
constexpr int kSpread = 6;
constexpr unsigned char kOnEdge = 128;

// Printable ASCII, Latin-1, and the few symbols a game HUD tends to use.
std::vector<std::uint32_t> bakedCodepoints() {
  // Gives 95 + 96 + 17 = 208 code points without duplicates. The gap from 127 to 159 holds control
  // codes, which have no glyphs. '?' must stay in the set because it stands in for characters that
  // were not baked.
  std::vector<std::uint32_t> cps;
  for (std::uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (std::uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (std::uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu,
                          0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2212u, 0x2605u, 0x2665u, 0x221Eu}) {
    cps.push_back(c);
  }
  return cps;
}

// stb_truetype keeps a pointer into `data` inside `info`, so the bytes must stay alive and
// unchanged as long as `info` is used. `scale` turns font units into baked pixels.
struct Font {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 0.0f;
};

// A file that cannot be opened reads as empty and fails the size test, so it needs no separate
// check. Offset 0 of the index means the first font when the file is a collection.
bool loadFont(const std::string& path, Font& font) {
  std::ifstream file(path, std::ios::binary);
  font.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (font.data.size() < 12) return false;
  const int offset = stbtt_GetFontOffsetForIndex(font.data.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&font.info, font.data.data(), offset)) return false;
  font.scale = stbtt_ScaleForPixelHeight(&font.info, kBakePixels);
  return true;
}

// One rendered distance field waiting to be packed. It names its glyph by face and index because
// the glyph vectors still grow and would invalidate pointers. `pixels` belongs to stb_truetype's
// allocator and is released in main after the copy.
struct Bitmap {
  int face;
  std::size_t glyph;
  unsigned char* pixels;
  int w, h;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bake_font REGULAR.ttf BOLD.ttf OUT_DIR\n");
    return 2;
  }
  Font fonts[2];
  for (int f = 0; f < 2; ++f) {
    if (!loadFont(argv[1 + f], fonts[f])) {
      std::fprintf(stderr, "bake_font: %s is not a TrueType font\n", argv[1 + f]);
      return 1;
    }
  }
  BakedFont baked;
  baked.bakePixels = kBakePixels;
  baked.spread = float(kSpread);
  std::vector<Bitmap> bitmaps;
  const std::vector<std::uint32_t> codepoints = bakedCodepoints();
  for (int f = 0; f < 2; ++f) {
    Font& font = fonts[f];
    BakedFace& face = baked.faces[f];
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font.info, &ascent, &descent, &gap);
    face.ascent = float(ascent) * font.scale;
    std::vector<std::pair<std::uint32_t, int>> indices;
    for (std::uint32_t cp : codepoints) {
      const int index = stbtt_FindGlyphIndex(&font.info, int(cp));
      if (index == 0 && cp != ' ') continue;  // the font lacks it; layout falls back to '?'
      indices.emplace_back(cp, index);
      BakedGlyph g;
      g.codepoint = cp;
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&font.info, index, &advance, &bearing);
      g.advance = float(advance) * font.scale;
      int w = 0, h = 0, xoff = 0, yoff = 0;
      // A glyph without an outline, such as the space, returns null here. It is still recorded
      // below with its advance and no bitmap, so text layout can step over it.
      unsigned char* sdf = stbtt_GetGlyphSDF(&font.info, font.scale, index, kSpread, kOnEdge,
                                             float(kOnEdge) / float(kSpread), &w, &h, &xoff, &yoff);
      if (sdf && w > 0 && h > 0) {
        g.offset = {float(xoff), float(yoff)};
        g.size = {float(w), float(h)};
        // The current size is the index `g` takes when it is pushed below, so nothing may be added
        // to the face's glyphs between these two steps.
        bitmaps.push_back({f, face.glyphs.size(), sdf, w, h});
      } else if (sdf) {
        stbtt_FreeSDF(sdf, nullptr);
      }
      face.glyphs.push_back(g);
    }
    for (auto [a, ia] : indices)
      for (auto [b, ib] : indices)
        if (int k = stbtt_GetGlyphKernAdvance(&font.info, ia, ib); k != 0)
          face.kerning.push_back({a, b, float(k) * font.scale});
  }

  // Smallest power-of-two-ish atlas that holds everything, one texel apart.
  std::vector<stbrp_rect> rects(bitmaps.size());
  bool packed = false;
  for (auto [w, h] : {std::pair{512, 512}, {1024, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}}) {
    // Rebuilt for every atlas size, since a failed attempt leaves its results in the rectangles.
    // The extra texel on the right and bottom keeps filtered sampling from picking up a neighbour.
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
      rects[i] = {};
      rects[i].id = int(i);
      rects[i].w = bitmaps[i].w + 1;
      rects[i].h = bitmaps[i].h + 1;
    }
    // One node per atlas column lets the packer place rectangles at single-texel precision.
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(w));
    stbrp_context context;
    stbrp_init_target(&context, w, h, nodes.data(), int(nodes.size()));
    if (stbrp_pack_rects(&context, rects.data(), int(rects.size()))) {
      baked.width = w;
      baked.height = h;
      packed = true;
      break;
    }
  }
  if (!packed) {
    std::fprintf(stderr, "bake_font: the glyphs do not fit a 2048 x 2048 atlas\n");
    return 1;
  }
  baked.pixels.assign(std::size_t(baked.width) * std::size_t(baked.height), 0);
  for (const auto& r : rects) {
    const Bitmap& b = bitmaps[std::size_t(r.id)];
    for (int y = 0; y < b.h; ++y) {
      std::copy_n(b.pixels + std::size_t(y) * std::size_t(b.w), b.w,
                  baked.pixels.begin() + std::ptrdiff_t((r.y + y) * baked.width + r.x));
    }
    // The texture coordinates cover the bitmap only, without the spacing texel: a 20-wide glyph at
    // x = 100 in a 512 atlas runs from 100/512 to 120/512.
    BakedGlyph& g = baked.faces[b.face].glyphs[b.glyph];
    g.uvMin = {float(r.x) / float(baked.width), float(r.y) / float(baked.height)};
    g.uvMax = {float(r.x + b.w) / float(baked.width), float(r.y + b.h) / float(baked.height)};
  }
  for (auto& b : bitmaps) stbtt_FreeSDF(b.pixels, nullptr);

  const std::string dir = argv[3];
  const std::string png = dir + "/Atlas.png", metrics = dir + "/Atlas.json";
  std::string encoded, error;
  // Collects the encoder's output in memory, so the PNG reaches the disk through the same atomic
  // write as the metrics.
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
  };
  if (!stbi_write_png_to_func(append, &encoded, baked.width, baked.height, 1, baked.pixels.data(), baked.width) ||
      !engine::writeFileAtomically(png, encoded, error) ||
      !engine::writeFileAtomically(metrics, engine::bakedFontMetricsJson(baked), error)) {
    // An empty `error` means that the PNG encoder failed, because it reports no text; a failed
    // file write fills it in.
    std::fprintf(stderr, "bake_font: %s\n", error.empty() ? ("cannot encode " + png).c_str() : error.c_str());
    return 1;
  }
  return 0;
}

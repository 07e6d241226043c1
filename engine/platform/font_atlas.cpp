#include "engine/platform/font_atlas.h"

#include <SDL_log.h>

#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

namespace engine {
namespace {

// Glyphs are baked at this line height; the distance field keeps edges sharp
// when drawn several times larger or smaller.
constexpr float kBakePixels = 48.0f;
constexpr int kSpread = 6;
constexpr unsigned char kOnEdge = 128;

// Printable ASCII, Latin-1, and the few symbols a game HUD tends to use.
std::vector<std::uint32_t> bakedCodepoints() {
  std::vector<std::uint32_t> cps;
  for (std::uint32_t c = 32; c < 127; ++c) cps.push_back(c);
  for (std::uint32_t c = 160; c < 256; ++c) cps.push_back(c);
  for (std::uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Cu, 0x201Du, 0x2022u, 0x2026u, 0x20ACu,
                          0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2212u, 0x2605u, 0x2665u, 0x221Eu}) {
    cps.push_back(c);
  }
  return cps;
}

struct Glyph {
  int glyphIndex = 0;
  float advance = 0.0f;      // bake pixels
  glm::vec2 offset{0.0f};    // top-left of the bitmap from the pen, bake pixels
  glm::vec2 size{0.0f};      // bitmap size, bake pixels
  glm::vec2 uvMin{0.0f}, uvMax{0.0f};
  bool hasBitmap = false;
};

struct Face {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  float scale = 0.0f;   // font units -> bake pixels
  float ascent = 0.0f;  // bake pixels
  std::unordered_map<std::uint32_t, Glyph> glyphs;
  bool loaded = false;
};

bool loadFace(const std::string& path, Face& face) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "font: cannot open %s", path.c_str());
    return false;
  }
  face.data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  const int offset = stbtt_GetFontOffsetForIndex(face.data.data(), 0);
  if (face.data.size() < 12 || offset < 0 || !stbtt_InitFont(&face.info, face.data.data(), offset)) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "font: %s is not a TrueType font", path.c_str());
    face.data.clear();
    return false;
  }
  face.scale = stbtt_ScaleForPixelHeight(&face.info, kBakePixels);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face.info, &ascent, &descent, &gap);
  face.ascent = float(ascent) * face.scale;
  face.loaded = true;
  return true;
}

struct Bitmap {
  Face* face;
  std::uint32_t codepoint;
  unsigned char* pixels;
  int w, h;
};

}  // namespace

struct FontAtlas::Impl {
  Face faces[2];  // regular, bold
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  const Face* face(bool bold) const {
    const Face& wanted = faces[bold ? 1 : 0];
    return wanted.loaded ? &wanted : (faces[0].loaded ? &faces[0] : (faces[1].loaded ? &faces[1] : nullptr));
  }

  static const Glyph* glyph(const Face& f, std::uint32_t cp) {
    auto it = f.glyphs.find(cp);
    if (it == f.glyphs.end()) it = f.glyphs.find('?');
    return it == f.glyphs.end() ? nullptr : &it->second;
  }
};

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

std::uint32_t decodeUtf8(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return std::uint32_t(static_cast<unsigned char>(text[i])); };
  const std::uint32_t first = byte(pos);
  int extra = 0;
  std::uint32_t cp = 0;
  if (first < 0x80) {
    ++pos;
    return first;
  } else if ((first & 0xE0) == 0xC0) {
    extra = 1;
    cp = first & 0x1F;
  } else if ((first & 0xF0) == 0xE0) {
    extra = 2;
    cp = first & 0x0F;
  } else if ((first & 0xF8) == 0xF0) {
    extra = 3;
    cp = first & 0x07;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + std::size_t(extra) >= text.size()) {  // cut off mid-character
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  pos += std::size_t(extra) + 1;
  return cp;
}

bool FontAtlas::build(const std::string& regularPath, const std::string& boldPath) {
  impl_ = std::make_unique<Impl>();
  const bool regular = loadFace(regularPath, impl_->faces[0]);
  const bool bold = loadFace(boldPath, impl_->faces[1]);
  if (!regular && !bold) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "font: no usable font, text will not be drawn");
    return false;
  }
  if (!regular || !bold) {
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "font: only one face loaded, it stands in for the other");
  }

  std::vector<Bitmap> bitmaps;
  for (Face& face : impl_->faces) {
    if (!face.loaded) continue;
    for (std::uint32_t cp : bakedCodepoints()) {
      const int index = stbtt_FindGlyphIndex(&face.info, int(cp));
      if (index == 0 && cp != ' ') continue;  // the font lacks it; layout falls back to '?'
      Glyph g;
      g.glyphIndex = index;
      int advance = 0, bearing = 0;
      stbtt_GetGlyphHMetrics(&face.info, index, &advance, &bearing);
      g.advance = float(advance) * face.scale;
      int w = 0, h = 0, xoff = 0, yoff = 0;
      unsigned char* sdf = stbtt_GetGlyphSDF(&face.info, face.scale, index, kSpread, kOnEdge,
                                             float(kOnEdge) / float(kSpread), &w, &h, &xoff, &yoff);
      if (sdf && w > 0 && h > 0) {
        g.hasBitmap = true;
        g.offset = {float(xoff), float(yoff)};
        g.size = {float(w), float(h)};
        bitmaps.push_back({&face, cp, sdf, w, h});
      } else if (sdf) {
        stbtt_FreeSDF(sdf, nullptr);
      }
      face.glyphs.emplace(cp, g);
    }
  }

  // Smallest power-of-two-ish atlas that holds everything, one texel apart.
  std::vector<stbrp_rect> rects(bitmaps.size());
  bool packed = false;
  for (auto [w, h] : {std::pair{512, 512}, {1024, 512}, {1024, 1024}, {2048, 1024}, {2048, 2048}}) {
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
      rects[i] = {};
      rects[i].id = int(i);
      rects[i].w = bitmaps[i].w + 1;
      rects[i].h = bitmaps[i].h + 1;
    }
    std::vector<stbrp_node> nodes(static_cast<std::size_t>(w));
    stbrp_context context;
    stbrp_init_target(&context, w, h, nodes.data(), int(nodes.size()));
    if (stbrp_pack_rects(&context, rects.data(), int(rects.size()))) {
      impl_->width = w;
      impl_->height = h;
      packed = true;
      break;
    }
  }
  if (packed) {
    impl_->pixels.assign(std::size_t(impl_->width) * std::size_t(impl_->height), 0);
    for (const auto& r : rects) {
      const Bitmap& b = bitmaps[std::size_t(r.id)];
      for (int y = 0; y < b.h; ++y) {
        std::copy_n(b.pixels + std::size_t(y) * std::size_t(b.w), b.w,
                    impl_->pixels.begin() + std::ptrdiff_t((r.y + y) * impl_->width + r.x));
      }
      Glyph& g = b.face->glyphs[b.codepoint];
      g.uvMin = {float(r.x) / float(impl_->width), float(r.y) / float(impl_->height)};
      g.uvMax = {float(r.x + b.w) / float(impl_->width), float(r.y + b.h) / float(impl_->height)};
    }
  }
  for (auto& b : bitmaps) stbtt_FreeSDF(b.pixels, nullptr);
  if (!packed) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "font: glyphs do not fit the atlas, text will not be drawn");
    impl_ = std::make_unique<Impl>();
    return false;
  }
  return true;
}

bool FontAtlas::ready() const { return !impl_->pixels.empty(); }
int FontAtlas::width() const { return impl_->width; }
int FontAtlas::height() const { return impl_->height; }
const std::vector<std::uint8_t>& FontAtlas::pixels() const { return impl_->pixels; }
float FontAtlas::spreadTexels() const { return float(kSpread); }

float FontAtlas::ascent(float pixels) const {
  const Face* f = ready() ? impl_->face(false) : nullptr;
  return f ? f->ascent * pixels / kBakePixels : pixels * 0.76f;
}

float FontAtlas::lineWidth(std::string_view line, float pixels, bool bold) const {
  const Face* f = ready() ? impl_->face(bold) : nullptr;
  if (!f) return 0.0f;
  float pen = 0.0f;
  int previous = -1;
  for (std::size_t pos = 0; pos < line.size();) {
    const Glyph* g = Impl::glyph(*f, decodeUtf8(line, pos));
    if (!g) continue;
    if (previous >= 0) pen += float(stbtt_GetGlyphKernAdvance(&f->info, previous, g->glyphIndex)) * f->scale;
    pen += g->advance;
    previous = g->glyphIndex;
  }
  return pen * pixels / kBakePixels;
}

void FontAtlas::appendLine(std::string_view line, float pixels, bool bold, glm::vec2 baselineStart,
                           std::vector<GlyphQuad>& out) const {
  const Face* f = ready() ? impl_->face(bold) : nullptr;
  if (!f) return;
  const float k = pixels / kBakePixels;
  float pen = 0.0f;
  int previous = -1;
  for (std::size_t pos = 0; pos < line.size();) {
    const Glyph* g = Impl::glyph(*f, decodeUtf8(line, pos));
    if (!g) continue;
    if (previous >= 0) pen += float(stbtt_GetGlyphKernAdvance(&f->info, previous, g->glyphIndex)) * f->scale;
    if (g->hasBitmap) {
      GlyphQuad q;
      q.min = baselineStart + (glm::vec2(pen, 0.0f) + g->offset) * k;
      q.max = q.min + g->size * k;
      q.uvMin = g->uvMin;
      q.uvMax = g->uvMax;
      out.push_back(q);
    }
    pen += g->advance;
    previous = g->glyphIndex;
  }
}

}  // namespace engine

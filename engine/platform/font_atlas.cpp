/*
 * Turns baked font metrics and an atlas image into glyph tables, and lays out lines of UTF-8 text
 * as textured quads. Loading reads both files, checks them into a BakedFont and only then hands
 * that to adopt, which builds the hash tables that lookups use. Measuring and drawing walk a line
 * the same way: decode a character, find its glyph or '?', add kerning, then advance the pen.
 * Metrics stay in bake pixels throughout and are scaled by the requested size over bakePixels at
 * the end. An atlas with no pixels counts as not loaded, and text then measures zero and draws
 * nothing.
 */
#include "engine/platform/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/core/untrusted.h"
#include "engine/log/log.h"
#include "engine/platform/image_io.h"

namespace engine {
namespace {

using nlohmann::json;

// Limits of a metrics file: far beyond the few hundred glyphs the game bakes.
constexpr std::size_t kMaxGlyphs = 4096;
constexpr std::size_t kMaxKerningPairs = 200000;
constexpr double kMaxMetric = 4096.0;  // any advance, offset or size, in bake pixels

// The lookup form of a BakedFace: glyphs by codepoint, kerning by pairKey. A face without glyphs
// counts as absent, even if it has an ascent.
struct Face {
  float ascent = 0.0f;
  std::unordered_map<std::uint32_t, BakedGlyph> glyphs;
  std::unordered_map<std::uint64_t, float> kerning;
  bool loaded() const { return !glyphs.empty(); }
};

// The first character fills the high 32 bits, so order matters: (0x41, 0x56) gives
// 0x0000004100000056, and the reverse pair gets another key.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (std::uint64_t(a) << 32) | b; }

// Reads the metrics file's numbers, refusing the first one that does not fit.
class MetricsReader {
 public:
  // Both arguments are kept as references, so they must outlive the reader.
  MetricsReader(const std::string& name, std::string& error) : name_(name), error_(error) {}

  // Returns false in every case, so a caller can report and leave in one statement.
  bool fail(const std::string& where, const std::string& why) {
    error_ = name_ + ": " + where + ": " + why;
    return false;
  }
  // Both bounds are inclusive, and out is left untouched on failure.
  bool number(const json& j, const std::string& where, double lo, double hi, float& out) {
    if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() < lo || j.get<double>() > hi)
      return fail(where, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " +
                             jsonExcerpt(j));
    out = j.get<float>();
    return true;
  }
  // A number written as 1.0 is refused, since JSON stores it as floating point. An unsigned value
  // too big for int64 wraps to a negative one, which fails too because the lower bounds used here
  // are 0 or 1.
  bool whole(const json& j, const std::string& where, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    if (!j.is_number_integer() || j.get<std::int64_t>() < lo || j.get<std::int64_t>() > hi)
      return fail(where, "expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                             ", got " + jsonExcerpt(j));
    out = j.get<std::int64_t>();
    return true;
  }
  // An empty where means the top level, so the error says "width" there but "faces[0].ascent"
  // inside a face. The pointer returned points into j and lasts only as long as that document.
  const json* member(const json& j, const char* key, const std::string& where) {
    if (!j.is_object() || !j.contains(key)) {
      fail(where.empty() ? key : where + "." + key, "missing");
      return nullptr;
    }
    return &j[key];
  }

 private:
  const std::string& name_;
  std::string& error_;
};

// Stops at the first bad entry and may leave face half filled; parseBakedFont copes by reading
// into a local font.
bool readFace(MetricsReader& r, const json& j, const std::string& where, BakedFace& face) {
  const json* ascent = r.member(j, "ascent", where);
  const json* glyphs = r.member(j, "glyphs", where);
  const json* kerning = r.member(j, "kerning", where);
  if (!ascent || !glyphs || !kerning) return false;
  if (!r.number(*ascent, where + ".ascent", -kMaxMetric, kMaxMetric, face.ascent)) return false;
  if (!glyphs->is_array() || glyphs->size() > kMaxGlyphs)
    return r.fail(where + ".glyphs", "expected an array of at most " + std::to_string(kMaxGlyphs) + " glyphs");
  if (!kerning->is_array() || kerning->size() > kMaxKerningPairs)
    return r.fail(where + ".kerning", "expected an array of at most " + std::to_string(kMaxKerningPairs) + " pairs");
  face.glyphs.reserve(glyphs->size());
  for (std::size_t i = 0; i < glyphs->size(); ++i) {
    const json& g = (*glyphs)[i];
    const std::string at = where + ".glyphs[" + std::to_string(i) + "]";
    // The length must be checked before g[0] to g[9] are read, because indexing a const JSON array
    // past its end is undefined.
    if (!g.is_array() || g.size() != 10) return r.fail(at, "expected [codepoint, advance, x, y, w, h, u0, v0, u1, v1]");
    BakedGlyph b;
    std::int64_t cp = 0;
    if (!r.whole(g[0], at, 0, 0x10FFFF, cp)) return false;
    b.codepoint = std::uint32_t(cp);
    if (!r.number(g[1], at, -kMaxMetric, kMaxMetric, b.advance) || !r.number(g[2], at, -kMaxMetric, kMaxMetric, b.offset.x) ||
        !r.number(g[3], at, -kMaxMetric, kMaxMetric, b.offset.y) || !r.number(g[4], at, 0, kMaxMetric, b.size.x) ||
        !r.number(g[5], at, 0, kMaxMetric, b.size.y) || !r.number(g[6], at, 0, 1, b.uvMin.x) ||
        !r.number(g[7], at, 0, 1, b.uvMin.y) || !r.number(g[8], at, 0, 1, b.uvMax.x) || !r.number(g[9], at, 0, 1, b.uvMax.y))
      return false;
    // Equal corners pass, so a glyph with nothing to draw, such as a space, may have an empty
    // rectangle.
    if (b.uvMin.x > b.uvMax.x || b.uvMin.y > b.uvMax.y) return r.fail(at, "its atlas rectangle is upside down");
    face.glyphs.push_back(b);
  }
  face.kerning.reserve(kerning->size());
  for (std::size_t i = 0; i < kerning->size(); ++i) {
    const json& k = (*kerning)[i];
    const std::string at = where + ".kerning[" + std::to_string(i) + "]";
    if (!k.is_array() || k.size() != 3) return r.fail(at, "expected [first, second, advance]");
    KerningPair p;
    std::int64_t a = 0, b = 0;
    if (!r.whole(k[0], at, 0, 0x10FFFF, a) || !r.whole(k[1], at, 0, 0x10FFFF, b) ||
        !r.number(k[2], at, -kMaxMetric, kMaxMetric, p.advance))
      return false;
    p.first = std::uint32_t(a);
    p.second = std::uint32_t(b);
    face.kerning.push_back(p);
  }
  return true;
}

// The order of the ten glyph numbers and the three kerning numbers is the file format: readFace
// picks them out by position, so change both together.
json faceJson(const BakedFace& face) {
  json glyphs = json::array();
  for (const BakedGlyph& g : face.glyphs)
    glyphs.push_back({g.codepoint, g.advance, g.offset.x, g.offset.y, g.size.x, g.size.y, g.uvMin.x, g.uvMin.y,
                      g.uvMax.x, g.uvMax.y});
  json kerning = json::array();
  for (const KerningPair& k : face.kerning) kerning.push_back({k.first, k.second, k.advance});
  return {{"ascent", face.ascent}, {"glyphs", glyphs}, {"kerning", kerning}};
}

}  // namespace

// Writes the metrics only; the pixels are not included, and parseBakedFont expects them as a
// separate image.
std::string bakedFontMetricsJson(const BakedFont& font) {
  json j = {{"format", "gatecrash font atlas"}, {"version", 1}, {"width", font.width}, {"height", font.height},
            {"bakePixels", font.bakePixels}, {"spread", font.spread},
            {"faces", {faceJson(font.faces[0]), faceJson(font.faces[1])}}};
  return j.dump() + "\n";
}

// Assigns out only as the last step, so a failed parse leaves the caller's font as it was, with
// the reason in error.
bool parseBakedFont(std::string_view metrics, const RgbaImage& image, const std::string& name, BakedFont& out,
                    std::string& error) {
  MetricsReader r(name, error);
  std::string why;
  json j = parseJsonText(metrics, why, 8);
  if (j.is_discarded()) return r.fail("metrics", why);
  if (!j.is_object()) return r.fail("metrics", "not a JSON object");
  // The version is checked before the other members, so a file of another version is refused for
  // that and not for a member it lacks.
  const json* version = r.member(j, "version", "");
  std::int64_t v = 0;
  if (!version || !r.whole(*version, "version", 1, 1, v)) return false;
  BakedFont font;
  std::int64_t w = 0, h = 0;
  const json* width = r.member(j, "width", "");
  const json* height = r.member(j, "height", "");
  const json* bake = r.member(j, "bakePixels", "");
  const json* spread = r.member(j, "spread", "");
  const json* faces = r.member(j, "faces", "");
  if (!width || !height || !bake || !spread || !faces) return false;
  if (!r.whole(*width, "width", 1, kMaxImageSide, w) || !r.whole(*height, "height", 1, kMaxImageSide, h)) return false;
  // Besides matching the metrics, the image must hold four bytes per pixel, which the copy loop
  // below relies on for its indexing.
  if (image.width != int(w) || image.height != int(h) ||
      image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4)
    return r.fail("width", "the atlas image is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                               ", the metrics say " + std::to_string(w) + " x " + std::to_string(h));
  if (!r.number(*bake, "bakePixels", 4, 512, font.bakePixels) || !r.number(*spread, "spread", 0, 64, font.spread))
    return false;
  if (!faces->is_array() || faces->size() != 2) return r.fail("faces", "expected the regular and the bold face");
  for (int f = 0; f < 2; ++f)
    if (!readFace(r, (*faces)[std::size_t(f)], "faces[" + std::to_string(f) + "]", font.faces[f])) return false;
  // One empty face is allowed, because Impl::face falls back to the other.
  if (font.faces[0].glyphs.empty() && font.faces[1].glyphs.empty()) return r.fail("faces", "no glyphs at all");
  // '?' stands in for every character a face lacks; without it such text would draw nothing.
  for (int f = 0; f < 2; ++f) {
    const auto& glyphs = font.faces[f].glyphs;
    if (!glyphs.empty() && std::none_of(glyphs.begin(), glyphs.end(), [](const BakedGlyph& g) { return g.codepoint == '?'; }))
      return r.fail("faces[" + std::to_string(f) + "]", "no '?' glyph, which stands in for every missing character");
  }
  font.width = int(w);
  font.height = int(h);
  font.pixels.resize(std::size_t(w) * std::size_t(h));
  // Keeps the first of each pixel's four channels: a 2 x 2 image of 16 bytes gives bytes 0, 4, 8
  // and 12.
  for (std::size_t i = 0; i < font.pixels.size(); ++i) font.pixels[i] = image.pixels[i * 4];
  out = std::move(font);
  return true;
}

struct FontAtlas::Impl {
  Face faces[2];  // regular, bold
  int width = 0;
  int height = 0;
  float bakePixels = 48.0f;
  float spread = 6.0f;
  std::vector<std::uint8_t> pixels;

  // Tries the wanted face, then regular, then bold. Null means there is nothing to draw with, and
  // callers must check for it.
  const Face* face(bool bold) const {
    if (pixels.empty()) return nullptr;
    const Face& wanted = faces[bold ? 1 : 0];
    return wanted.loaded() ? &wanted : (faces[0].loaded() ? &faces[0] : (faces[1].loaded() ? &faces[1] : nullptr));
  }

  static const BakedGlyph* glyph(const Face& f, std::uint32_t cp) {
    auto it = f.glyphs.find(cp);
    if (it == f.glyphs.end()) it = f.glyphs.find('?');
    return it == f.glyphs.end() ? nullptr : &it->second;
  }

  // The pair is looked up in reading order, and a null previous marks the start of a line. The
  // codepoints come from the glyphs found, so a character replaced by '?' is kerned as '?'.
  static float kern(const Face& f, const BakedGlyph* previous, const BakedGlyph& g) {
    if (!previous) return 0.0f;
    auto it = f.kerning.find(pairKey(previous->codepoint, g.codepoint));
    return it == f.kerning.end() ? 0.0f : it->second;
  }
};

FontAtlas::FontAtlas() : impl_(std::make_unique<Impl>()) {}
FontAtlas::~FontAtlas() = default;

// Needs pos < text.size() and moves it by at least one byte, so loops over a line end. Bytes C3 A9
// give 3, then (3 << 6) | 0x29 = 0xE9. Malformed input yields U+FFFD and skips a single byte, so
// C3 41 reads as U+FFFD followed by 'A'.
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

// Drops the current atlas before reading, so after a failure the object is empty rather than still
// holding the old font. The steps stop at the first failure, whose message is the one logged.
bool FontAtlas::load(const std::string& metricsPath, const std::string& imagePath) {
  impl_ = std::make_unique<Impl>();
  std::string metrics, error;
  RgbaImage image;
  BakedFont font;
  if (!readFileCapped(metricsPath, kMaxTextFileBytes, metrics, error) || !loadImageRgba(imagePath, image, error) ||
      !parseBakedFont(metrics, image, metricsPath, font, error)) {
    log::error("font: " + error + "; text will not be drawn");
    return false;
  }
  adopt(std::move(font));
  return true;
}

void FontAtlas::adopt(BakedFont font) {
  impl_ = std::make_unique<Impl>();
  for (int f = 0; f < 2; ++f) {
    Face& face = impl_->faces[f];
    face.ascent = font.faces[f].ascent;
    // emplace keeps the first entry when a codepoint or a kerning pair occurs twice.
    for (const BakedGlyph& g : font.faces[f].glyphs) face.glyphs.emplace(g.codepoint, g);
    for (const KerningPair& k : font.faces[f].kerning) face.kerning.emplace(pairKey(k.first, k.second), k.advance);
  }
  impl_->width = font.width;
  impl_->height = font.height;
  impl_->bakePixels = font.bakePixels;
  impl_->spread = font.spread;
  impl_->pixels = std::move(font.pixels);
}

bool FontAtlas::ready() const { return !impl_->pixels.empty(); }
int FontAtlas::width() const { return impl_->width; }
int FontAtlas::height() const { return impl_->height; }
// The reference points into impl_, which load and adopt replace, so it must not be kept across
// either call.
const std::vector<std::uint8_t>& FontAtlas::pixels() const { return impl_->pixels; }
float FontAtlas::spreadTexels() const { return impl_->spread; }

// Uses the regular face whenever it is loaded, so bold text shares its baseline. Without an atlas
// it still returns a usable height, 76 for a size of 100.
float FontAtlas::ascent(float pixels) const {
  const Face* f = impl_->face(false);
  return f ? f->ascent * pixels / impl_->bakePixels : pixels * 0.76f;
}

// Sums advances and kerning, not drawn edges. With bakePixels 48, advances 20 and 22 and a kerning
// of -2 make 40, which is 20 at size 24.
float FontAtlas::lineWidth(std::string_view line, float pixels, bool bold) const {
  const Face* f = impl_->face(bold);
  if (!f) return 0.0f;
  float pen = 0.0f;
  const BakedGlyph* previous = nullptr;
  for (std::size_t pos = 0; pos < line.size();) {
    const BakedGlyph* g = Impl::glyph(*f, decodeUtf8(line, pos));
    if (!g) continue;
    pen += Impl::kern(*f, previous, *g) + g->advance;
    previous = g;
  }
  return pen * pixels / impl_->bakePixels;
}

// Adds to out without clearing it. The pen must move exactly as in lineWidth, or text placed by
// its measured width would be off.
void FontAtlas::appendLine(std::string_view line, float pixels, bool bold, glm::vec2 baselineStart,
                           std::vector<GlyphQuad>& out) const {
  const Face* f = impl_->face(bold);
  if (!f) return;
  const float k = pixels / impl_->bakePixels;
  float pen = 0.0f;
  const BakedGlyph* previous = nullptr;
  for (std::size_t pos = 0; pos < line.size();) {
    const BakedGlyph* g = Impl::glyph(*f, decodeUtf8(line, pos));
    if (!g) continue;
    // Kerning comes before the quad because it shifts this glyph; the advance comes after because
    // it only affects the next one.
    pen += Impl::kern(*f, previous, *g);
    // A glyph without area gets no quad but still moves the pen and takes part in kerning.
    if (g->size.x > 0.0f && g->size.y > 0.0f) {
      GlyphQuad q;
      // With k 0.5, pen 20, offset (2, -30) and start (100, 200), min is (111, 185); a size of
      // (20, 30) then puts max at (121, 200).
      q.min = baselineStart + (glm::vec2(pen, 0.0f) + g->offset) * k;
      q.max = q.min + g->size * k;
      q.uvMin = g->uvMin;
      q.uvMax = g->uvMax;
      out.push_back(q);
    }
    pen += g->advance;
    previous = g;
  }
}

}  // namespace engine

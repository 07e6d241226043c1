#pragma once
// Image files in and out. The image codec lives in image_io.cpp alone, with
// file-local linkage, so it cannot clash with another library that bundles it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// 8-bit RGBA pixels, rows top to bottom (or bottom to top when asked for).
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// The largest image content may use, in each direction.
constexpr int kMaxImageSide = 4096;

// Decodes PNG bytes into RGBA, rows bottom first when `bottomRowFirst` (as GL
// textures want them). Only PNG is decoded, and only up to kMaxImageSide on a
// side: the size is read from the header before anything is allocated.
// Returns false with a reason naming `name` in `error`; `out` is left untouched.
bool decodePngRgba(std::string_view bytes, const std::string& name, RgbaImage& out, std::string& error,
                   bool bottomRowFirst = false);

// Reads a PNG file (at most kMaxImageFileBytes) with decodePngRgba.
bool loadImageRgba(const std::string& path, RgbaImage& out, std::string& error, bool bottomRowFirst = false);

// Writes RGBA pixels (width * height * 4 bytes, rows top to bottom) as a PNG, whole or not at all
// (writeFileAtomically). Returns false with `error` when the sizes do not match or the file
// cannot be written.
bool writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  std::string& error);
bool writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace engine

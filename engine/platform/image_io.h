#pragma once
// Image files in and out. The image codec lives in image_io.cpp alone, with
// file-local linkage, so it cannot clash with another library that bundles it.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// 8-bit RGBA pixels, rows top to bottom.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// Decodes a PNG/JPG/TGA/BMP file into RGBA. Returns false with a reason in
// `error` when the file is missing or unreadable; `out` is left untouched.
bool loadImageRgba(const std::string& path, RgbaImage& out, std::string& error);

// Writes RGBA pixels (width * height * 4 bytes, rows top to bottom) as a PNG.
// Returns false when the sizes do not match or the file cannot be written.
bool writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace engine

#include "engine/platform/image_io.h"

#include <cstring>
#include <limits>

#include "engine/core/file_write.h"
#include "engine/core/untrusted.h"

// Content ships PNG only; every other decoder stays out of the build.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#define STBI_MAX_DIMENSIONS engine::kMaxImageSide
#include <stb_image.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

bool decodePngRgba(std::string_view bytes, const std::string& name, RgbaImage& out, std::string& error,
                   bool bottomRowFirst) {
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int size = int(bytes.size());
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 8 || std::memcmp(data, kSignature, 8) != 0) {
    error = name + ": not a PNG image";
    return false;
  }
  // The decoder grows a buffer for each image data chunk to the length the chunk claims before
  // it reads the chunk (a 100-byte file may ask for gigabytes), and copies an empty chunk before
  // any other into no buffer at all. Every chunk must fit the file; no exporter writes an empty
  // data chunk. Bytes after the end chunk are never read.
  for (std::size_t at = 8; at + 8 <= bytes.size();) {
    const std::uint32_t length = std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 |
                                 std::uint32_t(data[at + 2]) << 8 | std::uint32_t(data[at + 3]);
    const bool imageData = std::memcmp(data + at + 4, "IDAT", 4) == 0;
    if (length == 0 && imageData) {
      error = name + ": an empty image data chunk";
      return false;
    }
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;  // what follows is not read
    if (std::size_t(length) > bytes.size() - at - 8) {
      error = name + ": a chunk of " + std::to_string(length) + " bytes runs past the end of the file";
      return false;
    }
    at += 12 + std::size_t(length);
  }
  if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) {
    error = name + ": too big";
    return false;
  }
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(data, size, &w, &h, &channels)) {
    const char* reason = stbi_failure_reason();
    error = name + ": " + (reason ? reason : "unreadable image");
    return false;
  }
  if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    error = name + ": " + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
            std::to_string(kMaxImageSide) + " on a side";
    return false;
  }
  stbi_set_flip_vertically_on_load_thread(bottomRowFirst ? 1 : 0);
  stbi_uc* pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 4);
  if (!pixels) {
    const char* reason = stbi_failure_reason();
    error = name + ": " + (reason ? reason : "unreadable image");
    return false;
  }
  out.width = w;
  out.height = h;
  out.pixels.assign(pixels, pixels + std::size_t(w) * std::size_t(h) * 4);
  stbi_image_free(pixels);
  return true;
}

bool loadImageRgba(const std::string& path, RgbaImage& out, std::string& error, bool bottomRowFirst) {
  std::string bytes;
  if (!readFileCapped(path, kMaxImageFileBytes, bytes, error)) return false;
  return decodePngRgba(bytes, path, out, error, bottomRowFirst);
}

bool writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                  std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4) {
    error = path + ": could not be written (the pixels do not match " + std::to_string(width) + "x" +
            std::to_string(height) + ")";
    return false;
  }
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), std::size_t(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
    error = path + ": could not be written (the picture could not be encoded)";
    return false;
  }
  return writeFileAtomically(path, png, error);
}

bool writePngRgba(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::string error;
  return writePngRgba(path, width, height, rgba, error);
}

}  // namespace engine

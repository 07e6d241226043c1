// PNG images for textures and sprites.
#include "engine/platform/image_io.h"
#include "fuzz_support.h"

// The input's length picks the last argument: 10 bytes pass true, 11 pass false.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::RgbaImage image;
    std::string error;
    engine::decodePngRgba(fuzz_support::asText(data, size), "fuzz.png", image, error, size % 2 == 0);
    return 0;
}

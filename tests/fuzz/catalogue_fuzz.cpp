// The level catalogue parser.
#include "game/levels/LevelData.h"
#include "fuzz_support.h"

// The result and error text are ignored: rejecting bad input is fine, only crashing fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LevelData out;
    std::string error;
    LevelData::Parse(std::string(fuzz_support::asText(data, size)), out, error);
    return 0;
}

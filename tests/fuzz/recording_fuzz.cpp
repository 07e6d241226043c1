// Recorded runs read back for a replay.
#include "apps/gatecrash/replay.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Recording r;
    std::string error;
    parseRecording(std::string(fuzz_support::asText(data, size)), "fuzz.rec", r, error);
    return 0;
}

// The persistent store opening a store.json it did not write, then saving over it.
#include "engine/storage/store.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::quietOnce();
    fuzz_support::clearScratch();
    fuzz_support::writeScratch("store.json", fuzz_support::asText(data, size));
    engine::Store store(fuzz_support::scratchDir());
    int32_t level = store.getInt("ShowLevel", 1);
    store.setInt("ShowLevel", level == INT32_MAX ? level : level + 1);
    return 0;
}

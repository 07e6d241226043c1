// A road-map record: read and checked as build-block reads it, and every record the checks accept
// built into a block (the limits are what keep that work bounded), then destroyed.
#include "apps/author/build_block.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::quietOnce();
    static AuthorHost author;
    static const bool director = (author.addDirector(), true);
    (void)director;
    RoadMapRecord record;
    std::string error;
    if (!parseRoadMapRecord(std::string(fuzz_support::asText(data, size)), "fuzz.json", record, error)) return 0;
    if (engine::SceneObject* block = buildBlock(author, record, BlockBuildOptions{}, error))
        author.host().destroyImmediate(block);
    return 0;
}

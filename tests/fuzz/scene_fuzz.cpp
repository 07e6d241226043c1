// A scene file built on the game's own content and played for a few frames, with the systems
// (physics, media) and the pointer held down as a player would.
#include "apps/gatecrash/game_app.h"
#include "engine/core/untrusted.h"
#include "engine/media/input.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::quietOnce();
    registerAllComponents();
    std::string error;
    engine::Json json = engine::parseJsonText(fuzz_support::asText(data, size), error);
    if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) return 0;
    fuzz_support::clearScratch();
    engine::Host host(engine::HostOptions{GATECRASH_CONTENT_DIR, fuzz_support::scratchDir()});
    installSystems(host);
    host.buildObjects(json["objects"], "fuzz.json");
    engine::pointerDown(360.f, 900.f);
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3) engine::pointerMove(500.f, 900.f);
        host.runFrame(1.f / 60.f);
    }
    engine::pointerUp(500.f, 900.f);
    host.runFrame(1.f / 60.f);
    return 0;
}

// An object template file: parsed, built into a prototype with every component type the game
// registers, cloned into the scene and destroyed.
#include "apps/gatecrash/game_app.h"
#include "engine/core/untrusted.h"
#include "engine/host/template_io.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::quietOnce();
    registerAllComponents();
    static engine::Host host(engine::HostOptions{GATECRASH_CONTENT_DIR, fuzz_support::scratchDir() + "/data"});
    std::string error;
    engine::Json json = engine::parseJsonText(fuzz_support::asText(data, size), error);
    if (json.is_discarded()) return 0;
    engine::TemplateLoader loader(host, "fuzz.json");
    if (engine::SceneObject* proto = loader.buildTemplate(json)) {
        engine::SceneObject* copy = host.clone(*proto);
        host.destroyImmediate(copy);
        host.destroyImmediate(proto);
    }
    return 0;
}

// Gatecrash: a car drives forward on its own; drag to steer it through gates and zombie crowds.
#include <cstdio>
#include <cstdlib>

#include "apps/gatecrash/game_app.h"
#include "apps/gatecrash/windowed.h"
#include "engine/host/resources.h"
#include "engine/log/log.h"
#include "engine/platform/stop_signal.h"

// Returns 2 for a bad option and 1 when init() fails; otherwise the result comes from the loop
// that ran.
int main(int argc, char** argv) {
    engine::installStopSignals();
    AppOptions options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "gatecrash: %s\n%s", error.c_str(), usageText());
        return 2;
    }
    if (options.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("gatecrash %s (%s)\ncontent: %s\n", GATECRASH_VERSION, GATECRASH_COMMIT,
                    (options.contentDir.empty() ? engine::defaultContentDir() : options.contentDir).c_str());
        return 0;
    }
    engine::log::setStandardErrorLevel(options.verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
    bool wantWindow = !options.headless;
    const bool screenshots = !options.screenshotFile.empty() || !options.screenshotDir.empty();
    // Screenshots are left out of this fallback and still go to runWindowed() without a display.
    // The changes must be made before GameApp is built from the options. The 60 seconds apply only
    // if no limit was given, because a run without one goes on until it is stopped.
    if (wantWindow && !displayAvailable() && !screenshots) {
        std::fprintf(stderr, "gatecrash: no display; running headless with the autoplay bot\n");
        wantWindow = false;
        options.headless = true;
        options.autoplay = true;
        if (!options.seconds) options.seconds = 60;
    }
    GameApp app(options);
    if (!app.init(error)) {
        std::fprintf(stderr, "gatecrash: %s\n", error.c_str());
        return 1;
    }
    // A screenshot option leads here even with --headless, since runHeadless() writes no pictures.
    if (wantWindow || screenshots) return runWindowed(app);
    return app.runHeadless();
}

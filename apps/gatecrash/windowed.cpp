#include "apps/gatecrash/windowed.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "engine/platform/audio_output.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_view.h"
#include "engine/platform/stop_signal.h"
#include "engine/platform/window.h"

bool displayAvailable() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* s = std::getenv(v); s && *s) return true;
    return false;
}

namespace {
std::vector<engine::Voice> voicesOf(engine::Host& host) {
    std::vector<engine::Voice> out;
    if (auto* audio = host.system<engine::AudioSystem>())
        for (auto& v : audio->playingVoices()) out.push_back({v.id, v.sound, v.startTime, v.volume, v.loop});
    return out;
}
}  // namespace

int runWindowed(GameApp& app) {
    const AppOptions& o = app.options();
    bool screenshot = !o.screenshotFile.empty();
    if (screenshot && !std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    engine::Window window;
    if (!window.open()) {
        if (screenshot) {
            std::fprintf(stderr, "gatecrash: no window for the screenshot\n");
            return 1;
        }
        std::fprintf(stderr, "gatecrash: no window could open; running headless\n");
        return app.runHeadless();
    }
    int status = 0;
    {
        engine::Renderer renderer(engine::RendererConfig{app.host().resources().contentDir()});
        if (!renderer.init()) {
            window.close();
            if (screenshot) return 1;
            std::fprintf(stderr, "gatecrash: the renderer could not start; running headless\n");
            return app.runHeadless();
        }
        engine::SceneView& view = app.host().addSystem<engine::SceneView>(app.host());
        engine::AudioOutput audio;
        if (!screenshot && !o.headless) audio.open();

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        bool running = true;
        bool saved = false;
        engine::FrameDescription f;  // kept from frame to frame: its lists keep their storage
        auto frame = [&](const engine::InputFrame& in) {
            auto now = Clock::now();
            float real = std::chrono::duration<float>(now - last).count();
            last = now;
            if (real > 0.25f) real = 0.25f;  // after a stall, do not fast-forward the game
            // Screenshots and replays step fixed frame times so the picture is repeatable.
            float dt = screenshot ? app.headlessFrameTime() : (in.paused ? 0.f : real);
            audio.setPaused(in.paused);
            audio.setMuted(in.muted);
            if (in.fullscreenToggled) window.setFullscreen(!window.isFullscreen());
            engine::PointerState p = in.pointer;
            p.screenWidth = window.pixelWidth();
            p.screenHeight = window.pixelHeight();
            if (in.quit || engine::stopRequested()) running = false;
            if (!in.paused || screenshot) running = app.runOneFrame(dt, &p) && running;
            bool shootNow = screenshot && app.host().time().time() + 1e-9 >= o.screenshotAt;
            view.setInterpolate(!screenshot);
            view.build(window.pixelWidth(), window.pixelHeight(), f);
            renderer.renderFrame(f);
            audio.submit(voicesOf(app.host()));
            if (shootNow) {
                saved = renderer.savePng(o.screenshotFile);
                if (!saved) engine::log::error("screenshot: could not write " + o.screenshotFile);
                running = false;
            }
        };
        int fps = 70;
        while (running && window.pumpOneFrame(frame)) {
            window.present();
            if (!window.vsyncActive() && !screenshot) {
                int target = app.host().time().targetFrameRate() > 0 ? app.host().time().targetFrameRate() : fps;
                float spent = std::chrono::duration<float>(Clock::now() - last).count();
                float wait = 1.f / float(target) - spent;
                if (wait > 0.001f) SDL_Delay(Uint32(wait * 1000.f));
            }
        }
        if (screenshot && !saved) status = 1;
        audio.close();
        if (!app.finish()) status = 1;
    }
    window.close();
    return status;
}

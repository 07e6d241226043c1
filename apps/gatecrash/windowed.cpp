#include "apps/gatecrash/windowed.h"

#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "apps/gatecrash/game_app.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/media/input.h"
#include "engine/platform/audio_output.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_view.h"
#include "engine/platform/stop_signal.h"
#include "engine/platform/window.h"

int fittingWindowHeight(int usableHeight) {
    // Room for the title bar and the panel; never taller than the 1280 the UI is drawn for.
    if (usableHeight <= 0) return 960;
    return std::clamp(usableHeight * 9 / 10 / 16 * 16, 480, 1280);
}

bool displayAvailable() {
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* s = std::getenv(v); s && *s) return true;
    return false;
}

namespace {
std::vector<engine::Voice> voicesOf(engine::Host& host) {
    std::vector<engine::Voice> out;
    if (auto* audio = host.system<engine::AudioSystem>())
        for (auto& v : audio->playingVoices()) out.push_back({v.id, v.sound, v.startTime, v.volume, v.loop, v.pitch});
    return out;
}
// The window the options ask for, or a portrait window of the phone's shape that fits the
// display's usable height (a 1080-pixel-high screen gets about 522 x 928).
engine::WindowConfig windowConfig(const AppOptions& o) {
    engine::WindowConfig c;
    if (o.windowWidth > 0 && o.windowHeight > 0) {
        c.width = o.windowWidth;
        c.height = o.windowHeight;
        return c;
    }
    SDL_Rect usable{};
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {};
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    c.height = fittingWindowHeight(usable.h);
    c.width = c.height * 9 / 16;
    return c;
}

// Rumble on the first game controller that has it; phones without one get nothing here.
class ControllerRumble {
public:
    ControllerRumble() {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
        started_ = true;
        for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i)
            if (SDL_IsGameController(i)) pad_ = SDL_GameControllerOpen(i);
        if (!pad_) return;
        engine::haptics::setOutput([this](float strength, int ms) {
            const auto level = Uint16(strength * 65535.f);
            SDL_GameControllerRumble(pad_, level, level, Uint32(ms));
        });
    }
    ~ControllerRumble() {
        if (pad_) {
            engine::haptics::setOutput({});
            SDL_GameControllerClose(pad_);
        }
        if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

private:
    SDL_GameController* pad_ = nullptr;
    bool started_ = false;
};
}  // namespace

int runWindowed(GameApp& app) {
    const AppOptions& o = app.options();
    const bool sequence = !o.screenshotDir.empty();
    const bool screenshot = !o.screenshotFile.empty() || sequence;
    if (screenshot && !std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (sequence) {
        std::error_code ec;
        std::filesystem::create_directories(o.screenshotDir, ec);
        if (ec) {
            std::fprintf(stderr, "gatecrash: cannot make %s: %s\n", o.screenshotDir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    engine::Window window;
    if (!window.open(windowConfig(o))) {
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
        ControllerRumble rumble;

        using Clock = std::chrono::steady_clock;
        auto last = Clock::now();
        bool running = true;
        bool saved = false;
        bool failed = false;
        int shots = 0;
        double nextShot = sequence ? o.screenshotEvery : o.screenshotAt;
        // Run time of the frames so far: game time, except that it goes on while the game is
        // paused (a picture of the pause menu).
        double elapsed = 0.0;
        bool wasAway = false;
        engine::FrameDescription f;  // kept from frame to frame: its lists keep their storage
        auto frame = [&](const engine::InputFrame& in) {
            auto now = Clock::now();
            float real = std::chrono::duration<float>(now - last).count();
            last = now;
            if (real > 0.25f) real = 0.25f;  // after a stall, do not fast-forward the game
            // Screenshots and replays step fixed frame times so the picture is repeatable.
            float dt = screenshot ? app.headlessFrameTime() : real;
            // F11 and Alt+Enter: the window has switched already (one place handles the key).
            // Escape, the back button, focus loss and M go to the game, whose pause menu and
            // settings decide; the game keeps running frames (paused, time stands still).
            // Pictures are made unattended: a window without focus must not pause them.
            if (!screenshot) engine::forwardSystemKeys(in, wasAway);
            engine::PointerState p = in.pointer;
            p.screenWidth = window.pixelWidth();
            p.screenHeight = window.pixelHeight();
            if (in.quit || engine::stopRequested()) running = false;
            running = app.runOneFrame(dt, &p) && running;
            elapsed += double(dt);
            // The game's pause menu and an outside SDK's overlay both pause the audio system.
            if (auto* sound = app.host().system<engine::AudioSystem>()) {
                audio.setPaused(sound->paused() || in.away);
                audio.setMuted(sound->muted());
            }
            const bool shootNow = screenshot && elapsed + 1e-6 >= nextShot;
            view.setInterpolate(!screenshot);
            // Screenshots render only the frames they save.
            if (!screenshot || shootNow) {
                view.build(window.pixelWidth(), window.pixelHeight(), f);
                renderer.renderFrame(f);
            }
            audio.submit(voicesOf(app.host()));
            if (shootNow && !sequence) {
                saved = renderer.savePng(o.screenshotFile);
                if (!saved) engine::log::error("screenshot: could not write " + o.screenshotFile);
                running = false;
            } else if (shootNow) {
                char name[32];
                std::snprintf(name, sizeof name, "frame-%04d.png", ++shots);
                const std::string path = (std::filesystem::path(o.screenshotDir) / name).string();
                if (!renderer.savePng(path)) {
                    engine::log::error("screenshot: could not write " + path);
                    failed = true;
                    running = false;
                }
                saved = true;
                while (nextShot <= elapsed + 1e-6) nextShot += o.screenshotEvery;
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
        if ((screenshot && !saved) || failed) status = 1;
        audio.close();
        if (!app.finish()) status = 1;
    }
    window.close();
    return status;
}

// Gatecrash in a browser: the page's animation-frame callback drives GameApp::runOneFrame, as the
// native loop does (apps/gatecrash/windowed.cpp), with the canvas as the window. The page
// (index.html) downloads the content, passes its query, reports the first frame, unlocks audio on the first touch, turns
// the back gesture of an installed app into the back key and shows refused parameters.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "apps/gatecrash/game_app.h"
#include "apps/web/page_parameters.h"
#include "engine/host/resources.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "engine/media/haptics.h"
#include "engine/media/input.h"
#include "engine/platform/audio_output.h"
#include "engine/platform/renderer.h"
#include "engine/platform/scene_view.h"
#include "engine/platform/window.h"
#include "game/foundation/Overlord.h"
#include "game/levels/GamePlayManager.h"

// clang-format off
EM_JS(char*, pageQuery, (), {
    var q = location.search || "";
    var size = lengthBytesUTF8(q) + 1;
    var out = _malloc(size);
    stringToUTF8(q, out, size);
    return out;
});
EM_JS(void, pageShowProblem, (const char* text), { gatecrashPage.showProblem(UTF8ToString(text)); });
EM_JS(void, pageFail, (const char* text), { gatecrashPage.fail(UTF8ToString(text)); });
EM_JS(int, pageAudioUnlocked, (), { return gatecrashPage.audioUnlocked ? 1 : 0; });
EM_JS(void, pageFirstFrame, (), { gatecrashPage.firstFrame(); });
EM_JS(void, pageTouchAllowed, (), { gatecrashPage.touchAllowed(); });
// True once after the page was hidden: a hidden tab stops the animation frames, so the window's
// hidden and shown events may reach the same frame and the absence would go unseen.
EM_JS(int, pageTakeWentAway, (), {
    var away = gatecrashPage.wentAway;
    gatecrashPage.wentAway = false;
    return away ? 1 : 0;
});
// True while a file the game asks for is still downloading (the page fetches it first then).
EM_JS(int, pageArriving, (const char* path), { return gatecrashPage.arriving(UTF8ToString(path)) ? 1 : 0; });
EM_JS(int, pageCanVibrate, (), { return typeof navigator.vibrate === "function" ? 1 : 0; });
// Browsers refuse a vibration before the first tap; the refusal is theirs to log.
EM_JS(void, pageVibrate, (int ms), { try { navigator.vibrate(ms); } catch (e) {} });
// clang-format on

namespace {
const char* const kCanvas = "#canvas";

struct WebGame {
    std::unique_ptr<GameApp> app;
    engine::Window window;
    std::unique_ptr<engine::Renderer> renderer;
    engine::SceneView* view = nullptr;
    engine::AudioOutput audio;
    double lastMs = 0;
    bool contextLost = false;
    bool contextRestored = false;
    bool drewFirstFrame = false;
    bool toldTouchAllowed = false;
    bool wasAway = false;
    bool over = false;
    engine::FrameDescription frame;  // kept from frame to frame: its lists keep their storage
};
WebGame* game = nullptr;

std::vector<engine::Voice> voicesOf(engine::Host& host) {
    std::vector<engine::Voice> out;
    if (auto* audio = host.system<engine::AudioSystem>())
        for (auto& v : audio->playingVoices()) out.push_back({v.id, v.sound, v.startTime, v.volume, v.loop, v.pitch});
    return out;
}

// The browser may take the GL context away (a phone short of memory, a driver reset). The game
// holds still while nothing can be drawn; on restore the renderer builds its GL objects anew.
EM_BOOL onContextLost(int, const void*, void*) {
    engine::log::warn("web: the WebGL context was lost; the game waits for it");
    game->contextLost = true;
    return EM_TRUE;  // preventDefault: asks the browser to restore it
}
EM_BOOL onContextRestored(int, const void*, void*) {
    game->contextRestored = true;
    return EM_TRUE;
}

void rebuildRenderer(WebGame& g) {
    g.contextRestored = false;
    g.renderer->contextLost();
    if (g.renderer->init()) {
        g.contextLost = false;
        engine::log::info("web: the WebGL context is back; the renderer rebuilt its objects");
    } else {
        engine::log::error("web: the renderer could not start again on the restored context");
    }
}

void frame() {
    WebGame& g = *game;
    double now = emscripten_get_now();
    float real = float((now - g.lastMs) / 1000.0);
    g.lastMs = now;
    if (real > 0.25f) real = 0.25f;  // back from a hidden tab: do not fast-forward the game
    if (real < 0.f) real = 0.f;
    if (g.contextRestored) rebuildRenderer(g);
    if (!g.audio.isOpen() && pageAudioUnlocked()) g.audio.open();

    bool running = g.window.pumpOneFrame([&](const engine::InputFrame& in) {
        // Escape or the back key, a hidden tab or page and M go to the game, whose pause menu and
        // settings decide; frames go on while it is paused (time stands still, the menu takes taps).
        engine::forwardSystemKeys(in, g.wasAway);
        if (pageTakeWentAway()) engine::systemKeys().focusLost = true;
        engine::PointerState p = in.pointer;
        p.screenWidth = g.window.pixelWidth();
        p.screenHeight = g.window.pixelHeight();
        // Without a context the game holds: nothing it did could be seen.
        if (!g.contextLost && !g.over && !g.app->runOneFrame(real, &p)) {
            g.over = true;  // the scene stays on screen
            engine::log::info("web: the run is over");
        }
        // The pause menu and an ad over the game both pause the audio system.
        if (auto* sound = g.app->host().system<engine::AudioSystem>()) {
            g.audio.setPaused(sound->paused() || in.away || g.contextLost);
            g.audio.setMuted(sound->muted());
        }
        g.audio.submit(voicesOf(g.app->host()));
        if (g.contextLost) return;
        g.view->build(g.window.pixelWidth(), g.window.pixelHeight(), g.frame);
        g.renderer->renderFrame(g.frame);
        if (!g.drewFirstFrame) {
            g.drewFirstFrame = true;
            pageFirstFrame();
        }
        if (!g.toldTouchAllowed)
            if (GamePlayManager* play = GamePlayManager::_Instance.get(); play && play->AllowContact()) {
                g.toldTouchAllowed = true;
                pageTouchAllowed();
            }
    });
    (void)running;  // a page is closed by the browser, never by the game
}

void fail(const std::string& text) {
    engine::log::error("web: " + text);
    pageFail(text.c_str());
}
}  // namespace

int main() {
    EM_ASM({ gatecrashPage.marks.main = Math.round(performance.now()); });
    setenv("GATECRASH_CONTENT", "/content", 1);
    char* query = pageQuery();
    PageParameters page = parsePageParameters(query);
    std::free(query);
    for (const std::string& problem : page.problems) {
        engine::log::error("web: page parameter refused: " + problem);
        pageShowProblem(problem.c_str());
    }
    page.options.contentDir = "/content";
    // Road blocks and music come while the game runs (index.html); the rest came before main().
    engine::setArrivingContent([](const std::string& path) { return pageArriving(path.c_str()) != 0; });

    game = new WebGame;  // lives as long as the page
    game->app = std::make_unique<GameApp>(page.options);
    std::string error;
    if (!game->app->init(error)) return fail(error), 1;
    if (page.level) Overlord::WriteShowLevel(game->app->host().store(), *page.level);

    engine::WindowConfig config;
    config.vsync = false;  // the browser paces frames
    if (!game->window.open(config)) return fail("WebGL 2 is not available in this browser"), 1;
    EM_ASM({ gatecrashPage.marks.window = Math.round(performance.now()); });
    game->renderer = std::make_unique<engine::Renderer>(engine::RendererConfig{"/content"});
    if (!game->renderer->init()) return fail("the renderer could not start on WebGL 2"), 1;
    game->view = &game->app->host().addSystem<engine::SceneView>(game->app->host());
    // The game sends a pulse only while vibration is on in its settings. The browser takes a
    // duration alone: a pulse's strength has no say here.
    if (pageCanVibrate()) engine::haptics::setOutput([](float, int ms) { pageVibrate(ms); });
    emscripten_set_webglcontextlost_callback(kCanvas, nullptr, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, EM_FALSE, onContextRestored);

    EM_ASM({ gatecrashPage.marks.renderer = Math.round(performance.now()); });
    game->lastMs = emscripten_get_now();
    emscripten_set_main_loop(frame, 0, EM_FALSE);  // 0: the browser's animation frames
    return 0;
}

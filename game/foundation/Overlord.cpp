#include "game/foundation/Overlord.h"

#include "engine/host/host.h"
#include "engine/log/log.h"
#include "engine/media/audio.h"
#include "game/foundation/GameSettings.h"
#include "game/levels/GamePlayManager.h"
#include "game/sound/SoundManager.h"

using Korvath::Vehicle::Utils::SceneType;

engine::Ref<Overlord> Overlord::_Instance;

namespace {
const char* const kShowLevelKey = "ShowLevel";
const char* const kGamePlayScene = "2.GamePlayScene";
}  // namespace

void Overlord::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_SceneType);
    SERIALIZED(_SoundManager);
    OPERATION(LoadGamePlayScene);
    OPERATION(DoAllowContact);
}

void Overlord::onCreate() {
    if (_Instance) {
        // The duplicate's whole object goes, and the return keeps it from replacing _Instance or
        // being kept across scenes.
        host().destroyImmediate(&object());
        return;
    }
    _Instance = engine::Ref<Overlord>(this);
    host().keepAcrossScenes(&object());
}

void Overlord::start() {
    _SceneType = SceneType::LoadingScene;
    GameSettings::LoadAndApply(host());  // the player's sound switches from the last run
    PrepareGamePlayScene();
}

void Overlord::PrepareGamePlayScene() {
    engine::Host& h = host();
    h.prepareScene(kGamePlayScene);
    std::vector<std::string> road;  // filled once the scene is built
    bool roadAskedFor = false;
    h.resources().prepare([&h, self = engine::Ref<Overlord>(this), road, roadAskedFor]() mutable {
        using engine::PrepareStep;
        const Overlord* overlord = self.get();
        if (!overlord) return PrepareStep::Done;
        engine::Resources& resources = h.resources();
        if (!roadAskedFor) {
            if (h.preparingScene(kGamePlayScene)) return PrepareStep::Waiting;
            roadAskedFor = true;
            if (const std::vector<engine::SceneObject*>* roots = h.preparedScene(kGamePlayScene))
                for (engine::SceneObject* root : *roots)
                    if (const auto* gm = root->getComponentInChildren<GamePlayManager>(true)) {
                        for (const engine::TemplateRef& t : gm->StartTemplates(overlord->GetShowLevel()))
                            if (!t.path().empty()) road.push_back(t.path());
                        break;
                    }
            for (const std::string& t : road) resources.prepareTemplate(t);  // done before this step's next
            return PrepareStep::More;
        }
        // The music after the road: the browser brings it behind the rest, and asking for a file
        // puts it first.
        for (const std::string& t : road)
            if (resources.preparingTemplate(t)) return PrepareStep::Waiting;
        // Every track it rotates through: each is decoded when it first plays, a long frame.
        if (const SoundManager* sound = overlord->_SoundManager.get())
            for (const SoundManager::Clip& track : sound->_ListLoopSound)
                if (!track.path().empty()) resources.prepareAsset<engine::AudioClip>(track.path());
        return PrepareStep::Done;
    });
}

void Overlord::LoadGamePlayScene() {
    if (_SceneType == SceneType::GamePlayScene) return;
    // Set before the routine starts, so a second request during the load stops at the check above.
    _SceneType = SceneType::GamePlayScene;
    startRoutine(GoToGamePlayScene());
}

engine::Routine Overlord::GoToGamePlayScene() {
    // `load` lives in the coroutine frame, so its state can be polled once per frame until done.
    auto load = host().loadSceneAsync(kGamePlayScene);
    while (!load->done) co_await engine::NextFrame{};
    // The host has logged why; there is no other scene to go to, so the player stays here.
    if (load->failed) engine::log::error("Overlord: the play scene \"" + std::string(kGamePlayScene) + "\" did not load");
}

void Overlord::DoAllowContact() {
    // Without a gameplay director the request is dropped, not remembered for one created later.
    if (GamePlayManager* gm = GamePlayManager::_Instance.get()) gm->_AllowContact = true;
}

int Overlord::GetShowLevel() const { return ReadShowLevel(host().store()); }

void Overlord::SaveShowLevel(int showLevel) { WriteShowLevel(host().store(), showLevel); }

int Overlord::ReadShowLevel(engine::Store& store) { return store.getInt(kShowLevelKey, 1); }

void Overlord::WriteShowLevel(engine::Store& store, int showLevel) { store.setInt(kShowLevelKey, showLevel); }

#pragma once
// The application director: lives from start-up to the end, survives every scene change, holds
// the sound manager, moves the game into the play scene once and keeps the saved level counter.
#include "engine/core/fields.h"
#include "engine/time/routine.h"
#include "game/foundation/utils.h"

namespace engine {
class Store;
}

class SoundManager;

class Overlord : public engine::Component {
    ENGINE_COMPONENT(Overlord, engine::Component)
public:
    // The director; a second one destroys its own scene object when created.
    static engine::Ref<Overlord> _Instance;

    // The scene the director moved to last; LoadingScene until the play scene is asked for.
    Korvath::Vehicle::Utils::SceneType _SceneType = Korvath::Vehicle::Utils::SceneType::LoadingScene;
    // The one sound manager, in the director's own hierarchy. Reach it as
    // Overlord::_Instance->_SoundManager and check both for null.
    engine::Ref<SoundManager> _SoundManager;

    static void describe(engine::TypeBuilder<Self>& t);

    // Loads "2.GamePlayScene" (asynchronously, replacing the current scene) the first time it is
    // called; every later call, also during that load, does nothing.
    void LoadGamePlayScene();
    // Lets the steering accept the first touch: the gameplay director's _AllowContact <- true.
    void DoAllowContact();
    // The saved level counter "ShowLevel"; 1 when nothing is stored.
    int GetShowLevel() const;
    // Stores the counter under "ShowLevel".
    void SaveShowLevel(int showLevel);
    // The same counter in a given store, for a play scene started without a director.
    static int ReadShowLevel(engine::Store& store);
    static void WriteShowLevel(engine::Store& store, int showLevel);

protected:
    void onCreate() override;
    void start() override;

private:
    engine::Routine GoToGamePlayScene();
    // Loads the play scene ahead with what its start clones and plays (the first level's road,
    // the first car, the music), a little each frame while the splash and the loading screen
    // show, so that the frame that switches to it only starts what is built.
    void PrepareGamePlayScene();
};

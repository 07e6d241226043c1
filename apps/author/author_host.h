#pragma once
// The headless host the level designer's tool works in: every component registered, edit mode
// on by default (as in a level editor, only design-time components start and update; routines
// and scheduled calls run), a throwaway data folder so no saved progress is touched, and the
// gameplay director that gates and the road-map builder look up. Templates load from files on
// disk and save back atomically.
#include <functional>
#include <memory>
#include <string>

#include "engine/host/host.h"

class GamePlayManager;

// Removes the store folders of author runs that died without cleaning up (crashed or killed):
// those in `folder` (default: the temporary folder) of this user whose process is gone, and those
// of the older naming (no process id) untouched for a day. The first AuthorHost of a run does this.
void removeStaleDataDirs(const std::string& folder = {});

// Runs `child(i)` for every i in [0, count) in a forked process of its own, at most `jobs` at once;
// the exit code is what `child` returns. `collect(i, succeeded)` runs in this process as each one
// ends, in the order they end. False when a process cannot be started (after `cannotStart(i)`) or
// waited for; those started and collected by then are done.
bool runInProcesses(size_t count, int jobs, const std::function<int(size_t)>& child,
                    const std::function<void(size_t, bool succeeded)>& collect,
                    const std::function<void(size_t)>& cannotStart);

// Edit: as in a level editor (the design tools). Play: every component starts and updates, with
// physics and media installed as in the game (tools that play levels).
enum class AuthorMode { Edit, Play };

class AuthorHost {
public:
    // contentDir: the content folder templates load from (empty: the project's).
    explicit AuthorHost(const std::string& contentDir = {}, AuthorMode mode = AuthorMode::Edit);
    ~AuthorHost();
    AuthorHost(const AuthorHost&) = delete;
    AuthorHost& operator=(const AuthorHost&) = delete;

    engine::Host& host() { return *host_; }

    // Adds the director object "GamePlayManager" with the item, zombie, gate and block templates
    // of the play scene "2.GamePlayScene" (none when the scene is missing: gates then stay empty)
    // and the level catalogue. It builds no route and places no car by itself.
    GamePlayManager* addDirector();
    // Builds the template file at `file` (a path on disk) and clones it into the scene. On failure
    // returns nullptr with `error` naming the file and the first problem.
    engine::SceneObject* instantiateFile(const std::string& file, std::string& error);
    // The same for a template by resource path ("Design/RoadMapBlock").
    engine::SceneObject* instantiateResource(const std::string& resourcePath, std::string& error);
    // Runs frames of one fixed step each until `done()` holds (checked before each frame), at most
    // `maxFrames`. Returns whether `done()` held.
    bool runUntil(const std::function<bool()>& done, int maxFrames = 100000);
    // Writes the tree under `root` as a template file: to a temporary file beside it, then renamed,
    // so a failure never leaves a half-written template. False with `error` naming the file.
    static bool save(const engine::SceneObject& root, const std::string& file, std::string& error);
    // Writes `text` to `file` the same way: whole or not at all. Renaming over the file also
    // leaves any other name of the old file (a hard link) as it was.
    static bool writeText(const std::string& file, const std::string& text, std::string& error);
    // The text save() writes: one object per line, each component on a line of its own.
    static std::string templateText(const engine::SceneObject& root);

private:
    std::string dataDir_;
    std::unique_ptr<engine::Host> host_;
};

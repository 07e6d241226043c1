/*
 * Runs an engine host without a window on a throwaway store folder and does the work around it:
 * template files become scene objects, scene trees become text again, and jobs run in child
 * processes. An AuthorHost makes its folder first, builds the host on it, and removes it after the
 * host is gone. Templates go through instantiateFile whether they are named by disk path or by
 * resource path, and saving goes through templateText and writeText. The first host of a run also
 * sweeps store folders left by dead runs.
 */
#include "apps/author/author_host.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/file_write.h"
#include "apps/gatecrash/game_app.h"
#include "engine/core/untrusted.h"
#include "engine/host/template_io.h"
#include "engine/log/log.h"
#include "game/levels/GamePlayManager.h"

namespace {

constexpr const char* kStorePrefix = "gatecrash-author-store-";

// A fresh folder of our own for the persistent store, so no saved progress is read or written.
// Its name carries our process id, so that a later run can tell it was left by a run that died.
std::string makeDataDir() {
    static const bool swept = (removeStaleDataDirs(), true);  // once per run is enough
    (void)swept;
    const std::string stem =
        (std::filesystem::temp_directory_path() / (kStorePrefix + std::to_string(getpid()) + "-")).string();
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
    // holds the real folder name afterwards.
    std::string pattern = stem + "XXXXXX";
    if (mkdtemp(pattern.data())) return pattern;
    return stem + "0";
}

// The director's fields the design tools need: item models, zombie placements, gates, effects
// and the route's blocks.
bool isDesignField(const std::string& key) {
    static const char* keys[] = {"_ZombieGroup", "_ZombieZone", "_SingleGate", "_DoubleGate", "_FinalGate",
                                 "_ExplosionFx", "_CoinFx",     "_Block",      "_StartBlock", "_EndBlock"};
    // Every key that starts with "_Item" passes; the other fields must match a listed name
    // exactly.
    if (key.rfind("_Item", 0) == 0) return true;
    for (const char* k : keys)
        if (key == k) return true;
    return false;
}


}  // namespace

// Walks the folder once and skips an entry unless it has the store prefix, is a real directory and
// belongs to this user. Errors from opening the folder or removing an entry are ignored, so a
// failed sweep does not stop the run.
void removeStaleDataDirs(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path dir = folder.empty() ? fs::temp_directory_path(ec) : fs::path(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(kStorePrefix, 0) != 0) continue;
        struct stat st {};
        // Only real folders of this user; never through a link.
        if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        const std::string rest = name.substr(std::strlen(kStorePrefix));
        const size_t dash = rest.find('-');
        // A name ending in "1234-abCdEf" gives process id 1234, while one without a second dash
        // gives 0 and falls under the age rule. Signal 0 only probes the process: ESRCH means it
        // is gone, and any other failure keeps the folder.
        const long pid = dash == std::string::npos ? 0 : std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // A folder of the older naming may belong to a run still going: only a day-old one goes.
        const bool stale = pid > 0 ? ::kill(pid_t(pid), 0) != 0 && errno == ESRCH
                                   : std::time(nullptr) - st.st_mtime > 24 * 3600;
        if (stale) fs::remove_all(entry.path(), ec);
    }
}

// dataDir_ is declared before host_, so the folder exists before the host is given its path.
// Component types are registered before the host is built, and the mode is set before any template
// is loaded.
AuthorHost::AuthorHost(const std::string& contentDir, AuthorMode mode) : dataDir_(makeDataDir()) {
    registerAllComponents();
    host_ = std::make_unique<engine::Host>(engine::HostOptions{contentDir, dataDir_});
    if (mode == AuthorMode::Play) installSystems(*host_);
    else host_->setEditMode(true);
}

AuthorHost::~AuthorHost() {
    // The host must go first, because it was given this folder as its store.
    host_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

// Starts from a minimal director and copies the design fields from the play scene's own
// GamePlayManager into it. A scene that is missing, unreadable or not JSON just adds nothing. Only
// strings and arrays are copied, so numbers and flags of the scene's director do not reach this
// one.
GamePlayManager* AuthorHost::addDirector() {
    engine::Json director = {{"type", "GamePlayManager"}, {"_OnLevelDesign", true}, {"_InitCar", false}};
    std::string file = host_->resources().resolve("Scenes/2.GamePlayScene");
    std::string text, why;
    if (!file.empty() && engine::readFileCapped(file, engine::kMaxTextFileBytes, text, why)) {
        engine::Json scene = engine::Json::parse(text, nullptr, false);
        const engine::Json* objects = scene.is_array() ? &scene : nullptr;
        // A scene may be a bare array of objects or an object with an "objects" list; both are
        // accepted.
        if (scene.is_object() && scene.contains("objects")) objects = &scene["objects"];
        if (objects && objects->is_array())
            for (const engine::Json& o : *objects) {
                if (!o.is_object() || o.value("name", "") != "GamePlayManager" || !o.contains("components")) continue;
                for (const engine::Json& c : o["components"]) {
                    if (!c.is_object() || c.value("type", "") != "GamePlayManager") continue;
                    for (auto& [key, value] : c.items())
                        if (isDesignField(key) && (value.is_string() || value.is_array())) director[key] = value;
                }
            }
    }
    auto built = host_->buildObjects(engine::Json::array({{{"name", "GamePlayManager"}, {"components", {director}}}}),
                                     "director");
    return built.empty() ? nullptr : built.front()->getComponent<GamePlayManager>();
}

// Reads, parses and builds the template, then clones it; the three failures before the clone each
// set their own error. A template that builds but reports loader errors is refused as well.
engine::SceneObject* AuthorHost::instantiateFile(const std::string& file, std::string& error) {
    std::string text, why;
    if (!engine::readFileCapped(file, engine::kMaxTextFileBytes, text, why)) {
        error = file + ": cannot be read";
        return nullptr;
    }
    engine::Json json = engine::Json::parse(text, nullptr, false);
    if (json.is_discarded()) {
        error = file + ": not JSON";
        return nullptr;
    }
    // Captures what the loader logs, so that its first error can become the message returned to
    // the caller.
    engine::LogCapture log;
    engine::TemplateLoader loader(*host_, file);
    engine::SceneObject* proto = loader.buildTemplate(json);
    if (!proto || loader.errorCount() > 0) {
        std::vector<std::string> errors = log.errors();
        error = errors.empty() ? file + ": not a template" : errors.front();
        return nullptr;
    }
    return host_->clone(*proto);
}

engine::SceneObject* AuthorHost::instantiateResource(const std::string& resourcePath, std::string& error) {
    std::string file = host_->resources().resolve(resourcePath);
    if (file.empty()) {
        error = "template '" + resourcePath + "' not found under " + host_->resources().contentDir();
        return nullptr;
    }
    return instantiateFile(file, error);
}

bool AuthorHost::runUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) return true;
        host_->runFixedSteps(1);
    }
    // The last frame may have been the one that finished the work, so the condition is checked
    // once more after the loop. With maxFrames 0 this is the only check.
    return done();
}

namespace {
// One object per line, each component on one line: short diffs when a block is rebuilt.
void writeObject(const engine::Json& o, int depth, std::string& out) {
    const std::string pad(size_t(depth) * 2, ' ');
    out += pad + "{";
    bool first = true;
    // Plain fields come first on the object's own line; components and children are held back for
    // the blocks below.
    for (auto& [key, value] : o.items()) {
        if (key == "components" || key == "children") continue;
        out += (first ? "" : ", ") + engine::Json(key).dump() + ": " + value.dump();
        first = false;
    }
    if (o.contains("components")) {
        // The leading comma relies on at least one plain field having been written above.
        out += ", \"components\": [";
        const engine::Json& comps = o["components"];
        for (size_t i = 0; i < comps.size(); ++i)
            out += "\n" + pad + "    " + comps[i].dump() + (i + 1 < comps.size() ? "," : "");
        out += "]";
    }
    if (o.contains("children")) {
        const engine::Json& children = o["children"];
        out += ", \"children\": [";
        for (size_t i = 0; i < children.size(); ++i) {
            out += "\n";
            // Each child starts on its own line, two spaces deeper than its parent.
            writeObject(children[i], depth + 1, out);
            if (i + 1 < children.size()) out += ",";
        }
        out += "]";
    }
    out += "}";
}
}  // namespace

std::string AuthorHost::templateText(const engine::SceneObject& root) {
    std::string out;
    writeObject(engine::saveTree(root), 0, out);
    return out + "\n";
}

bool AuthorHost::save(const engine::SceneObject& root, const std::string& file, std::string& error) {
    return writeText(file, templateText(root), error);
}

bool AuthorHost::writeText(const std::string& file, const std::string& text, std::string& error) {
    std::error_code ec;
    const auto parent = std::filesystem::path(file).parent_path();
    // A bare file name has an empty parent path, and then there is no folder to create.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    return engine::writeFileAtomically(file, text, error);
}

// Keeps up to `jobs` children alive and starts another whenever one ends. A child works on a copy
// of this process's memory, so what it changes is not seen here; apart from the exit code, results
// have to travel through files. `jobs` must be at least 1, or no child is ever started. A count of
// 0 returns true at once.
bool runInProcesses(size_t count, int jobs, const std::function<int(size_t)>& child,
                    const std::function<void(size_t, bool succeeded)>& collect,
                    const std::function<void(size_t)>& cannotStart) {
    std::map<pid_t, size_t> running;
    size_t next = 0, done = 0;
    while (done < count) {
        while (next < count && int(running.size()) < jobs) {
            std::fflush(nullptr);  // nothing buffered is written twice
            const pid_t pid = fork();
            if (pid < 0) {
                cannotStart(next);
                return false;
            }
            if (pid == 0) {
                const int code = child(next);
                std::fflush(nullptr);
                // _exit skips the parent's exit handlers and static destructors, which the child
                // inherited but must not run.
                _exit(code);
            }
            running[pid] = next++;
        }
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) return false;
        auto it = running.find(pid);
        // waitpid(-1) also reaps children started elsewhere in this process; those are not
        // counted.
        if (it == running.end()) continue;
        const size_t i = it->second;
        running.erase(it);
        ++done;
        // A child killed by a signal did not exit normally and counts as failed, like one with a
        // nonzero code.
        collect(i, WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return true;
}

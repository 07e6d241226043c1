/*
 * Turns resource paths into files under one content folder, and those files into text or into
 * template prototypes that are built once and then served from a cache. A template request tries
 * the cache, then JSON parsed ahead, then the disk. The same work can be queued in slices: one
 * step parses a file and queues the templates it names, and a later step builds it through the
 * ordinary load, so both routes fill the same cache. A time-limited loop runs the queue and moves
 * steps that must wait to its end.
 */
#include "engine/host/resources.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/core/untrusted.h"
#include "engine/host/host.h"
#include "engine/host/template_io.h"
#include "engine/log/log.h"

namespace engine {
namespace fs = std::filesystem;

std::string defaultContentDir() {
    // A variable that is set but empty counts as not set, and the next choice applies.
    if (const char* env = std::getenv("GATECRASH_CONTENT"); env && *env) return env;
#ifdef GATECRASH_INSTALLED_CONTENT
    // An installed program: its content sits under the same prefix, wherever that was put.
    std::error_code ec;
    // On Linux this link names the running program. Going up two levels turns /opt/game/bin/run
    // into /opt/game; if the link cannot be read or the folder is absent, the later defaults
    // apply.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path installed = program.parent_path().parent_path() / GATECRASH_INSTALLED_CONTENT;
        if (fs::is_directory(installed, ec)) return installed.string();
    }
#endif
#ifdef GATECRASH_CONTENT_DIR
    return GATECRASH_CONTENT_DIR;
#else
    return "content";
#endif
}

namespace {
ArrivingContent& arrivingSource() {
    // Built on first use, so a source can be set even while other static objects are still being
    // constructed.
    static ArrivingContent source;
    return source;
}
}  // namespace

void setArrivingContent(ArrivingContent source) { arrivingSource() = std::move(source); }

bool contentArriving(const std::string& resourcePath) {
    const ArrivingContent& source = arrivingSource();
    return source && source(resourcePath);
}

Resources::Resources(Host& host, std::string contentDir) : host_(host), contentDir_(std::move(contentDir)) {}

std::string resolveContentPath(const std::string& contentDir, const std::string& resourcePath,
                               std::initializer_list<const char*> suffixes, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why) *why = reason;
        return std::string();
    };
    const std::string named = shortText(resourcePath);
    fs::path rel(resourcePath);
    if (resourcePath.empty()) return refuse("empty path");
    if (rel.is_absolute()) return refuse("\"" + named + "\" is absolute; content paths are relative");
    // Compares whole path parts: "a/../b" is refused, while a file called "a..b" is allowed.
    for (auto& part : rel)
        if (part == "..") return refuse("\"" + named + "\" climbs out of the content folder");
    std::error_code ec;
    // The base has its symlinks resolved just like the file below; otherwise a content folder
    // reached through a link would make its own files look foreign.
    fs::path base = fs::weakly_canonical(fs::absolute(contentDir, ec), ec);
    for (const char* suffix : suffixes) {
        fs::path full = fs::path(contentDir) / (resourcePath + suffix);
        if (!fs::is_regular_file(full, ec)) continue;
        // A symlink inside the folder may point anywhere: judge the file by where it really is.
        fs::path real = fs::canonical(full, ec);
        if (ec) continue;
        // Compared part by part, not as text: /data/content2/x shares the text /data/content but
        // differs in its second part, so it is outside.
        auto [b, r] = std::mismatch(base.begin(), base.end(), real.begin(), real.end());
        if (b != base.end()) return refuse("\"" + named + "\" leads outside the content folder");
        return full.string();
    }
    return refuse("no file \"" + named + "\" under " + contentDir);
}

std::string Resources::resolve(const std::string& resourcePath, const char* preferredExtension) const {
    // The preferred extension goes before the bare path: with the default, x.json wins over a file
    // named just x.
    return resolveContentPath(contentDir_, resourcePath, {preferredExtension, "", ".json", ".txt"});
}

std::optional<std::string> Resources::loadText(const std::string& resourcePath) {
    std::string why;
    std::string file = resolveContentPath(contentDir_, resourcePath, {".json", "", ".txt"}, &why);
    if (file.empty()) {
        log::error("resources: no text asset: " + why);
        return std::nullopt;
    }
    std::string text, error;
    if (!readFileCapped(file, kMaxTextFileBytes, text, error)) {
        log::error("resources: " + error);
        return std::nullopt;
    }
    return text;
}

bool Resources::hasTemplate(const std::string& resourcePath) const { return !resolve(resourcePath).empty(); }

SceneObject* Resources::loadTemplate(const std::string& resourcePath) {
    auto it = templates_.find(resourcePath);
    if (it != templates_.end()) return it->second;
    // Leaves before the null entry below is made, since a remembered null would be final and the
    // template could not load once it has arrived.
    if (contentArriving(resourcePath)) return nullptr;
    // The null also stays when a step below fails, so a missing or broken template is tried and
    // logged once, until clearCache.
    templates_[resourcePath] = nullptr;  // a template that includes itself finds nothing
    if (auto ahead = parsed_.find(resourcePath); ahead != parsed_.end()) {
        // Moved into a local so that the file name and JSON outlive the erased entry for the whole
        // build.
        const ParsedTemplate read = std::move(ahead->second);
        parsed_.erase(ahead);
        return buildTemplate(resourcePath, read.file, read.json);
    }
    std::string file = resolve(resourcePath);
    if (file.empty()) {
        log::error("resources: no template at \"" + shortText(resourcePath) + "\"");
        return nullptr;
    }
    auto text = loadText(resourcePath);
    if (!text) return nullptr;
    std::string error;
    Json json = parseJsonText(*text, error);
    if (json.is_discarded()) {
        log::error("resources: " + file + ": " + error);
        return nullptr;
    }
    return buildTemplate(resourcePath, file, json);
}

SceneObject* Resources::buildTemplate(const std::string& resourcePath, const std::string& file, const Json& json) {
    TemplateLoader loader(host_, file);
    SceneObject* proto = loader.buildTemplate(json);
    templates_[resourcePath] = proto;
    return proto;
}

void Resources::clearCache() {
    for (auto& [path, proto] : templates_)
        if (proto) host_.destroyImmediate(proto);
    templates_.clear();
    assets_.clear();
    // Queued steps remain. A template step that no longer finds its parsed entry reads the file
    // again.
    parsed_.clear();
}

// ---------------- loading ahead ----------------

void Resources::prepare(std::function<PrepareStep()> step) {
    // Work queued by a running step goes before it: what it needs first.
    work_.insert(running_ ? *running_ : work_.end(), std::move(step));
}

void Resources::prepareTemplate(const std::string& resourcePath) {
    // The insert doubles as the duplicate test: a path already in preparation adds no second step.
    if (templates_.count(resourcePath) || !preparing_.insert(resourcePath).second) return;
    prepare([this, resourcePath] { return prepareTemplateStep(resourcePath); });
}

PrepareStep Resources::prepareTemplateStep(const std::string& resourcePath) {
    // Each finished exit goes through here, because templates that name this one wait until its
    // path has left preparing_.
    auto over = [&] {
        preparing_.erase(resourcePath);
        return PrepareStep::Done;
    };
    if (templates_.count(resourcePath)) return over();  // loaded meanwhile
    if (contentArriving(resourcePath)) return PrepareStep::Waiting;
    auto read = parsed_.find(resourcePath);
    if (read == parsed_.end()) {
        // First slice: read and parse. Problems are not logged here: loadTemplate reports them.
        std::string file = resolve(resourcePath), text, error;
        if (file.empty() || !readFileCapped(file, kMaxTextFileBytes, text, error)) return over();
        Json json = parseJsonText(text, error);
        if (json.is_discarded()) return over();
        // Collected before json is moved away below.
        const std::vector<std::string> named = templatesNamedIn(json);
        parsed_[resourcePath] = ParsedTemplate{std::move(file), std::move(json)};
        // With names a and b the queue becomes a, b, this step, as each is inserted directly
        // before the running one.
        for (const std::string& t : named) prepareTemplate(t);  // these first
        return PrepareStep::More;
    }
    // Second slice: build, once the templates it names are ready.
    for (const std::string& t : templatesNamedIn(read->second.json))
        if (preparingTemplate(t)) return PrepareStep::Waiting;
    std::vector<std::string> inFields;
    // While this is set, loading a TemplateRef field records its path here. It is cleared right
    // after the build because the vector is local.
    namedInFields_ = &inFields;
    // Consumes the parsed_ entry, so the iterator read must not be used after this call.
    loadTemplate(resourcePath);
    namedInFields_ = nullptr;
    for (const std::string& t : inFields) prepareTemplate(t);
    return over();
}

bool Resources::prepareFor(double seconds, const std::function<bool()>& enough) {
    if (work_.empty()) return false;
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    size_t waiting = 0;  // work in a row that waits: once all of it does, the rest is for a later frame
    while (!work_.empty() && waiting < work_.size() && !(enough && enough())) {
        // A step may queue work in front of its own; the list keeps `at` valid.
        auto at = work_.begin();
        running_ = at;
        const PrepareStep done = (*at)();
        // With no step running, prepare appends to the end again.
        running_.reset();
        if (done == PrepareStep::Done) {
            work_.erase(at);
            // A finished step may be what the others waited for, so the count starts over.
            waiting = 0;
        } else if (done == PrepareStep::Waiting) {
            // Splicing relinks the entry without copying it. With three steps that all wait, the
            // count reaches 3, the size of the list, and the loop ends instead of spinning until
            // the time is up.
            work_.splice(work_.end(), work_, at);
            ++waiting;
        } else {
            waiting = 0;
        }
        // Checked after a step, so even a budget of 0 seconds lets one run.
        if (Clock::now() >= end) break;
    }
    return !work_.empty();
}

SceneObject* TemplateRef::get() const {
    if (path_.empty()) return nullptr;
    Resources* r = currentResources();
    // Nothing is kept in the reference, so a template still arriving now can be found by a later
    // call.
    return r ? r->loadTemplate(path_) : nullptr;
}

void FieldCodec<TemplateRef>::load(TemplateRef& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) v = TemplateRef();
    else if (j.is_string()) {
        v = TemplateRef(j.get<std::string>());
        if (Resources* r = currentResources(); r && r->namedInFields_ && !v.path().empty())
            r->namedInFields_->push_back(v.path());
    } else {
        reportTypeMismatch(ctx, "a template path", j);
    }
}

}  // namespace engine

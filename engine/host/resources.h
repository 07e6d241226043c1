#pragma once
// Content loaded by resource path under the content folder: text assets, object templates and
// media assets. "Managers/AdsManager" is content/Managers/AdsManager.json.
#include <functional>
#include <initializer_list>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/fields.h"

namespace engine {

class Host;
class TemplateRef;

// The content folder when none is given: $GATECRASH_CONTENT, else an installed program's own
// (<prefix>/share/gatecrash/content beside <prefix>/bin), else the source tree's content/.
std::string defaultContentDir();

// The one resolver of content paths, for every file the game reads from its content folder: the
// first of `contentDir/resourcePath + suffix` that is a regular file, or empty. Refuses empty and
// absolute paths, paths with "..", and files whose real place (symlinks followed) is outside the
// content folder; `why`, when given, says why nothing was found.
std::string resolveContentPath(const std::string& contentDir, const std::string& resourcePath,
                               std::initializer_list<const char*> suffixes = {""}, std::string* why = nullptr);

// Content that arrives while the game runs: the browser build downloads road data and music
// behind the game. The source answers whether a resource path (without its extension, as the
// game names it) is still on its way, and takes the question as a request to fetch it first.
// Without a source (native builds) nothing is ever arriving.
using ArrivingContent = std::function<bool(const std::string& resourcePath)>;
void setArrivingContent(ArrivingContent source);
// True while `resourcePath` is still being downloaded; asks for it ahead of the rest.
bool contentArriving(const std::string& resourcePath);

// How one slice of work queued with Resources::prepare went.
enum class PrepareStep {
    Done,     // the work is over
    More,     // more to do: called again, in this frame while its time lasts or in the next
    Waiting,  // waiting for something else (content still arriving, other work): tried next frame
};

// An asset loaded a slice at a time (Resources::prepareAsset): step() does one slice and returns
// true while more is left; result() is then the asset, or nullptr (logged) when it did not load.
template <class T>
class AssetSlices {
public:
    virtual ~AssetSlices() = default;
    virtual bool step() = 0;
    virtual std::shared_ptr<T> result() = 0;
};

class Resources {
public:
    explicit Resources(Host& host, std::string contentDir);
    const std::string& contentDir() const { return contentDir_; }
    // Full path of a resource file: the path itself if it names a file, else with ".json" or
    // ".txt" appended. Empty when there is none. Paths that lead out of the content folder are
    // refused (see resolveContentPath).
    std::string resolve(const std::string& resourcePath, const char* preferredExtension = ".json") const;
    // A text asset, or nothing (logged) when missing or bigger than kMaxTextFileBytes.
    std::optional<std::string> loadText(const std::string& resourcePath);
    // The prototype of an object template, loaded once; nullptr (logged) when missing or broken,
    // and nullptr (not logged, not remembered) while it is still arriving.
    // Prototypes sit outside every scene and never run; clone them with Host::clone.
    SceneObject* loadTemplate(const std::string& resourcePath);
    bool hasTemplate(const std::string& resourcePath) const;

    // Media assets of type T, loaded once by `T::load(fullPath, resourcePath)`. One still
    // arriving (see contentArriving) gives nullptr without an error and is loaded when it is there.
    template <class T>
    std::shared_ptr<T> asset(const std::string& resourcePath) {
        auto it = assets_.find(AssetKeyView{typeid(T), resourcePath});
        if (it != assets_.end()) return std::static_pointer_cast<T>(it->second);
        if (contentArriving(resourcePath)) return nullptr;
        std::shared_ptr<T> loaded = T::load(*this, resourcePath);
        assets_[{typeid(T), resourcePath}] = loaded;
        return loaded;
    }
    // True when asset<T>(resourcePath) has been loaded (or prepared) already.
    template <class T>
    bool hasAsset(std::string_view resourcePath) const {
        return assets_.count(AssetKeyView{typeid(T), resourcePath}) != 0;
    }
    // Drops cached templates and assets (tools that edit files on disk).
    void clearCache();

    // ---- loading ahead ----
    // Work done a slice at a time in the frames before it is needed, in the order queued (work
    // queued by a running step goes before that step): the host gives it a few milliseconds at
    // the end of each frame (prepareFor). What is prepared
    // is what a later loadTemplate or asset call would load, with the errors that call would
    // log; nothing else of it shows, so the game runs the same with or without it.
    void prepare(std::function<PrepareStep()> step);
    // Reads and parses the template at `resourcePath`, then builds it in a later slice (the
    // templates its file names for objects first), so that loadTemplate finds it ready; then the
    // templates its components name in fields, which they may clone while playing. A template
    // that is missing or unreadable is left alone, unlogged, for loadTemplate to report.
    void prepareTemplate(const std::string& resourcePath);
    // Loads a media asset ahead; a type with `T::loadInSlices(Resources&, path)` (returning a
    // std::unique_ptr<AssetSlices<T>>) loads a slice per step, any other in one.
    template <class T>
    void prepareAsset(const std::string& resourcePath);
    // True once loadTemplate(resourcePath) would read no file: loaded, or known to be missing.
    bool templateLoaded(const std::string& resourcePath) const { return templates_.count(resourcePath) > 0; }
    template <class T>
    bool assetLoaded(const std::string& resourcePath) const {
        return assets_.count(std::make_pair(std::type_index(typeid(T)), resourcePath)) > 0;
    }
    // True while a template is queued or half prepared.
    bool preparingTemplate(const std::string& resourcePath) const { return preparing_.count(resourcePath) > 0; }
    // True while any work to load ahead is queued.
    bool preparing() const { return !work_.empty(); }
    // Does queued work for about `seconds` (at least one slice, the last may overrun), stopping
    // early once `enough` holds or only waiting work is left; true while work is queued.
    bool prepareFor(double seconds, const std::function<bool()>& enough = {});

private:
    struct ParsedTemplate {
        std::string file;
        Json json;
    };
    PrepareStep prepareTemplateStep(const std::string& resourcePath);
    // The prototype of a parsed template file (the tail of loadTemplate).
    SceneObject* buildTemplate(const std::string& resourcePath, const std::string& file, const Json& json);

    friend struct FieldCodec<TemplateRef>;
    Host& host_;
    std::string contentDir_;
    std::vector<std::string>* namedInFields_ = nullptr;  // collects while a prepared template is built
    std::map<std::string, SceneObject*> templates_;
    // Looked up by a view of the path, so that finding a cached asset makes no string.
    using AssetKey = std::pair<std::type_index, std::string>;
    using AssetKeyView = std::pair<std::type_index, std::string_view>;
    struct AssetKeyLess {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const {
            if (a.first != b.first) return a.first < b.first;
            return std::string_view(a.second) < std::string_view(b.second);
        }
    };
    std::map<AssetKey, std::shared_ptr<void>, AssetKeyLess> assets_;
    std::list<std::function<PrepareStep()>> work_;
    std::optional<std::list<std::function<PrepareStep()>>::iterator> running_;  // the step running now
    std::set<std::string> preparing_;               // templates queued or half prepared
    std::set<std::pair<std::type_index, std::string>> preparingAssets_;
    std::map<std::string, ParsedTemplate> parsed_;  // templates read ahead, not yet built
};

template <class T>
void Resources::prepareAsset(const std::string& resourcePath) {
    auto key = std::make_pair(std::type_index(typeid(T)), resourcePath);
    if (assets_.count(key) || !preparingAssets_.insert(key).second) return;
    auto over = [this, key] {
        preparingAssets_.erase(key);
        return PrepareStep::Done;
    };
    if constexpr (requires(Resources& r, const std::string& p) { T::loadInSlices(r, p); }) {
        std::shared_ptr<AssetSlices<T>> slices;
        prepare([this, key, slices, over]() mutable {
            if (assets_.count(key)) return over();  // asked for meanwhile
            if (!slices) {
                if (contentArriving(key.second)) return PrepareStep::Waiting;
                slices = T::loadInSlices(*this, key.second);
                return PrepareStep::More;
            }
            if (slices->step()) return PrepareStep::More;
            assets_[key] = slices->result();
            return over();
        });
    } else {
        prepare([this, resourcePath, over] {
            if (contentArriving(resourcePath)) return PrepareStep::Waiting;
            asset<T>(resourcePath);
            return over();
        });
    }
}

// A field naming an object template by resource path; saves as the path.
class TemplateRef {
public:
    TemplateRef() = default;
    TemplateRef(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    // The prototype, or nullptr when the field is empty or the template is missing.
    SceneObject* get() const;
    explicit operator bool() const { return !path_.empty() && get() != nullptr; }
    friend bool operator==(const TemplateRef& a, const TemplateRef& b) { return a.path_ == b.path_; }

private:
    std::string path_;
};

template <>
struct FieldCodec<TemplateRef> {
    static void load(TemplateRef& v, const Json& j, LoadContext& ctx);
    static Json save(const TemplateRef& v, SaveContext&) { return v.path().empty() ? Json(nullptr) : Json(v.path()); }
    static void copy(TemplateRef& d, const TemplateRef& s, CloneContext&) { d = s; }
};

// A field naming a media asset of type T by resource path; saves as the path.
template <class T>
class AssetRef {
public:
    AssetRef() = default;
    AssetRef(std::string path) : path_(std::move(path)) {}
    explicit AssetRef(std::shared_ptr<T> asset) : asset_(std::move(asset)) {}
    const std::string& path() const { return path_; }
    T* get() const;
    std::shared_ptr<T> shared() const {
        get();
        return asset_;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const AssetRef& a, const AssetRef& b) { return a.path_ == b.path_ && a.asset_ == b.asset_; }

private:
    std::string path_;
    mutable std::shared_ptr<T> asset_;
};

Resources* currentResources();

template <class T>
T* AssetRef<T>::get() const {
    if (!asset_ && !path_.empty())
        if (Resources* r = currentResources()) asset_ = r->template asset<T>(path_);
    return asset_.get();
}

template <class T>
struct FieldCodec<AssetRef<T>> {
    static void load(AssetRef<T>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) v = AssetRef<T>();
        else if (j.is_string()) v = AssetRef<T>(j.get<std::string>());
        else reportTypeMismatch(ctx, "an asset path", j);
    }
    static Json save(const AssetRef<T>& v, SaveContext&) {
        return v.path().empty() ? Json(nullptr) : Json(v.path());
    }
    static void copy(AssetRef<T>& d, const AssetRef<T>& s, CloneContext&) { d = s; }
};

}  // namespace engine

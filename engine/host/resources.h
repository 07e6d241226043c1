#pragma once
// Content loaded by resource path under the content folder: text assets, object templates and
// media assets. "Managers/AdsManager" is content/Managers/AdsManager.json.
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/fields.h"

namespace engine {

class Host;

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
    // True when asset<T>(resourcePath) has been asked for (or kept) already.
    template <class T>
    bool hasAsset(std::string_view resourcePath) const {
        return assets_.count(AssetKeyView{typeid(T), resourcePath}) != 0;
    }
    // Caches an asset made elsewhere (one decoded over several frames) as asset<T>(resourcePath).
    template <class T>
    void keepAsset(const std::string& resourcePath, std::shared_ptr<T> asset) {
        assets_[{typeid(T), resourcePath}] = std::move(asset);
    }
    // Drops cached templates and assets (tools that edit files on disk).
    void clearCache();

private:
    Host& host_;
    std::string contentDir_;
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
};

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

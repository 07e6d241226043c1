/*
 * Turns resource paths into files under the content folder and keeps the templates built from
 * them. loadTemplate finds the file, reads and parses it, and lets a TemplateLoader build an
 * object tree that stays in templates_ as the prototype for clones. TemplateRef holds just a path
 * and goes through the current host's cache on each get, so it gives null while no host is
 * running.
 */
#include "engine/core/resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/host.h"
#include "engine/core/template_io.h"
#include "engine/log/log.h"

namespace engine {
namespace fs = std::filesystem;

std::string defaultContentDir() {
    if (const char* env = std::getenv("GATECRASH_CONTENT"); env && *env) return env;
#ifdef GATECRASH_CONTENT_DIR
    return GATECRASH_CONTENT_DIR;
#else
    return "content";
#endif
}

Resources::Resources(Host& host, std::string contentDir) : host_(host), contentDir_(std::move(contentDir)) {}

// Returns the first regular file among the candidates, or an empty string. With "a/b" and the
// preferred extension ".x" it tries a/b.x, a/b, a/b.json and a/b.txt in that order.
std::string Resources::resolve(const std::string& resourcePath, const char* preferredExtension) const {
    fs::path rel(resourcePath);
    // Joining an absolute path onto the base would drop the base altogether.
    if (resourcePath.empty() || rel.is_absolute()) return {};
    for (auto& part : rel)
        if (part == "..") return {};
    fs::path base(contentDir_);
    for (std::string candidate : {resourcePath + preferredExtension, resourcePath, resourcePath + ".json", resourcePath + ".txt"}) {
        fs::path full = base / candidate;
        std::error_code ec;
        if (fs::is_regular_file(full, ec)) return full.string();
    }
    return {};
}

std::optional<std::string> Resources::loadText(const std::string& resourcePath) {
    std::string file = resolve(resourcePath);
    if (file.empty()) {
        log::error("resources: no text asset at \"" + resourcePath + "\" under " + contentDir_);
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (!in && !in.eof()) {
        log::error("resources: could not read " + file);
        return std::nullopt;
    }
    return s.str();
}

bool Resources::hasTemplate(const std::string& resourcePath) const { return !resolve(resourcePath).empty(); }

// A failed load leaves its null entry in templates_, so later calls return null without reading or
// logging again until clearCache.
SceneObject* Resources::loadTemplate(const std::string& resourcePath) {
    auto it = templates_.find(resourcePath);
    if (it != templates_.end()) return it->second;
    templates_[resourcePath] = nullptr;  // a template that includes itself finds nothing
    std::string file = resolve(resourcePath);
    if (file.empty()) {
        log::error("resources: no template at \"" + resourcePath + "\"");
        return nullptr;
    }
    auto text = loadText(resourcePath);
    if (!text) return nullptr;
    Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded()) {
        log::error("resources: " + file + " is not valid JSON");
        return nullptr;
    }
    TemplateLoader loader(host_, file);
    SceneObject* proto = loader.buildTemplate(json);
    templates_[resourcePath] = proto;
    return proto;
}

// The host frees the destroyed prototypes later, so a pointer from loadTemplate must not be kept
// past this call.
void Resources::clearCache() {
    for (auto& [path, proto] : templates_)
        if (proto) host_.destroyImmediate(proto);
    templates_.clear();
    assets_.clear();
}

SceneObject* TemplateRef::get() const {
    if (path_.empty()) return nullptr;
    Resources* r = currentResources();
    return r ? r->loadTemplate(path_) : nullptr;
}

void FieldCodec<TemplateRef>::load(TemplateRef& v, const Json& j, LoadContext& ctx) {
    if (j.is_null()) v = TemplateRef();
    else if (j.is_string()) v = TemplateRef(j.get<std::string>());
    else reportTypeMismatch(ctx, "a template path", j);
}

}  // namespace engine

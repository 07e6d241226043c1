/*
 * Turns JSON into object trees and object trees back into JSON. Loading goes depth first: each
 * object is created or cloned from a template, then placed, then given its components, then its
 * children, while one shared context carries the place named in errors. References are resolved in
 * a single pass after the whole tree stands. A count shared by the whole load caps its size, and
 * passing it discards everything built so far. Saving walks the same shape in reverse and writes
 * references as name paths that the loader's lookup can follow.
 */
#include "engine/host/template_io.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/file_write.h"
#include "engine/core/untrusted.h"
#include "engine/host/host.h"
#include "engine/log/log.h"

namespace engine {

TemplateLoader::TemplateLoader(Host& host, std::string file) : host_(host), ctx_(std::move(file)) {}

SceneObject* TemplateLoader::buildTemplate(const Json& root) {
    if (!root.is_object()) {
        ctx_.where = "";
        ctx_.error("a template must be a JSON object");
        return nullptr;
    }
    SceneObject* top = buildObject(root, nullptr, nullptr, "");
    // The cap can be passed deep in the tree while the top object is still returned, so the partly
    // built tree has to be destroyed here.
    if (top && tooMany_) {
        host_.destroyImmediate(top);
        return nullptr;
    }
    if (!top) return nullptr;
    // Paths are relative to the top object, whose own name is not part of them: "Model/Wheel"
    // starts at a child of `top`.
    ctx_.lookup = [top](std::string_view path) -> SceneObject* {
        if (path.empty() || path == ".") return top;
        Node* n = top->node().find(path);
        return n ? &n->object() : nullptr;
    };
    // Resolving waits until the tree is complete, so a field may refer to an object listed later
    // in the file.
    ctx_.resolveAll();
    return top;
}

std::vector<SceneObject*> TemplateLoader::buildScene(const Json& objects, Scene* scene) {
    std::vector<SceneObject*> roots;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i].is_object()) {
            ctx_.where = "objects[" + std::to_string(i) + "]";
            ctx_.error("an object must be a JSON object");
            continue;
        }
        // The root is stored before the cap is checked, so that a root cut short by the cap is
        // among those destroyed below.
        if (SceneObject* o = buildObject(objects[i], scene, nullptr, "")) roots.push_back(o);
        if (tooMany_) break;
    }
    if (tooMany_) {
        for (SceneObject* r : roots) host_.destroyImmediate(r);
        return {};
    }
    // The first segment picks a root and the rest is searched below it: "Car/Model/Wheel" gives
    // "Car" and "Model/Wheel". When several roots share the name, the next one is tried if the
    // path does not exist under the first. The list is captured by value because `roots` is
    // returned to the caller.
    ctx_.lookup = [roots](std::string_view path) -> SceneObject* {
        auto slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (SceneObject* r : roots) {
            if (r->destroyed() || r->name() != first) continue;
            Node* n = r->node().find(rest);
            if (n) return &n->object();
        }
        return nullptr;
    };
    ctx_.resolveAll();
    return roots;
}

// True when `value` is a number in [min, max] or an array of such numbers (other shapes are
// left to the field's own type check).
static bool numbersWithin(const Json& value, double min, double max) {
    if (value.is_number()) {
        double d = value.get<double>();
        return d >= min && d <= max;
    }
    // Only direct elements are tested, and one bad element fails the whole array: with a range of
    // 0 to 1, [0.5, 2] is refused.
    if (value.is_array()) {
        for (const Json& e : value)
            if (e.is_number() && !numbersWithin(e, min, max)) return false;
    }
    return true;
}

static std::string rangeText(double min, double max) {
    auto num = [](double d) {
        char b[32];
        std::snprintf(b, sizeof b, "%g", d);
        return std::string(b);
    };
    return num(min) + " to " + num(max);
}

static std::string childPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// Counts the node itself and all its descendants, so a body with four wheels gives 5.
static int treeSize(const Node& n) {
    int size = 1;
    for (int i = 0; i < n.childCount(); ++i) size += treeSize(*n.child(i));
    return size;
}

bool TemplateLoader::addObjects(int n) {
    // The count is raised only when all `n` objects fit. With 19990 counted, a template of 11 is
    // refused, as 20001 exceeds the cap, and from then on smaller requests fail too.
    if (!tooMany_ && objects_ + n <= kMaxLoadedObjects) {
        objects_ += n;
        return true;
    }
    if (!tooMany_) {
        ctx_.where = "";
        ctx_.error("more than " + std::to_string(kMaxLoadedObjects) +
                   " objects once its templates are expanded; not loaded");
        tooMany_ = true;
    }
    return false;
}

// Builds one object and, by recursion, its children. Returns nullptr when the template cannot be
// loaded or the cap is reached; other mistakes are reported and the object is kept without the
// faulty part. `parentPath` serves error messages and is empty for a root.
SceneObject* TemplateLoader::buildObject(const Json& j, Scene* scene, Node* parent, const std::string& parentPath) {
    if (tooMany_) return nullptr;
    SceneObject* o = nullptr;
    std::string name;
    if (j.contains("name")) {
        if (j["name"].is_string()) name = j["name"].get<std::string>();
        else {
            ctx_.where = childPath(parentPath, "?");
            ctx_.error("\"name\" must be a string");
        }
    }
    if (j.contains("template")) {
        // A "template" value that is not a string becomes an empty path, which is not looked up
        // and ends in the missing template error.
        std::string path = j["template"].is_string() ? j["template"].get<std::string>() : "";
        SceneObject* proto = path.empty() ? nullptr : host_.resources().loadTemplate(path);
        ctx_.where = childPath(parentPath, name.empty() ? "?" : name);
        if (!proto) {
            // Once per template: a file may use a broken one many times.
            if (missing_.insert(path).second) ctx_.error("template '" + path + "' is missing");
            return nullptr;
        }
        // The prototype is counted before it is cloned, so a template that would pass the cap
        // costs no memory for its copy.
        if (!addObjects(treeSize(proto->node()))) return nullptr;
        o = host_.cloneTree(*proto, scene, parent);
        // Without a "name" key the instance keeps the name that the clone brought along.
        if (!name.empty()) o->setName(name);
    } else {
        if (!addObjects(1)) return nullptr;
        o = host_.newObject(name.empty() ? "Object" : name, scene);
        if (parent) {
            // A child must not stay in the scene's list of roots, or the scene would hold it both
            // as a root and below its parent.
            if (scene) std::erase(const_cast<std::vector<SceneObject*>&>(scene->roots()), o);
            // Placement is local, so link without converting.
            o->node().setParent(parent, false);
        }
    }
    // The path uses the object's final name, which may come from the template or the default, so
    // errors name what is really in the tree.
    std::string path = childPath(parentPath, o->name());
    ctx_.where = path;
    if (j.contains("tag")) {
        if (j["tag"].is_string()) o->setTag(j["tag"].get<std::string>());
        else ctx_.error("\"tag\" must be a string");
    }
    if (j.contains("active")) {
        // Set the flag only: the tree is activated once every reference resolves.
        if (j["active"].is_boolean()) o->activeSelf_ = j["active"].get<bool>();
        else ctx_.error("\"active\" must be true or false");
    }
    applyPlacement(*o, j);
    if (j.contains("components")) applyComponents(*o, j["components"], path);
    if (j.contains("children")) {
        const Json& children = j["children"];
        if (!children.is_array()) {
            ctx_.where = path;
            ctx_.error("\"children\" must be an array");
        } else {
            for (const Json& c : children) {
                if (!c.is_object()) {
                    ctx_.where = path;
                    ctx_.error("a child must be a JSON object");
                    continue;
                }
                // The result is ignored: a child that fails is left out and its siblings still
                // load. Once the cap is passed, the remaining calls return at once.
                buildObject(c, scene, &o->node(), path);
            }
        }
    }
    static const char* known[] = {"name", "template", "tag", "active", "position", "rotation", "scale", "components", "children"};
    // Unknown keys are checked last and only reported, so a misspelt key does not cost the object
    // its other settings.
    for (auto& [key, value] : j.items()) {
        bool ok = false;
        for (const char* k : known) ok = ok || key == k;
        if (!ok) {
            ctx_.where = path;
            ctx_.error("unknown object key '" + key + "'");
        }
    }
    return o;
}

// Applies only the keys that are present, so an instance keeps the template's placement for the
// others. Each value starts from the node's current one, and whatever the codec leaves untouched
// stays as it was.
void TemplateLoader::applyPlacement(SceneObject& o, const Json& j) {
    Node& n = o.node();
    if (j.contains("position")) {
        Vec3 p = n.localPosition();
        FieldCodec<Vec3>::load(p, j["position"], ctx_);
        n.setLocalPosition(p);
    }
    if (j.contains("rotation")) {
        Quat q = n.localRotation();
        FieldCodec<Quat>::load(q, j["rotation"], ctx_);
        n.setLocalRotation(q);
    }
    if (j.contains("scale")) {
        Vec3 s = n.localScale();
        FieldCodec<Vec3>::load(s, j["scale"], ctx_);
        n.setLocalScale(s);
    }
}

void TemplateLoader::applyComponents(SceneObject& o, const Json& list, const std::string& path) {
    if (!list.is_array()) {
        ctx_.where = path;
        ctx_.error("\"components\" must be an array");
        return;
    }
    for (const Json& cj : list) {
        ctx_.where = path;
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            ctx_.error("a component needs a \"type\" name");
            continue;
        }
        std::string typeName = cj["type"].get<std::string>();
        const TypeInfo* type = TypeRegistry::instance().find(typeName);
        if (!type) {
            ctx_.error("unknown component '" + typeName + "'");
            continue;
        }
        Component* c = o.getComponent(*type);
        // Overrides go only to a component of exactly the named type. If the one found has another
        // type, such as a derived one, a new component is attached instead.
        if (!c || &c->type() != type) {
            if (!type->create) {
                ctx_.error("component '" + typeName + "' is abstract");
                continue;
            }
            c = host_.attachComponent(o, type->create());
        }
        for (auto& [key, value] : cj.items()) {
            if (key == "type") continue;
            ctx_.where = path + ": " + typeName + "." + key;
            if (key == "enabled") {
                if (value.is_boolean()) host_.setComponentEnabled(*c, value.get<bool>());
                else ctx_.error("\"enabled\" must be true or false");
                continue;
            }
            const FieldInfo* f = type->findField(key);
            if (!f) {
                ctx_.error("unknown field '" + key + "' of " + typeName);
                continue;
            }
            // A value out of range is refused, not clamped, and the field keeps what it had from
            // the template or the type's default.
            if (f->hasRange() && !numbersWithin(value, f->min, f->max)) {
                ctx_.error(jsonExcerpt(value) + " is out of range; allowed: " + rangeText(f->min, f->max));
                continue;
            }
            f->load(*c, value, ctx_);
        }
    }
}

// Lists an object's own template before those of its children. Templates used inside the named
// templates are not followed; the caller sees only names written in this JSON.
static void namedTemplates(const Json& object, std::vector<std::string>& out) {
    if (!object.is_object()) return;
    if (auto t = object.find("template"); t != object.end() && t->is_string()) out.push_back(t->get<std::string>());
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const Json& c : *children) namedTemplates(c, out);
}

std::vector<std::string> templatesNamedIn(const Json& objects) {
    std::vector<std::string> out;
    if (objects.is_array())
        for (const Json& o : objects) namedTemplates(o, out);
    else
        namedTemplates(objects, out);
    return out;
}

// ---------------- saving ----------------

static std::string segmentOf(const SceneObject& o) {
    // Gives the name used for `o` in a path, with an index only when siblings share it: three
    // children "Wheel" become "Wheel[0]", "Wheel[1]" and "Wheel[2]", a single one stays "Wheel".
    const Node* parent = o.node().parent();
    if (!parent) return o.name();
    int before = 0;
    bool duplicate = false;
    for (int i = 0; i < parent->childCount(); ++i) {
        const SceneObject& s = parent->child(i)->object();
        if (&s == &o) continue;
        if (s.name() == o.name()) {
            duplicate = true;
            if (parent->child(i)->siblingIndex() < o.node().siblingIndex()) ++before;
        }
    }
    return duplicate ? o.name() + "[" + std::to_string(before) + "]" : o.name();
}

Json saveComponent(const Component& c, SaveContext& ctx) {
    Json out = Json::object();
    out["type"] = c.type().name;
    // Only the disabled state is written; a missing "enabled" key leaves the component as it was
    // created.
    if (!c.enabled()) out["enabled"] = false;
    for (const FieldInfo* f : c.type().allFields()) {
        ctx.where = c.type().name + "." + f->name;
        f->save(c, out[f->name], ctx);
    }
    return out;
}

// Writes every object in full, without a "template" key, so an instance of another template is
// saved as its expanded tree and loses the link to it.
static Json saveObject(const SceneObject& o, SaveContext& ctx) {
    Json j = Json::object();
    j["name"] = o.name();
    j["tag"] = o.tag();
    j["active"] = o.activeSelf();
    const Node& n = o.node();
    j["position"] = {n.localPosition().x, n.localPosition().y, n.localPosition().z};
    // Saved as four numbers in the order x, y, z, w, the second form the loader accepts, which
    // avoids a conversion to Euler angles.
    j["rotation"] = {n.localRotation().x, n.localRotation().y, n.localRotation().z, n.localRotation().w};
    j["scale"] = {n.localScale().x, n.localScale().y, n.localScale().z};
    Json comps = Json::array();
    for (auto& c : o.components())
        if (!c->destroyed()) comps.push_back(saveComponent(*c, ctx));
    j["components"] = comps;
    Json children = Json::array();
    for (int i = 0; i < n.childCount(); ++i) children.push_back(saveObject(n.child(i)->object(), ctx));
    j["children"] = children;
    return j;
}

Json saveTree(const SceneObject& root) {
    SaveContext ctx;
    ctx.pathOf = [&root](const SceneObject& target, std::string& path) {
        if (&target == &root) {
            path = ".";
            return true;
        }
        // Checked first because the walk below climbs parents until it meets `root`, and would run
        // off the top for an object outside the tree.
        if (!target.node().isChildOf(root.node())) return false;
        std::vector<std::string> segs;
        // Segments are gathered from the target upwards and joined in reverse: "Wheel[1]", then
        // "Model", gives "Model/Wheel[1]". The root's name is left out, as lookups start at the
        // root.
        for (const SceneObject* o = &target; o != &root; o = &o->node().parent()->object()) segs.push_back(segmentOf(*o));
        path.clear();
        for (auto it = segs.rbegin(); it != segs.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
        return true;
    };
    return saveObject(root, ctx);
}

bool saveTemplateFile(const SceneObject& root, const std::string& file) {
    std::error_code ec;
    // The error code is not read: if the directory cannot be made, the write below fails and
    // supplies the message.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::string error;
    if (writeFileAtomically(file, saveTree(root).dump(2) + "\n", error)) return true;
    log::error("template: " + error);
    return false;
}

}  // namespace engine

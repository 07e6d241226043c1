#pragma once
// Reading object trees from template and scene files, and writing them back.
//
// An object in a file:
//   { "name": "Car", "tag": "Car", "active": true,
//     "position": [0, 0, 0], "rotation": [0, 90, 0] (Euler degrees) or [x, y, z, w], "scale": [1, 1, 1],
//     "components": [ { "type": "CarBehavior", "_MoveSpeed": 40, "_Model": "Model" } ],
//     "children": [ ... ] }
// or an instance of another template with overrides:
//   { "template": "Cars/Car1", "name": "...", "position": [...], "components": [...], "children": [...] }
// where listed components override the fields of the instance's component of that type (or are
// added), and children are appended.
// References are paths of names from the top of the file: in a template the root is "." and its
// children "Model", "Model/Wheel"; in a scene the first name is a root object. "Name[1]" picks the
// second sibling of that name.
#include <set>
#include <string>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

class Host;
class Scene;

// Objects one template or scene may hold once the templates it uses are expanded: far above the
// largest the game ships, low enough that templates which include each other many times over
// are refused before they fill memory.
constexpr int kMaxLoadedObjects = 20000;

class TemplateLoader {
public:
    TemplateLoader(Host& host, std::string file);
    // A prototype tree outside every scene; nullptr when the root is unusable or the tree would
    // hold more than kMaxLoadedObjects (one error, naming the file).
    SceneObject* buildTemplate(const Json& root);
    // Root objects in `scene`; the caller activates them. None past kMaxLoadedObjects.
    std::vector<SceneObject*> buildScene(const Json& objects, Scene* scene);
    int errorCount() const { return ctx_.errorCount(); }

private:
    SceneObject* buildObject(const Json& j, Scene* scene, Node* parent, const std::string& path);
    void applyPlacement(SceneObject& o, const Json& j);
    void applyComponents(SceneObject& o, const Json& list, const std::string& path);
    // Counts `n` more objects; false (with one error for the whole load) past the cap.
    bool addObjects(int n);
    Host& host_;
    LoadContext ctx_;
    std::set<std::string> missing_;
    int objects_ = 0;
    bool tooMany_ = false;
};

// The templates that a template file's root object, or a scene file's list of objects, names for
// its objects and their children, in file order (repeats included).
std::vector<std::string> templatesNamedIn(const Json& objects);

// The tree under `root` as a template file's JSON (references outside it are saved as null).
Json saveTree(const SceneObject& root);
// Writes saveTree(root) to `file`, atomically. Returns false (logged) on failure.
bool saveTemplateFile(const SceneObject& root, const std::string& file);
// JSON of one component's serialised fields, as saved in a template.
Json saveComponent(const Component& c, SaveContext& ctx);

}  // namespace engine

#pragma once
// A loaded scene: its name and root objects.
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    const std::vector<SceneObject*>& roots() const { return roots_; }

private:
    friend class Host;
    friend class SceneObject;
    friend class Node;
    std::string name_;
    std::vector<SceneObject*> roots_;
};

}  // namespace engine

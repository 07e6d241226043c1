#pragma once
// The level designer's formation tool that sits beside a group on its template. Completed with
// the level tools work; a group removes it when it starts, so it never acts in play.
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/resources.h"

class HelperEditZombieZone : public engine::Component {
    ENGINE_COMPONENT(HelperEditZombieZone, engine::Component)
public:
    // Zombies to lay out.
    int _Amount = 0;
    // The formation node: centre of the layout; its local scale's x and z are the area.
    engine::Ref<engine::Node> _Group;
    engine::TemplateRef _ZombiePrefab;
    // The zombies placed so far.
    std::vector<engine::Ref<engine::SceneObject>> _zomList;
    // True while a layout is being generated.
    bool _DoGenerate = false;

    static void describe(engine::TypeBuilder<Self>& t) {
        SERIALIZED(_Amount);
        SERIALIZED(_Group);
        SERIALIZED(_ZombiePrefab);
        SERIALIZED(_zomList);
        SERIALIZED(_DoGenerate);
    }
};

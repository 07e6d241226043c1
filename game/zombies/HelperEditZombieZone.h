#pragma once
// The level designer's formation tool beside a group (or zone) on its template: lays out a number
// of zombies one per frame, pushes each free of the others, then saves their positions into the
// group. It runs in edit mode too; a group removes it when it starts, so it never acts in play.
// Commands by name: "GenerateZombie", "SaveZombiePosition", "ClearZombie".
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"

class HelperEditZombieZone : public engine::Component {
    ENGINE_COMPONENT(HelperEditZombieZone, engine::Component)
public:
    static constexpr bool kRunsInEditMode = true;

    // ---- stored ----
    // Zombies to lay out; GenerateZombie caps it at 10 on a plain group.
    int _Amount = 0;
    // The formation node: centre of the layout; its local scale's x and z are the area.
    engine::Ref<engine::Node> _Group;
    engine::TemplateRef _ZombiePrefab;
    // The zombies placed so far.
    std::vector<engine::Ref<engine::SceneObject>> _zomList;
    // True while a layout is being generated.
    bool _DoGenerate = false;

    // ---- reset on reload ----
    // False while the last zombie is being pushed free of the others.
    bool _Createnew = true;
    int _Count = 0;
    int _RowCount = 0;
    int _ColumnCount = 0;
    engine::Ref<engine::SceneObject> _CurrentZom;
    // Angle step of the ring, degrees.
    float _Angle = 0.f;
    // Layout: true lays out a grid (zones of more than 10), false a ring.
    bool _ZoneExist = false;
    float _BonusRadius = 1.f;

    static void describe(engine::TypeBuilder<Self>& t);

    // Clears the placed zombies and starts a new layout: a ring of at most 10 on a plain group,
    // a grid of 15 columns on a zone of more than 10.
    virtual void GenerateZombie();
    // One placement step; runs every frame.
    virtual void GenerateSequence();
    // Hands the placed zombies' positions to the group on this object, then removes them.
    // With no placed zombies nothing changes.
    void SaveZombiePosition();
    // Removes the placed zombies.
    void ClearZombie();
    // True while a layout is still being generated (a query; nothing waits on it).
    bool IsGenerating() const { return _DoGenerate; }

    void update() override { GenerateSequence(); }

private:
    void DestroyPlaced();
};

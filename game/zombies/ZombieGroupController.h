#pragma once
// A zombie group: a scene object tagged "ZombieGroup" with a trigger volume, owning the zombies
// it clones (from saved positions or from a formation it lays out itself). While the car is
// inside the volume the zombies charge it; once it leaves, the group is complete and its zombies
// are removed. Creation and removal are spread over frames: 10 zombies in a routine's first
// frame, 11 in each later one.
#include <functional>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"

namespace engine {
class Collider;
}
class HelperEditZombieZone;
class ZombieController;

class ZombieGroupController : public engine::Component {
    ENGINE_COMPONENT(ZombieGroupController, engine::Component)
public:
    // ---- template ----
    // The design-time formation tool; removed when the group starts.
    engine::Ref<HelperEditZombieZone> _Helper;
    // The formation node: its local position is the formation's offset in the group, the x and
    // z of its local scale the width and depth of the formation area.
    engine::Ref<engine::Node> _Group;
    engine::TemplateRef _ZombiePrefab;
    // The group's zombies; entries stay after the zombies are destroyed (readers test them).
    std::vector<engine::Ref<ZombieController>> _ListZombieController;
    // Saved zombie positions, offsets from the group's own node.
    std::vector<engine::Vec3> _ZombiePosition;
    // Damage per contact handed to the zombies (0 or less: the default zombie damage).
    float _ZombieDmg = 1.f;
    // Zombies of the formation.
    int _Amount = 0;
    // A separate start trigger: when set, the group waits for DoGenerate instead of generating
    // when it starts.
    engine::Ref<engine::Collider> _InitZone;

    // ---- run time ----
    bool _CompleteZone = false;
    bool _CommandAttack = false;
    bool _DoGenerate = true;
    bool _Createnew = true;
    int _Count = 0;
    int _RowCount = 0;
    int _ColumnCount = 0;
    engine::Ref<engine::SceneObject> _CurrentZom;
    float _Angle = 0.f;
    // Layout: true lays out a grid, false a ring.
    bool _ZoneExist = true;
    float _BonusRadius = 1.f;

    static void describe(engine::TypeBuilder<Self>& t);

    // ---- read-only properties ----
    bool CompleteZone() const { return _CompleteZone; }
    bool CommandAttack() const { return _CommandAttack; }
    engine::Node* Group() const { return _Group.get(); }
    float ZombieDmg() const { return _ZombieDmg; }
    const std::vector<engine::Ref<ZombieController>>& ListZombieController() const { return _ListZombieController; }

    // Starts the saved-positions routine with damage 0.
    virtual void DoGenerate();
    // Routine: one zombie per saved position; the damage argument is not used (the zombies
    // take _ZombieDmg). Run it with startRoutine.
    virtual engine::Routine GenerateZombie(float damage);
    // Routine: moves _Group to groupPosition, takes damage and amount, then runs amount
    // formation steps. The caller runs it as a routine of its own component.
    virtual engine::Routine GenerateZombie(engine::Vec3 groupPosition, int amount, float damage);
    // The group sound (throttled by the sound manager).
    virtual void PlaySound();
    // One formation step: a new zombie in the next grid cell (or ring slot), nudged once away
    // from the zombies it overlaps.
    void GenerateSequence();
    // Stores the objects' positions relative to the group's node, then calls back; an empty
    // list changes nothing and does not call back.
    void SaveZombiePosition(const std::vector<engine::SceneObject*>& list, Callback callback);
    // Removes the first occurrence of `zombie` from the list.
    void RemoveFromList(ZombieController* zombie);
    // A random entry of the list (possibly thrown or gone), or null when the list is empty.
    ZombieController* GetZombie() const;

    // The car entering starts the charge; the car leaving completes the group. Only the car's
    // own volume counts (its body and slot colliders report the same volume again).
    void onTriggerEnter(const engine::TriggerEvent& e) override;
    void onTriggerExit(const engine::TriggerEvent& e) override;

protected:
    void start() override;
    // Clones one zombie at `position`, parents it to this group and registers it.
    ZombieController* CreateZombie(const engine::Vec3& position);
    engine::Routine DestroyZombie();
};

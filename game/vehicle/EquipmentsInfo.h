#pragma once
// Which equipment pieces a car holds. The director copies it from the old car to the new one on
// an upgrade; every holder keeps its own copy.
#include "engine/core/fields.h"

struct EquipmentsInfo {
    ENGINE_RECORD(EquipmentsInfo);

    // Front saw (slot _EquipmentLv1_FrontSaw).
    bool _HeadFrontSaw = false;
    // Head armour (slot _EquipmentLv1).
    bool _HeadAmour = false;
    // The two side saws (slots _EquipmentLv2Left and _EquipmentLv2Right).
    bool _Saw = false;
    // Grenade launcher (slot _EquipmentLv3).
    bool _Grenate = false;
    // Combat drone (no slot: the director calls the drone).
    bool _CombatDrone = false;

    // All flags false.
    EquipmentsInfo() = default;
    // Copies the five flags of origin; the two records change independently afterwards.
    EquipmentsInfo(const EquipmentsInfo& origin) = default;
    EquipmentsInfo& operator=(const EquipmentsInfo& origin) = default;
    // Copies the five flags of origin into this record.
    void Clone(const EquipmentsInfo& origin) { *this = origin; }

    friend bool operator==(const EquipmentsInfo&, const EquipmentsInfo&) = default;

    static void describe(engine::RecordBuilder<EquipmentsInfo>& t) {
        SERIALIZED(_HeadFrontSaw);
        SERIALIZED(_HeadAmour);
        SERIALIZED(_Saw);
        SERIALIZED(_Grenate);
        SERIALIZED(_CombatDrone);
    }
};

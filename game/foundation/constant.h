/*
 * Holds compile-time constants in a class that cannot be instantiated, so including it adds no
 * run-time state.
 */
#pragma once
// Process-wide tuning values: hit points, experience, damage and equipment time. Never written.
#include <array>

class Constant {
public:
    Constant() = delete;
    static constexpr float _UpgradeLv1Exp = 20.f;
    static constexpr float _UpgradeLv2Exp = 50.f;
    static constexpr float _UpgradeLv3Exp = 100.f;
    // The middle three entries repeat the three _UpgradeLv values, so change both together.
    static constexpr std::array<float, 5> _ExpArray = {0.f, 20.f, 50.f, 100.f, 100000.f};
    static constexpr float _DefaultStartHP = 125.f;
    static constexpr float _DefaultFuelvalue = 40.f;
    static constexpr float _DefaultObstacle = 30.f;
    static constexpr float _DefaultGear = 20.f;
    static constexpr float _DefaultLVUp = 100.f;
    static constexpr float _DefaultZombieDmg = 0.5f;
    static constexpr float _DefaultZombieHp = 1.f;
    static constexpr float _DefaultZombieBossHp = 10.f;
    // DoUpgrade gives a car this bonus times its level: 0, 25 or 50 on top of _DefaultStartHP.
    static constexpr float _DefaultBonusHp = 25.f;
    static constexpr float _DefaultEquipmentFunctionalTime = 10.f;
};

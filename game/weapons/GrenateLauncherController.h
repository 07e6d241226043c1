#pragma once
// The grenade turret of the launcher slot. Its own trigger volume is its range: zombie groups
// ("ZombieGroup") and zones ("ZombieZone") entering it become targets or wait in a queue. Every
// fixed step the turret closes on the target (or spins slowly with none); once it is exactly
// lined up and _CountDown has passed, a volley of grenades leaves its fire points in turn.
// It works only while its object is active, and keeps its state while hidden.
#include <deque>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/resources.h"
#include "engine/time/routine.h"

namespace engine {
class AudioSource;
}
class ZombieGroupController;
class ZombieZoneController;

class GrenateLauncherController : public engine::Component {
    ENGINE_COMPONENT(GrenateLauncherController, engine::Component)
public:
    // ---- template ----
    // The turret that turns; the fire points sit under it.
    engine::Ref<engine::Node> _Guns;
    // Fire points, used in turn.
    std::vector<engine::Ref<engine::Node>> _ListFirePoint;
    // Elevation handed to every grenade, degrees.
    float _GunHeightAngle = 25.28f;
    // Flight time of every grenade, seconds.
    float _TimeToTarget = 1.f;
    // Minimum seconds between the starts of two volleys.
    float _CountDown = 0.75f;
    // The grenade, carrying a GrenateBulletController.
    engine::TemplateRef _BulletPrefab;
    // Played at every shot.
    engine::Ref<engine::AudioSource> _FireSound;

    // ---- run time ----
    // A group or a zone (zones are groups too).
    engine::Ref<ZombieGroupController> _Target;
    // The target's position at the height of _Guns.
    engine::Vec3 _FallPoint{0.f};
    // Degrees between the turret and the aim, refreshed every fixed step; a volley needs exactly 0.
    float _RotateAngle = kNotAimed;
    // Seconds since the last volley started.
    float _TimeCount = 0.f;
    // Index of the last fire point used.
    int _SelectPointIndex = -1;
    // Groups that came into range while another target was held.
    std::deque<engine::Ref<ZombieGroupController>> _ListOnRange;
    // The zone in range, if any; it stays the target until it leaves.
    engine::Ref<ZombieZoneController> _ZoneOnRange;
    // Volleys may start only while set; a volley clears it, range entries and ClearTarget set it.
    bool _AllowFire = false;

    static void describe(engine::TypeBuilder<Self>& t);

    // Seconds between the shots of a volley.
    static constexpr float kShotDelay = 0.2f;
    // Zone cell points this close to the launcher (or closer) are not fired at.
    static constexpr float kZoneMinDistance = 10.f;
    // Idle spin of the turret, degrees per second.
    static constexpr float kIdleSpeed = 10.f;
    // _RotateAngle while the turret has not yet aimed at the current target (or has none).
    static constexpr float kNotAimed = 180.f;

    // Routine: one volley at _Target (3 shots at a group, 4 at a zone, kShotDelay apart, the
    // target read afresh at each shot), then ClearTarget. Does nothing while the car is in a
    // slow zone. Started by the launcher itself.
    engine::Routine Fire();
    // Turns _Guns about its own up axis at kIdleSpeed.
    void DoIdle();
    // Drops a group target (a zone stays until it leaves the range) and chooses the next one:
    // the zone in range, else from the queue. A chosen group without zombies or behind the
    // launcher is held for one frame and then dropped by a rescheduled "ClearTarget".
    void ClearTarget();

    // Counts time and starts a volley when the count is past _CountDown and the turret is lined up.
    void update() override;
    // Idles, or turns the turret toward the target and measures what is left to turn.
    void fixedUpdate() override;
    // Range bookkeeping for "ZombieGroup" and "ZombieZone" volumes; other tags are ignored.
    void onTriggerEnter(const engine::TriggerEvent& e) override;
    void onTriggerExit(const engine::TriggerEvent& e) override;

protected:
    void start() override;

private:
    // One grenade from fire point `from` at `fallPoint`.
    void Shoot(engine::Node& from, const engine::Vec3& fallPoint);
    bool warnedNoFirePoint_ = false;
};

#pragma once
// Start-up of the media side of the engine: component registration and the systems.
#include "engine/host/host.h"
#include "engine/media/animation.h"
#include "engine/media/audio.h"
#include "engine/media/input.h"
#include "engine/media/particles.h"
#include "engine/media/render.h"
#include "engine/media/ui.h"

namespace engine {

// Registers every media component type for templates and scenes. Call once at start-up;
// calling again does nothing.
void registerMediaComponents();

// Steps animators, clip players and particle effects after the components' updates (scaled
// game time) and clears the pointer's per-frame flags at the end of each frame.
class MediaSystem : public HostSystem {
public:
    explicit MediaSystem(Host& host) : host_(host) {}
    void afterUpdate() override;
    void endOfFrame() override;

private:
    Host& host_;
    // This frame's snapshots of the enabled lists, kept so that a frame allocates nothing.
    std::vector<Animator*> animators_;
    std::vector<ClipPlayer*> clipPlayers_;
    std::vector<ParticleEffect*> particleEffects_;
};

// Adds UiSystem, AudioSystem and MediaSystem to `host` (once per host), in that order.
void installMedia(Host& host);

}  // namespace engine

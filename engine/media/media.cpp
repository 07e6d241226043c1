/*
 * Registers the media components, installs the systems of a host and drives the per-frame
 * stepping. Each frame, afterUpdate() advances animators, then clip players, then particle
 * effects, and endOfFrame() resets the input flags once the frame has used them.
 */
#include "engine/media/media.h"

#include "engine/media/enabled_list.h"

namespace engine {
void registerMediaComponents() {
    registerComponent<MeshRenderer>();
    registerComponent<SpriteRenderer>();
    registerComponent<Camera>();
    registerComponent<DirectionalLight>();
    registerComponent<ParticleEffect>();
    registerComponent<AudioSource>();
    registerComponent<Canvas>();
    registerComponent<UiRect>();
    registerComponent<TextLabel>();
    registerComponent<Image>();
    registerComponent<Group>();
    registerComponent<Button>();
    registerComponent<Animator>();
    registerComponent<ClipPlayer>();
}
void MediaSystem::afterUpdate() {
    using media_detail::EnabledList;
    // One delta serves all three loops, so everything advances by the same game time.
    float dt = host_.time().deltaTime();
    // Snapshots: a clip event may destroy or enable other components while we go.
    EnabledList<Animator>::snapshot(host_, animators_);
    for (Animator* a : animators_) {
        Ref<Animator> ref(a);
        // An earlier step in this loop may have disabled this component since the snapshot, so its
        // state is checked again.
        if (ref && a->isActiveAndEnabled()) a->step(dt);
    }
    EnabledList<ClipPlayer>::snapshot(host_, clipPlayers_);
    for (ClipPlayer* p : clipPlayers_) {
        Ref<ClipPlayer> ref(p);
        if (ref && p->isActiveAndEnabled()) p->step(dt);
    }
    // Taken after the clip players have run, so an effect that one of them enabled is stepped in
    // this same frame.
    EnabledList<ParticleEffect>::snapshot(host_, particleEffects_);
    for (ParticleEffect* e : particleEffects_) {
        Ref<ParticleEffect> ref(e);
        if (ref && e->isActiveAndEnabled()) e->step(dt);
    }
}
void MediaSystem::endOfFrame() { beginInputFrame(); }
void installMedia(Host& host) {
    // Looking each system up first makes a repeated call on the same host add nothing.
    if (!host.system<UiSystem>()) host.addSystem<UiSystem>(host);
    if (!host.system<AudioSystem>()) host.addSystem<AudioSystem>(host);
    if (!host.system<MediaSystem>()) host.addSystem<MediaSystem>(host);
}
}  // namespace engine

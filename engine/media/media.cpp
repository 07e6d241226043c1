#include "engine/media/media.h"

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
void MediaSystem::afterUpdate() {}
void MediaSystem::endOfFrame() { beginInputFrame(); }
void installMedia(Host& host) {
    if (!host.system<UiSystem>()) host.addSystem<UiSystem>(host);
    if (!host.system<AudioSystem>()) host.addSystem<AudioSystem>(host);
    if (!host.system<MediaSystem>()) host.addSystem<MediaSystem>(host);
}
}  // namespace engine

/*
 * Turns the live scenes into a plain FrameDescription that the renderer can draw without knowing
 * about scene objects. fixedStep() records the pose of objects that carry a mesh or sprite
 * renderer, and build() later reads those records through placement() to draw them between the
 * last two steps. Both use the same depth-first walk and its stack, so neither may run inside the
 * other. Within build() the camera comes first, then the scene's components, then the UI, because
 * world-space panels and labels are placed from the camera already written to the frame.
 */
#include "engine/platform/scene_view.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/media/input.h"
#include "engine/media/particles.h"
#include "engine/media/render.h"
#include "engine/media/ui.h"

namespace engine {
namespace {

glm::vec4 toVec(const Colour& c) { return {c.r, c.g, c.b, c.a}; }

// Matches the exact, case-sensitive name of a built-in mesh. On false, kind is left untouched, and
// build() relies on that.
bool meshKindOf(const std::string& name, MeshKind& kind) {
    static constexpr std::pair<std::string_view, MeshKind> kinds[] = {
        {"Box", MeshKind::Box},   {"Sphere", MeshKind::Sphere}, {"Cylinder", MeshKind::Cylinder},
        {"Capsule", MeshKind::Capsule}, {"Plane", MeshKind::Plane}, {"Quad", MeshKind::Quad},
        {"Cone", MeshKind::Cone}, {"Wedge", MeshKind::Wedge}};
    for (auto& [n, k] : kinds)
        if (std::string_view(name) == n) {
            kind = k;
            return true;
        }
    return false;
}

// One blob per model: a renderer under another shadow-casting renderer adds none of its own.
bool castsOwnShadow(const MeshRenderer& r) {
    if (!r.castShadows()) return false;
    const TypeInfo& mesh = MeshRenderer::staticType();
    // Only ancestors are searched, up to the root. A car body with four wheels under it gets one
    // blob, while two renderers on the same object or on siblings keep one each.
    for (const Node* n = r.node().parent(); n; n = n->parent())
        for (auto& c : n->object().components())
            if (!c->destroyed() && c->type().isA(mesh) && c->enabled() && static_cast<const MeshRenderer&>(*c).castShadows())
                return false;
    return true;
}

// The next item of a list refilled every frame: earlier frames' items are reused, so their
// strings keep their storage.
template <class T>
T& nextItem(std::vector<T>& items, size_t& used) {
    // The reference is good only until the next call on the same list, since growing may move the
    // items. A reused item still holds last frame's values, so the caller must assign its fields
    // afresh, even those at their defaults.
    if (used == items.size()) items.emplace_back();
    return items[used++];
}

// Scale applies first, then rotation, then translation, so the scale follows the object's own
// axes.
Mat4 compose(const Vec3& p, const Quat& q, const Vec3& s) {
    return glm::translate(Mat4(1.f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.f), s);
}

}  // namespace

// Calls visit for live objects that are active in the hierarchy. The stack is a member, so visit
// must not start another walk on this view: that would clear the one in progress.
template <class Visit>
void SceneView::forEachActiveObject(Visit&& visit) {
    // A stack: the kept scene's roots go in first, each scene's in reverse, so that objects come
    // off depth first in scene order, the active scene's before the kept one's.
    walk_.clear();
    for (const Scene* scene : {&host_.keptScene(), &host_.activeScene()})
        for (auto it = scene->roots().rbegin(); it != scene->roots().rend(); ++it) walk_.push_back(*it);
    while (!walk_.empty()) {
        SceneObject& o = *walk_.back();
        walk_.pop_back();
        // Skipping here also drops the whole subtree, because children are pushed only after this
        // test.
        if (o.destroyed() || !o.activeInHierarchy()) continue;
        const Node& n = o.node();
        // Pushed last to first, so child 0 is on top and comes off next.
        for (int i = n.childCount() - 1; i >= 0; --i) walk_.push_back(&n.child(i)->object());
        visit(o);
    }
}

// Call once per fixed step, after that step's movement. A node moved later no longer matches its
// recorded version, and placement() then draws it at its current pose without smoothing.
void SceneView::fixedStep() {
    ++step_;
    const TypeInfo& meshType = MeshRenderer::staticType();
    const TypeInfo& spriteType = SpriteRenderer::staticType();
    forEachActiveObject([&](SceneObject& o) {
        // Disabled renderers count too, so a track is already there when one is enabled between
        // steps. Several renderers on one object share its track.
        bool drawn = false;
        for (auto& c : o.components())
            if (!c->destroyed() && (c->type().isA(meshType) || c->type().isA(spriteType))) {
                drawn = true;
                break;
            }
        if (!drawn) return;
        const Node& n = o.node();
        // Tracks sit by the object's handle slot; a slot's new owner has another generation.
        const Handle h = o.handle();
        Track& t = track(h.index);
        // Must be read before the generation is overwritten on the next line, or a reused slot
        // would look like the old object.
        const bool fresh = t.generation != h.generation;
        t.generation = h.generation;
        if (!fresh && t.step + 1 == step_ && t.version == n.version()) {
            // Not moved since the last step (most of the road): the placement is the one recorded.
            t.prevPosition = t.position;
            t.prevRotation = t.rotation;
            t.prevScale = t.scale;
            t.step = step_;
            return;
        }
        Vec3 p = n.position();
        Quat q = n.rotation();
        Vec3 s = n.lossyScale();
        // A new object, or one that missed a step (inactive for a while, say), has no usable
        // previous pose. Starting both poses here stops it sweeping in from a stale place.
        if (fresh || t.step + 1 != step_) {
            t.prevPosition = p;
            t.prevRotation = q;
            t.prevScale = s;
        } else {
            t.prevPosition = t.position;
            t.prevRotation = t.rotation;
            t.prevScale = t.scale;
        }
        t.position = p;
        t.rotation = q;
        t.scale = s;
        t.version = n.version();
        t.step = step_;
    });
}

// Finds or creates the track for a slot: slot 2 * kTrackPage + 5 is entry 5 of page 2. Pages are
// separate heap arrays, so growing the page list does not move existing tracks.
SceneView::Track& SceneView::track(uint32_t slot) {
    const size_t page = slot / kTrackPage;
    if (page >= tracks_.size()) tracks_.resize(page + 1);
    if (!tracks_[page]) tracks_[page] = std::make_unique<Track[]>(kTrackPage);
    return tracks_[page][slot % kTrackPage];
}

// Never allocates. A non-null result may still belong to an earlier owner of the slot, so callers
// must compare generations.
const SceneView::Track* SceneView::findTrack(uint32_t slot) const {
    const size_t page = slot / kTrackPage;
    return page < tracks_.size() && tracks_[page] ? &tracks_[page][slot % kTrackPage] : nullptr;
}

Mat4 SceneView::placement(const Node& n, float alpha) {
    if (interpolate_) {
        const Handle h = n.object().handle();
        // A node moved outside the fixed step (or never recorded) is drawn where it is.
        if (const Track* t = findTrack(h.index))
            if (t->generation == h.generation && t->step == step_ && t->version == n.version())
                return interpolatePose(t->prevPosition, t->prevRotation, t->prevScale, t->position, t->rotation, t->scale, alpha);
    }
    return compose(n.position(), n.rotation(), n.lossyScale());
}

// Starts from an empty frame, so no storage is reused; the overload below is the one for repeated
// calls.
FrameDescription SceneView::build(int width, int height) {
    FrameDescription f;
    build(width, height, f);
    return f;
}

void SceneView::build(int width, int height, FrameDescription& f) {
    {
        // Back to the defaults, keeping the lists' storage.
        FrameDescription defaults;
        // The old lists move into a fresh frame that then replaces f. Everything else is reset, so
        // without a main camera or light the struct's defaults apply, not last frame's values.
        std::swap(defaults.draws, f.draws);
        std::swap(defaults.particles, f.particles);
        std::swap(defaults.labels, f.labels);
        std::swap(defaults.ui, f.ui);
        f = std::move(defaults);
    }
    // Counts of items in use this frame; the lists may be longer until they are trimmed at the
    // end.
    size_t draws = 0, labels = 0, uiItems = 0;
    f.particles.clear();
    float alpha = host_.time().fixedStepAlpha();
    if (Camera* cam = Camera::main()) {
        Mat4 m = placement(cam->node(), alpha);
        f.cameraPosition = Vec3(m[3]);
        // The columns are normalised to strip the node's scale, which would otherwise distort the
        // extracted rotation.
        f.cameraRotation = glm::normalize(glm::quat_cast(glm::mat3(glm::normalize(Vec3(m[0])), glm::normalize(Vec3(m[1])),
                                                                   glm::normalize(Vec3(m[2])))));
        f.fovYDegrees = cam->fieldOfView();
        f.nearPlane = cam->nearPlane();
        f.farPlane = cam->farPlane();
        f.clearColour = toVec(cam->clearColour());
        // Fog covers the last 45% of the view: with a far plane at 200 it runs from 110 to 200.
        f.fogStart = cam->farPlane() * 0.55f;
        f.fogEnd = cam->farPlane();
    }
    if (DirectionalLight* light = DirectionalLight::main()) {
        f.lightDirection = light->direction();
        f.lightColour = Vec3(toVec(light->colour())) * light->intensity();
        f.ambient = Vec3(toVec(light->ambientColour()));
    }
    const TypeInfo& meshType = MeshRenderer::staticType();
    const TypeInfo& spriteType = SpriteRenderer::staticType();
    const TypeInfo& particleType = ParticleEffect::staticType();
    forEachActiveObject([&](SceneObject& o) {
        const Node& n = o.node();
        for (auto& c : o.components()) {
            if (c->destroyed() || !c->enabled()) continue;
            const TypeInfo& type = c->type();
            if (type.isA(meshType)) {
                auto* r = static_cast<MeshRenderer*>(c.get());
                DrawItem& d = nextItem(f.draws, draws);
                // Set before the lookup, so a name that is not built in keeps Box as its kind and
                // goes into file.
                d.mesh.kind = MeshKind::Box;
                if (meshKindOf(r->mesh(), d.mesh.kind)) d.mesh.file.clear();
                else d.mesh.file = r->mesh();
                d.model = placement(n, alpha);
                const Material& m = r->material();
                d.colour = toVec(m.colour);
                d.texture = m.texture;
                // Only the first offset entry is used.
                d.uvOffset = m.offsets.empty() ? Vec2(0.f) : m.offsets.front().offset;
                d.uvScale = Vec2(1.f);
                d.unlit = m.unlit;
                d.castShadow = castsOwnShadow(*r);
            } else if (type.isA(spriteType)) {
                auto* s = static_cast<SpriteRenderer*>(c.get());
                DrawItem& d = nextItem(f.draws, draws);
                d.mesh.kind = MeshKind::Quad;
                d.mesh.file.clear();
                d.model = placement(n, alpha);
                d.colour = toVec(s->colour());
                d.texture = s->sprite();
                d.uvOffset = Vec2(0.f);
                d.uvScale = Vec2(1.f);
                d.unlit = true;
                d.castShadow = false;
            } else if (type.isA(particleType)) {
                // Particle positions are passed on as they are, with neither the node's placement
                // nor alpha applied.
                for (const Particle& q : static_cast<ParticleEffect*>(c.get())->particles())
                    f.particles.push_back({q.position, q.size, toVec(q.colour)});
            }
        }
    });
    // World-space panels share a plane; later ones (bar fills over bar backgrounds) are nudged
    // toward the camera so that depth testing keeps their draw order.
    int worldLayer = 0;
    // The frame's camera looks along its local +Z, so -Z points back at the viewer.
    Vec3 towardCamera = f.cameraRotation * Vec3(0, 0, -1);
    // Pixels per world unit at one unit of depth: world-space text shrinks with distance like
    // the panels around it, so far labels do not run into each other.
    const float pixelsPerUnit =
        float(height) / (2.f * std::tan(glm::radians(std::max(f.fovYDegrees, 1.f)) * 0.5f));
    collectUi(host_, uiScratch_);
    for (const UiDrawItem& u : uiScratch_) {
        if (u.worldSpace) {
            if (u.kind == UiDrawItem::Kind::Text) {
                // Depth is measured along the view direction, not as straight distance, so text at
                // the screen's edge scales like text at its centre.
                const float depth = glm::dot(u.worldPosition - f.cameraPosition, -towardCamera);
                if (depth <= f.nearPlane) continue;  // behind the camera: not drawn
                LabelItem& l = nextItem(f.labels, labels);
                l.worldPosition = u.worldPosition;
                l.text = u.text;
                // Never below a readable 14 pixels: far labels stay legible yet small.
                l.pixelSize = std::max(14.f, u.fontPixels * u.worldScale * pixelsPerUnit / depth);
                l.colour = toVec(u.colour);
                l.bold = u.bold;
            } else {
                // A world-space panel or bar: a quad facing the camera, filled from its left edge.
                float fill = u.fillMethod == FillMethod::Horizontal ? u.fillAmount : 1.f;
                // Only a horizontal fill shortens the quad; with other fill methods it is drawn at
                // full width.
                Vec3 size(u.rect.width * u.worldScale, u.rect.height * u.worldScale, 1.f);
                Vec3 right = f.cameraRotation * Vec3(1, 0, 0);
                // Shifts the centre left by half the missing width. With width 4 and fill 0.25 the
                // shift is -1.5 and the quad is 1 wide, so it spans -2 to -1 and the left edge
                // stays put. The layer advances even for an empty bar, so the third panel is
                // always 0.06 units nearer.
                Vec3 centre = u.worldPosition + right * (size.x * (fill - 1.f) * 0.5f) +
                              towardCamera * (0.02f * float(++worldLayer));
                if (fill > 0.f) {
                    DrawItem& d = nextItem(f.draws, draws);
                    d.mesh.kind = MeshKind::Quad;
                    d.mesh.file.clear();
                    d.model = compose(centre, f.cameraRotation, Vec3(size.x * fill, size.y, 1.f));
                    d.colour = toVec(u.colour);
                    d.texture = u.sprite;
                    d.uvOffset = Vec2(0.f);
                    d.uvScale = Vec2(1.f);
                    d.unlit = true;
                    d.castShadow = false;
                }
            }
            continue;
        }
        UiItem& i = nextItem(f.ui, uiItems);
        i.kind = u.kind == UiDrawItem::Kind::Text ? UiItem::Kind::Text
                 : u.kind == UiDrawItem::Kind::Image ? UiItem::Kind::Image
                                                     : UiItem::Kind::Rect;
        i.min = u.rect.min();
        i.max = u.rect.max();
        i.colour = toVec(u.colour);
        i.sprite = u.sprite;
        // Without a fill method the amount is ignored and the item is drawn whole.
        i.fill = u.fillMethod == FillMethod::None ? 1.f : u.fillAmount;
        i.radial = u.fillMethod == FillMethod::Radial;
        i.text = u.text;
        i.fontPixels = u.fontPixels;
        i.align = u.alignment == TextAlignment::Left ? TextAlign::Left
                  : u.alignment == TextAlignment::Right ? TextAlign::Right
                                                        : TextAlign::Centre;
        i.bold = u.bold;
    }
    // Cuts off items left from a longer earlier frame: after 120 draws last time and 90 now, the
    // last 30 would otherwise be drawn again.
    f.draws.resize(draws);
    f.labels.resize(labels);
    f.ui.resize(uiItems);
    (void)width;
}

}  // namespace engine

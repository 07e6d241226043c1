#include "engine/media/ui.h"

#include <algorithm>
#include <deque>

#include "engine/log/log.h"
#include "engine/media/input.h"

namespace engine {

SafeMargins& safeMargins() {
    static SafeMargins margins;
    return margins;
}

namespace {

// A box in canvas space: reference pixels, y up, origin at the canvas's bottom-left corner.
struct Box {
    Vec2 min{0.f}, max{0.f};
    Vec2 size() const { return max - min; }
};

// Where an element sits: its box and the scale its children's offsets inherit.
struct Layout {
    const Canvas* canvas = nullptr;
    Box box;
    Vec2 scale{1.f};
};

// Each side is at least 1, so a screen size of zero cannot produce a zero scale that canvasBox
// would divide by.
Vec2 screenSize() {
    const PointerState& p = pointer();
    return {float(std::max(p.screenWidth, 1)), float(std::max(p.screenHeight, 1))};
}

// Screen pixels per reference pixel. A 1080 x 1920 screen with referenceWidth 720 gives 1.5. A
// 1920 x 1080 screen gives 2.67 by width, but a fitHeight of 1280 lowers it to 1080 / 1280 = 0.84.
// Without a canvas the reference width is 720, the same as Canvas's default.
float canvasScale(const Canvas* canvas) {
    float referenceWidth = canvas ? canvas->referenceWidth() : 720.f;
    float s = referenceWidth > 0.f ? screenSize().x / referenceWidth : 1.f;
    if (canvas && canvas->fitHeight() > 0.f && screenSize().y > 0.f) s = std::min(s, screenSize().y / canvas->fitHeight());
    return s;
}

// The canvas's own box in canvas space.
Box canvasBox(const Canvas* canvas) {
    if (canvas && !canvas->screenSpace()) return {{0.f, 0.f}, {canvas->referenceWidth(), canvas->referenceHeight()}};
    // The box follows the screen's shape, not the reference size: 1920 x 1080 at scale 0.84375 is
    // about 2276 x 1280 units, wider than a referenceWidth of 720.
    float s = canvasScale(canvas);
    return {{0.f, 0.f}, screenSize() / s};
}

// The first enabled component of type T on the object (no list built: this runs for every
// object each frame).
template <class T>
T* enabledOn(const SceneObject& o) {
    // isA also accepts types derived from T, and it is what makes the static_cast below valid.
    const TypeInfo& type = T::staticType();
    for (auto& c : o.components())
        if (!c->destroyed() && c->type().isA(type) && c->enabled()) return static_cast<T*>(c.get());
    return nullptr;
}

Canvas* enabledCanvasOn(const SceneObject& o) { return enabledOn<Canvas>(o); }

UiRect* enabledRectOn(const SceneObject& o) { return enabledOn<UiRect>(o); }

Canvas* nearestCanvas(const SceneObject& o) {
    // The search starts at the object itself, so an object holding an enabled canvas gets that
    // one. A disabled canvas is passed over and the search goes on above it.
    for (const Node* n = &o.node(); n; n = n->parent())
        if (Canvas* c = enabledCanvasOn(n->object())) return c;
    return nullptr;
}

// The safe part of the screen in canvas space.
Box safeBox(const Canvas* canvas) {
    Box b = canvasBox(canvas);
    if (canvas && !canvas->screenSpace()) return b;
    float s = canvasScale(canvas);
    const SafeMargins& m = safeMargins();
    // Margins are screen pixels, hence the division by the scale. With y up, the bottom margin
    // raises min and the top margin lowers max.
    b.min += Vec2(m.left, m.bottom) / s;
    b.max -= Vec2(m.right, m.top) / s;
    return b;
}

// Computes one element's box from its parent's layout. The order matters: safe area, anchors and
// offsets, the node's move, then the node's scale about the pivot.
Layout placeRect(const UiRect& r, const Layout& parent) {
    Box p = parent.box;
    if (r.safeArea()) {
        Box safe = safeBox(parent.canvas);
        p.min = glm::max(p.min, safe.min);
        // The outer max stops the box from turning inside out: a parent wholly outside the safe
        // area shrinks to zero size instead.
        p.max = glm::max(glm::min(p.max, safe.max), p.min);
    }
    Layout out;
    out.canvas = parent.canvas;
    Vec2 size = p.size();
    // Offsets need the inherited scale, while anchors do not because the parent's size already
    // includes it. In a 720 x 1280 parent at scale 1, anchors of 0.5 with offsets of -50 and 50
    // give (310, 590) to (410, 690).
    out.box.min = p.min + r.anchorMin() * size + r.offsetMin() * parent.scale;
    out.box.max = p.min + r.anchorMax() * size + r.offsetMax() * parent.scale;
    const Node& n = r.node();
    Vec2 move = Vec2(n.localPosition()) * parent.scale;
    out.box.min += move;
    out.box.max += move;
    Vec2 own = Vec2(n.localScale());
    // Taken after the move, so the pivot point stays put while the box grows around it: 310..410
    // with pivot 0.5 and scale 2 becomes 260..460.
    Vec2 pivot = out.box.min + r.pivot() * out.box.size();
    out.box.min = pivot + (out.box.min - pivot) * own;
    out.box.max = pivot + (out.box.max - pivot) * own;
    // Children measure anchors against the scaled box and use this product for their offsets and
    // moves, so scaling a node scales its whole subtree.
    out.scale = parent.scale * own;
    return out;
}

// Layout of an object from its canvas down (objects without a UiRect take their parent's).
Layout layoutOf(const SceneObject& o) {
    // An enabled canvas restarts the layout, so nothing above it affects the box, and it takes
    // precedence over a UiRect on the same object. walkUi makes the same choice; keep the two in
    // step, or screenRect() will differ from what is drawn.
    if (Canvas* c = enabledCanvasOn(o)) return {c, canvasBox(c), Vec2(1.f)};
    const Node* parentNode = o.node().parent();
    Layout parent = parentNode ? layoutOf(parentNode->object()) : Layout{nullptr, canvasBox(nullptr), Vec2(1.f)};
    if (UiRect* r = enabledRectOn(o)) return placeRect(*r, parent);
    return parent;
}

// Canvas-space box to a Rect: screen pixels for screen space, centred canvas units (y down)
// for world space.
Rect toRect(const Canvas* canvas, const Box& b) {
    // A negative node scale swaps min and max, so they are sorted here to keep width and height
    // from going negative.
    Box lo{glm::min(b.min, b.max), glm::max(b.min, b.max)};
    if (canvas && !canvas->screenSpace()) {
        Vec2 half(canvas->referenceWidth() * 0.5f, canvas->referenceHeight() * 0.5f);
        // Moves the origin to the canvas centre and flips y. On a 720 x 1280 canvas, (310, 590) to
        // (410, 690) becomes x -50, y -50, size 100 x 100.
        return {lo.min.x - half.x, half.y - lo.max.y, lo.max.x - lo.min.x, lo.max.y - lo.min.y};
    }
    float s = canvasScale(canvas);
    // The height is in canvas units, so the flip comes before scaling: a top edge at 690 of 1280
    // at scale 1.5 lands on row (1280 - 690) * 1.5 = 885.
    float height = canvasBox(canvas).max.y;
    return {lo.min.x * s, (height - lo.max.y) * s, (lo.max.x - lo.min.x) * s, (lo.max.y - lo.min.y) * s};
}

}  // namespace

// ---------------- canvas and layout ----------------

float Canvas::scale() const { return screenSpace_ ? canvasScale(this) : 1.f; }

Rect Canvas::rect() const {
    if (!screenSpace_) return {-referenceWidth_ * 0.5f, -referenceHeight_ * 0.5f, referenceWidth_, referenceHeight_};
    Vec2 s = screenSize();
    return {0.f, 0.f, s.x, s.y};
}

void UiRect::setAnchors(Vec2 min, Vec2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
}

void UiRect::setOffsets(Vec2 min, Vec2 max) {
    offsetMin_ = min;
    offsetMax_ = max;
}

Rect UiRect::screenRect() const {
    // Lays out the chain of ancestors on each call, so the result reflects the nodes as they are
    // now.
    Layout l = layoutOf(object());
    return toRect(l.canvas, l.box);
}

Canvas* UiRect::canvas() const { return nearestCanvas(object()); }

const std::vector<std::pair<int, const char*>>& EnumNames<TextAlignment>::names() {
    // The numbers must match the enumerators' values, which follow their declaration order.
    static const std::vector<std::pair<int, const char*>> n = {{0, "Left"}, {1, "Center"}, {2, "Right"}};
    return n;
}

const std::vector<std::pair<int, const char*>>& EnumNames<FillMethod>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}, {3, "Radial"}};
    return n;
}

// ---------------- groups ----------------

void Group::setAlpha(float a) { alpha_ = clamp01(a); }

GroupState groupStateOf(const SceneObject& object) {
    GroupState s;
    // Read straight from each object's components: this runs for every button every frame, and
    // a list of them per object would be a heap block each time.
    for (const Node* n = &object.node(); n; n = n->parent())
        for (const auto& c : n->object().components()) {
            if (c->destroyed() || !c->type().isA(Group::staticType())) continue;
            const Group* g = static_cast<const Group*>(c.get());
            if (!g->enabled()) continue;
            s.alpha *= g->alpha();
            s.interactable = s.interactable && g->interactable();
            s.blocksTouches = s.blocksTouches && g->blocksTouches();
        }
    return s;
}

float Group::effectiveAlpha() const { return groupStateOf(object()).alpha; }
bool Group::effectiveInteractable() const { return groupStateOf(object()).interactable; }
bool Group::effectiveBlocksTouches() const { return groupStateOf(object()).blocksTouches; }

// ---------------- handlers and buttons ----------------

namespace {
// The component of `target` a handler calls, or nullptr with the reason in `why`.
Component* handlerComponent(SceneObject& target, const std::string& component, const std::string& operation,
                            std::string& why) {
    // With no component named, the first live component offering the operation is taken, whether
    // or not it is enabled.
    if (component.empty()) {
        for (auto& c : target.components())
            if (!c->destroyed() && c->type().findOperation(operation)) return c.get();
        why = "no component of '" + target.name() + "' has an operation named '" + operation + "'";
        return nullptr;
    }
    const TypeInfo* type = TypeRegistry::instance().find(component);
    if (!type) {
        why = "unknown component type '" + component + "'";
        return nullptr;
    }
    Component* c = target.getComponent(*type);
    if (!c) {
        why = "'" + target.name() + "' has no " + component;
        return nullptr;
    }
    // Asks the named type, not the component's own type, so an operation that only a derived type
    // adds is not found through its base's name.
    if (!type->findOperation(operation)) {
        why = component + " has no operation named '" + operation + "'";
        return nullptr;
    }
    return c;
}
}  // namespace

bool Handler::run() const {
    // An empty operation means nothing is bound, so this returns without logging.
    if (operation.empty()) return false;
    SceneObject* t = target.get();
    if (!t) {
        log::error("handler '" + operation + "': its target is missing");
        return false;
    }
    std::string why;
    Component* c = handlerComponent(*t, component, operation, why);
    if (!c) {
        log::error("handler '" + operation + "': " + why);
        return false;
    }
    return c->invoke(operation);
}

void FieldCodec<Handler>::load(Handler& v, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) return reportTypeMismatch(ctx, "a handler {target, component, operation}", j);
    loadRecordFields(v, j, ctx);
    // An unbound handler is valid and needs no check.
    if (v.operation.empty()) return;
    // Runs after the target reference (queued first) has resolved.
    bool hasTarget = j.contains("target") && !j["target"].is_null();
    // The deferred check keeps this address, so the Handler must neither move nor be destroyed
    // before the deferred checks run.
    Handler* slot = &v;
    ctx.defer(
        [slot, hasTarget](LoadContext& c) {
            SceneObject* t = slot->target.get();
            if (!t) {
                // An unresolved path was reported already.
                if (!hasTarget) c.error("handler '" + slot->operation + "' has no target");
                return;
            }
            std::string why;
            if (!handlerComponent(*t, slot->component, slot->operation, why)) c.error("handler: " + why);
        },
        ctx.where);
}

Json FieldCodec<Handler>::save(const Handler& v, SaveContext& ctx) {
    Json o = Json::object();
    for (auto& f : recordFields<Handler>()) f.save(v, o[f.name], ctx);
    return o;
}

void FieldCodec<Handler>::copy(Handler& d, const Handler& s, CloneContext& ctx) {
    for (auto& f : recordFields<Handler>()) f.copy(d, s, ctx);
}

// The three conditions are independent: a button may be enabled and still be locked by a group
// above it.
bool Button::isInteractable() const {
    return interactable_ && isActiveAndEnabled() && groupStateOf(object()).interactable;
}

void Button::press() {
    if (!isInteractable()) return;
    // Counted before the handlers run, so a handler reading pressCount() sees this press included.
    ++pressCount_;
    Ref<Button> self(this);
    if (!onClick_.operation.empty()) onClick_.run();
    // The handler may have destroyed the button, and then listeners_ must not be read.
    if (!self) return;
    // A listener may add or clear listeners: run a copy.
    auto listeners = listeners_;
    // The loop touches only the local copy, so the remaining listeners still run if one of them
    // destroys the button. Empty functions are skipped because calling one throws.
    for (auto& l : listeners)
        if (l) l();
}

// ---------------- draw list and taps ----------------

namespace {

// The canvas roots of a walk, kept from frame to frame (one set for every kind of walk, so the
// first tap in play finds them made by the first frame's draw list) so a walk allocates
// nothing; a walk from inside a walk gets lists of its own.
constexpr size_t kCanvasRoots = 64;
struct WalkRoots {
    std::deque<std::vector<Canvas*>> lists;  // growing keeps the outer walks' lists in place
    size_t depth = 0;
};
WalkRoots& walkRoots() {
    static WalkRoots walks = [] {
        WalkRoots w;
        w.lists.resize(2);  // a walk and one inside it
        for (auto& l : w.lists) l.reserve(kCanvasRoots);
        return w;
    }();
    return walks;
}
// Made with the program: a headless game's first walk is its first tap, in play.
[[maybe_unused]] WalkRoots& g_walkRoots = walkRoots();

// Visits the enabled UI components of every canvas tree in draw order.
template <class Visit>
void walkUi(const Host& host, Visit&& visit) {
    WalkRoots& walks = walkRoots();
    if (walks.lists.size() <= walks.depth) {
        walks.lists.resize(walks.depth + 1);
        walks.lists.back().reserve(kCanvasRoots);
    }
    std::vector<Canvas*>& roots = walks.lists[walks.depth];
    roots.clear();
    host.forEachActiveObject([&](SceneObject& o) {
        Canvas* c = enabledCanvasOn(o);
        if (!c) return;
        const Node* p = o.node().parent();
        if (p && nearestCanvas(p->object())) return;  // nested canvases draw with their root
        roots.push_back(c);
    });
    // By sort order, keeping scene order among equals; an insertion sort, as the roots are few
    // (a stable sort would take a buffer from the heap).
    for (size_t i = 1; i < roots.size(); ++i) {
        Canvas* c = roots[i];
        size_t j = i;
        for (; j > 0 && roots[j - 1]->sortOrder() > c->sortOrder(); --j) roots[j] = roots[j - 1];
        roots[j] = c;
    }
    ++walks.depth;
    struct Leave {
        WalkRoots& w;
        ~Leave() { --w.depth; }
    } leave{walks};

    struct Walker {
        Visit& visit;
        void walk(SceneObject& o, const Layout& parent, GroupState groups) {
            if (o.destroyed() || !o.activeInHierarchy()) return;
            Layout here = parent;
            if (Canvas* c = enabledCanvasOn(o)) here = {c, canvasBox(c), Vec2(1.f)};
            else if (UiRect* r = enabledRectOn(o)) here = placeRect(*r, parent);
            for (auto& comp : o.components()) {
                if (comp->destroyed() || !comp->type().isA(Group::staticType())) continue;
                const Group* g = static_cast<const Group*>(comp.get());
                if (!g->enabled()) continue;
                groups.alpha *= g->alpha();
                groups.interactable = groups.interactable && g->interactable();
                groups.blocksTouches = groups.blocksTouches && g->blocksTouches();
            }
            if (groups.alpha <= 0.f) return;  // faded out: neither drawn nor touchable
            visit(o, here, groups);
            const Node& n = o.node();
            for (int i = 0; i < n.childCount(); ++i) walk(n.child(i)->object(), here, groups);
        }
    };
    Walker w{visit};
    for (Canvas* c : roots) w.walk(c->object(), Layout{}, GroupState{});
}

}  // namespace

std::vector<UiDrawItem> collectUi(const Host& host) {
    std::vector<UiDrawItem> items;
    collectUi(host, items);
    return items;
}

void collectUi(const Host& host, std::vector<UiDrawItem>& items) {
    items.clear();
    // The rectangle and world placement are computed once per object and shared by its items. An
    // object with both an Image and a TextLabel yields two items in component order.
    walkUi(host, [&](SceneObject& o, const Layout& l, const GroupState& g) {
        const Canvas* canvas = l.canvas;
        bool world = canvas && !canvas->screenSpace();
        Rect rect = toRect(canvas, l.box);
        float pixels = world ? 1.f : canvasScale(canvas);
        Vec3 worldPos(0.f);
        float worldScale = 1.f;
        if (world) {
            // The rectangle's centre is measured from the canvas centre, which is where the
            // canvas's node sits.
            Vec2 c = rect.centre();
            // Canvas units are y down in Rect; the canvas node's local y is up.
            worldPos = canvas->node().transformPoint(Vec3(c.x, -c.y, 0.f));
            worldScale = canvas->node().lossyScale().x;
        }
        for (auto& comp : o.components()) {
            if (comp->destroyed() || !comp->enabled()) continue;
            UiDrawItem item;
            if (auto* img = dynamic_cast<Image*>(comp.get())) {
                item.kind = img->sprite().empty() ? UiDrawItem::Kind::Rect : UiDrawItem::Kind::Image;
                item.colour = img->colour();
                item.sprite = img->sprite();
                item.fillMethod = img->fillMethod();
                item.fillAmount = img->fillAmount();
            } else if (auto* text = dynamic_cast<TextLabel*>(comp.get())) {
                item.kind = UiDrawItem::Kind::Text;
                item.colour = text->colour();
                item.text = text->text();
                // A font size of 32 on a canvas scale of 1.5 under a node scale of 2 gives 96
                // pixels. In world space the canvas factor is 1, so the size stays in canvas
                // units.
                item.fontPixels = text->fontSize() * pixels * l.scale.y;
                item.alignment = text->alignment();
                item.bold = text->bold();
            } else {
                continue;
            }
            item.rect = rect;
            item.alpha = g.alpha;
            item.colour.a *= g.alpha;
            item.worldSpace = world;
            item.worldPosition = worldPos;
            item.worldScale = worldScale;
            item.object = o.handle();
            items.push_back(std::move(item));
        }
    });
}

Component* UiSystem::hitAt(float x, float y) const {
    Component* top = nullptr;
    walkUi(host_, [&](SceneObject& o, const Layout& l, const GroupState& g) {
        // World-space canvases would need the camera's projection; they take no taps.
        if (!g.blocksTouches || (l.canvas && !l.canvas->screenSpace())) return;
        // Tests the element's own box alone, so a child reaching outside its parent can still be
        // hit there.
        if (!toRect(l.canvas, l.box).contains({x, y})) return;
        for (auto& comp : o.components()) {
            if (comp->destroyed() || !comp->enabled()) continue;
            auto* img = dynamic_cast<Image*>(comp.get());
            // Later visits overwrite earlier ones, which leaves the topmost element. A button
            // catches the tap even when it is not interactable, while a text label by itself does
            // not.
            if (dynamic_cast<Button*>(comp.get()) || (img && img->blocksTouches())) top = comp.get();
        }
    });
    return top;
}

Button* UiSystem::buttonAt(float x, float y) const {
    Component* hit = hitAt(x, y);
    if (!hit) return nullptr;
    for (const Node* n = &hit->node(); n; n = n->parent())
        for (auto& c : n->object().components()) {
            if (c->destroyed() || !c->type().isA(Button::staticType())) continue;
            auto* b = static_cast<Button*>(c.get());
            if (b->enabled()) return b->isInteractable() ? b : nullptr;
        }
    return nullptr;
}

bool UiSystem::catchesTap(float x, float y) const { return hitAt(x, y) != nullptr; }

void UiSystem::beforeUpdate() {
    const PointerState& p = pointer();
    if (p.pressedThisFrame) pressedOn_ = Ref<Button>(buttonAt(p.x, p.y));
    if (!p.releasedThisFrame) return;
    caughtFrame_ = host_.time().frameCount();
    caught_ = catchesTap(p.x, p.y);
    Button* began = pressedOn_.get();
    pressedOn_.reset();
    if (Button* b = buttonAt(p.x, p.y); b && b == began) b->press();
}

}  // namespace engine

#pragma once
// The user interface: canvases, laid-out rectangles, text, images, groups and buttons, plus the
// system that turns taps into button presses and the plain draw list the renderer reads.
//
// Layout units: anchors are fractions of the parent rectangle and offsets are reference pixels,
// both with y pointing UP (anchor (0, 0) is the parent's bottom-left corner). A screen-space
// canvas scales reference pixels by screenWidth / referenceWidth (portrait: the width always
// fits); with a fitHeight, by no more than screenHeight / fitHeight either, so that a
// landscape or short window still holds fitHeight reference pixels of height. Results (Rect) are screen pixels with (0, 0) at the top-left and y pointing DOWN, like
// the pointer. The screen size is the pointer's (engine/media/input.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/host/host.h"
#include "engine/media/colour.h"

namespace engine {

// A rectangle in screen pixels: top-left corner plus size.
struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Insets of the screen (pixels) that UI marked `safeArea` keeps clear: notches, rounded corners.
struct SafeMargins {
    float left = 0.f, right = 0.f, top = 0.f, bottom = 0.f;
};
// The one global setting, written by the platform.
SafeMargins& safeMargins();

// The root of a UI tree. Screen-space canvases cover the screen; world-space canvases are a
// referenceWidth x referenceHeight rectangle centred on their node, in node units, and follow
// it. Root canvases draw in sortOrder, then in scene order; a canvas inside another draws in its
// place in the outer tree and lays its elements out afresh on its own area. World-space canvases
// are drawn but take no taps.
class Canvas : public Component {
    ENGINE_COMPONENT(Canvas, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::screenSpace_>("screenSpace");
        t.template field<&Self::referenceWidth_>("referenceWidth");
        t.template field<&Self::referenceHeight_>("referenceHeight");
        t.template field<&Self::sortOrder_>("sortOrder");
        t.template field<&Self::fitHeight_>("fitHeight");
    }
    bool screenSpace() const { return screenSpace_; }
    float referenceWidth() const { return referenceWidth_; }
    float referenceHeight() const { return referenceHeight_; }
    int sortOrder() const { return sortOrder_; }
    // Reference pixels of height that always fit on the screen; 0: the width alone decides.
    float fitHeight() const { return fitHeight_; }
    void setFitHeight(float h) { fitHeight_ = h; }
    // Screen pixels per reference pixel (screen-space canvases).
    float scale() const;
    // The canvas area: the whole screen for screen space; for world space, the reference
    // rectangle in canvas units with the node at its centre (y down like every Rect).
    Rect rect() const;

private:
    bool screenSpace_ = true;
    float referenceWidth_ = 720.f;
    float referenceHeight_ = 1280.f;
    int sortOrder_ = 0;
    float fitHeight_ = 0.f;
};

// Placement of a UI element inside its parent element (the nearest ancestor with a UiRect, or
// the canvas). The rectangle spans from anchorMin + offsetMin to anchorMax + offsetMax; the
// node's local position (x, y, reference pixels, y up) moves it and the node's local scale (x, y)
// scales it about the pivot, down the tree, so UI can be animated through the node.
class UiRect : public Component {
    ENGINE_COMPONENT(UiRect, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::anchorMin_>("anchorMin");
        t.template field<&Self::anchorMax_>("anchorMax");
        t.template field<&Self::offsetMin_>("offsetMin");
        t.template field<&Self::offsetMax_>("offsetMax");
        t.template field<&Self::pivot_>("pivot");
        t.template field<&Self::safeArea_>("safeArea");
    }
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 offsetMin() const { return offsetMin_; }
    Vec2 offsetMax() const { return offsetMax_; }
    Vec2 pivot() const { return pivot_; }
    void setAnchors(Vec2 min, Vec2 max);
    void setOffsets(Vec2 min, Vec2 max);
    void setPivot(Vec2 pivot) { pivot_ = pivot; }
    // Keeps the element inside the safe margins of the screen (screen-space canvases only).
    bool safeArea() const { return safeArea_; }
    void setSafeArea(bool on) { safeArea_ = on; }
    // Where the element is, in pixels of the current screen (for a world-space canvas: in
    // canvas units, see Canvas::rect). Without a canvas above, the screen stands in for it.
    Rect screenRect() const;
    // The canvas this element belongs to (nearest above), or nullptr.
    Canvas* canvas() const;

private:
    Vec2 anchorMin_{0.5f};
    Vec2 anchorMax_{0.5f};
    Vec2 offsetMin_{-50.f};
    Vec2 offsetMax_{50.f};
    Vec2 pivot_{0.5f};
    bool safeArea_ = false;
};

enum class TextAlignment { Left, Center, Right };
template <>
struct EnumNames<TextAlignment> {
    static const std::vector<std::pair<int, const char*>>& names();
};

// One line (or several, split at '\n') of text, vertically centred in its UiRect.
class TextLabel : public Component {
    ENGINE_COMPONENT(TextLabel, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::text_>("text");
        t.template field<&Self::fontSize_>("fontSize");
        t.template field<&Self::colour_>("colour");
        t.template field<&Self::alignment_>("alignment");
        t.template field<&Self::bold_>("bold");
    }
    const std::string& text() const { return text_; }
    // Copied into the label's own storage, which it keeps, so a text set each frame allocates
    // only when it outgrows every text before it.
    void setText(std::string_view text) { text_.assign(text); }
    // Line height in reference pixels.
    float fontSize() const { return fontSize_; }
    void setFontSize(float size) { fontSize_ = size; }
    const Colour& colour() const { return colour_; }
    void setColour(const Colour& c) { colour_ = c; }
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment a) { alignment_ = a; }
    bool bold() const { return bold_; }

private:
    std::string text_;
    float fontSize_ = 32.f;
    Colour colour_;
    TextAlignment alignment_ = TextAlignment::Center;
    bool bold_ = false;
};

enum class FillMethod { None, Horizontal, Vertical, Radial };
template <>
struct EnumNames<FillMethod> {
    static const std::vector<std::pair<int, const char*>>& names();
};

// A tinted sprite (or a plain rectangle without one) filling its UiRect. With a fill method,
// only fillAmount of it shows, from the left (horizontal), the bottom (vertical), or as a pie
// clockwise from twelve o'clock (radial: a draining ring around a timer icon).
class Image : public Component {
    ENGINE_COMPONENT(Image, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::sprite_>("sprite");
        t.template field<&Self::colour_>("colour");
        t.template field<&Self::fillMethod_>("fillMethod");
        t.template field<&Self::fillAmount_>("fillAmount");
        t.template field<&Self::blocksTouches_>("blocksTouches");
    }
    const std::string& sprite() const { return sprite_; }
    void setSprite(std::string_view sprite) { sprite_.assign(sprite); }  // keeps its storage
    const Colour& colour() const { return colour_; }
    void setColour(const Colour& c) { colour_ = c; }
    FillMethod fillMethod() const { return fillMethod_; }
    void setFillMethod(FillMethod m) { fillMethod_ = m; }
    // Stored and handed to the renderer unchanged (the renderer clamps when drawing).
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float amount) { fillAmount_ = amount; }
    // A visible image that blocks touches swallows taps aimed at buttons under it.
    bool blocksTouches() const { return blocksTouches_; }
    void setBlocksTouches(bool b) { blocksTouches_ = b; }

private:
    std::string sprite_;
    Colour colour_;
    FillMethod fillMethod_ = FillMethod::None;
    float fillAmount_ = 1.f;
    bool blocksTouches_ = true;
};

// Fades and locks everything at and below its node. Alpha multiplies down the tree; interactable
// and blocksTouches AND down the tree. A group whose effective alpha is 0 hides its elements:
// they are not drawn and take no taps.
class Group : public Component {
    ENGINE_COMPONENT(Group, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::alpha_>("alpha");
        t.template field<&Self::interactable_>("interactable");
        t.template field<&Self::blocksTouches_>("blocksTouches");
    }
    float alpha() const { return alpha_; }
    // Clamped to [0, 1].
    void setAlpha(float alpha);
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // Off: elements below neither take nor block taps (taps go through to what lies under).
    bool blocksTouches() const { return blocksTouches_; }
    void setBlocksTouches(bool on) { blocksTouches_ = on; }

    // This group's value combined with every enabled group above it.
    float effectiveAlpha() const;
    bool effectiveInteractable() const;
    bool effectiveBlocksTouches() const;

private:
    float alpha_ = 1.f;
    bool interactable_ = true;
    bool blocksTouches_ = true;
};

// What the enabled groups at and above an object allow (all true, alpha 1 without groups).
struct GroupState {
    float alpha = 1.f;
    bool interactable = true;
    bool blocksTouches = true;
};
GroupState groupStateOf(const SceneObject& object);

// A bound call: the operation of the named component type on the target object.
struct Handler {
    ENGINE_RECORD(Handler);
    Ref<SceneObject> target;
    std::string component;  // "" = the first component of the target that has the operation
    std::string operation;
    static void describe(RecordBuilder<Handler>& t) {
        SERIALIZED(target);
        SERIALIZED(component);
        SERIALIZED(operation);
    }
    // Runs it. Returns false (logged) when the target, component or operation is missing.
    bool run() const;
};

// Loads like any record, then checks once the file's references are resolved that the target
// has the component and the operation: a mistake is a load error naming the file and object.
template <>
struct FieldCodec<Handler> {
    static void load(Handler& v, const Json& j, LoadContext& ctx);
    static Json save(const Handler& v, SaveContext& ctx);
    static void copy(Handler& d, const Handler& s, CloneContext& ctx);
};

// A tappable element: its UiRect is the hit area.
class Button : public Component {
    ENGINE_COMPONENT(Button, Component)
public:
    static void describe(TypeBuilder<Self>& t) {
        t.template field<&Self::interactable_>("interactable");
        t.template field<&Self::onClick_>("onClick");
        OPERATION(press);
    }
    bool interactable() const { return interactable_; }
    void setInteractable(bool on) { interactable_ = on; }
    // Own flag, active and enabled, and every group above interactable.
    bool isInteractable() const;
    const Handler& onClick() const { return onClick_; }
    void setOnClick(Handler h) { onClick_ = std::move(h); }
    // Extra listeners added in code, run after the bound handler in the order added.
    void addListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void clearListeners() { listeners_.clear(); }

    // Runs the bound handler (via Component::invoke), then the listeners. Does nothing when
    // not isInteractable(). A handler may destroy the button or load a scene.
    void press();
    // How many times press() ran its handlers.
    int pressCount() const { return pressCount_; }

private:
    bool interactable_ = true;
    Handler onClick_;
    std::vector<std::function<void()>> listeners_;
    int pressCount_ = 0;
};

// One thing to draw, in draw order, in screen pixels (world-space canvases: see worldSpace).
struct UiDrawItem {
    enum class Kind { Rect, Image, Text };
    Kind kind = Kind::Rect;
    Rect rect;
    Colour colour;       // alpha already multiplied by `alpha`
    float alpha = 1.f;   // the groups' effective alpha
    std::string sprite;  // Image
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.f;
    std::string text;    // Text
    float fontPixels = 32.f;
    TextAlignment alignment = TextAlignment::Center;
    bool bold = false;
    // World-space canvas: `rect` is in canvas units and worldPosition is the rect's centre in
    // the world; worldScale is world units per canvas unit.
    bool worldSpace = false;
    Vec3 worldPosition{0.f};
    float worldScale = 1.f;
    Handle object;       // the element's scene object
};

// Everything to draw, canvas by canvas in sortOrder, each tree depth first (parents under their
// children, earlier siblings under later ones). Hidden elements (inactive, disabled, alpha 0)
// are left out.
std::vector<UiDrawItem> collectUi(const Host& host);
// The same into `items`, reusing its storage.
void collectUi(const Host& host, std::vector<UiDrawItem>& items);

// Routes taps to buttons. The topmost element under the pointer that takes touches (a button,
// an image that blocks touches, under groups that block touches) catches it, and the nearest
// button at or above that element is the one it is on. A button is pressed only for a press that
// began on it while it was shown and interactable and that is released on it (both checked before
// the components' update): a finger that went down elsewhere (steering, or before a screen
// appeared under it) clicks nothing when it lifts. Anything else swallows the tap.
class UiSystem : public HostSystem {
public:
    explicit UiSystem(Host& host) : host_(host) {}
    void beforeUpdate() override;
    // The button a tap at (x, y) would press now, or nullptr (tests, the autoplay bot).
    Button* buttonAt(float x, float y) const;
    // True when something in the UI would catch a tap at (x, y) (game input can ignore it).
    bool catchesTap(float x, float y) const;
    // True when this frame's release was caught by the UI.
    bool tapCaughtThisFrame() const { return caughtFrame_ == host_.time().frameCount() && caught_; }

private:
    Component* hitAt(float x, float y) const;
    Host& host_;
    // The button the current press began on; null when it began elsewhere.
    Ref<Button> pressedOn_;
    bool caught_ = false;
    uint64_t caughtFrame_ = ~uint64_t(0);
};

}  // namespace engine

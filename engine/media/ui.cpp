#include "engine/media/ui.h"

namespace engine {
SafeMargins& safeMargins() { static SafeMargins m; return m; }
float Canvas::scale() const { return 1.f; }
Rect Canvas::rect() const { return {}; }
void UiRect::setAnchors(Vec2 min, Vec2 max) { anchorMin_ = min; anchorMax_ = max; }
void UiRect::setOffsets(Vec2 min, Vec2 max) { offsetMin_ = min; offsetMax_ = max; }
Rect UiRect::screenRect() const { return {}; }
Canvas* UiRect::canvas() const { return nullptr; }
const std::vector<std::pair<int, const char*>>& EnumNames<TextAlignment>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "Left"}, {1, "Center"}, {2, "Right"}};
    return n;
}
const std::vector<std::pair<int, const char*>>& EnumNames<FillMethod>::names() {
    static const std::vector<std::pair<int, const char*>> n = {{0, "None"}, {1, "Horizontal"}, {2, "Vertical"}};
    return n;
}
void Group::setAlpha(float a) { alpha_ = clamp01(a); }
float Group::effectiveAlpha() const { return alpha_; }
bool Group::effectiveInteractable() const { return interactable_; }
bool Group::effectiveBlocksTouches() const { return blocksTouches_; }
GroupState groupStateOf(const SceneObject&) { return {}; }
bool Handler::run() const { return false; }
void FieldCodec<Handler>::load(Handler&, const Json&, LoadContext&) {}
Json FieldCodec<Handler>::save(const Handler&, SaveContext&) { return Json::object(); }
void FieldCodec<Handler>::copy(Handler& d, const Handler& s, CloneContext&) { d = s; }
bool Button::isInteractable() const { return interactable_; }
void Button::press() {}
std::vector<UiDrawItem> collectUi(const Host&) { return {}; }
void UiSystem::beforeUpdate() {}
Button* UiSystem::buttonAt(float, float) const { return nullptr; }
bool UiSystem::catchesTap(float, float) const { return false; }
Component* UiSystem::hitAt(float, float) const { return nullptr; }
}  // namespace engine

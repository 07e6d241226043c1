#pragma once
// The loading overlay: in the loading scene it fades in by itself and then asks the director for
// the play scene; in the play scene it covers the screen while a level is rebuilt. Every fade
// advances once per fixed step by the fixed step time.
#include <optional>

#include "engine/core/fields.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"

namespace engine {
class Image;
class Group;
}  // namespace engine

class LoadingControler : public engine::Component {
    ENGINE_COMPONENT(LoadingControler, engine::Component)
public:
    // The icon in the middle; it grows and shrinks with the fade.
    engine::Ref<engine::Image> _GameIcon;
    // The overlay panel.
    engine::Ref<engine::Group> _BackGround;
    // Fade in by itself at start (the loading scene); false in the play scene.
    bool _ShowOnStart = true;
    // Kept for the scene files; nothing reads it.
    bool _OnAction = false;
    // Seconds into the running fade.
    float _TimeCount = 0.f;
    // Length of one fade.
    float _TimeMax = 0.2f;

    static void describe(engine::TypeBuilder<Self>& t);

    // Fades in (0.2 s wait, 0.2 s fade, 2 s hold), then calls CallBack if it holds an operation.
    void DoShow(Callback CallBack);
    // Fades out over 0.2 s, then lets the player touch (the director's DoAllowContact).
    void DoHide();
    // Fades out over 0.2 s, then calls CallBack if it holds an operation (touch is not allowed).
    void DoHide(Callback CallBack);

protected:
    void start() override;

private:
    // Without a callback (nullopt) the end of the show asks the director for the play scene and
    // the end of the hide allows touch; with one, the callback runs instead.
    engine::Routine ShowLoading(std::optional<Callback> CallBack);
    engine::Routine HideLoading(std::optional<Callback> CallBack);
    void setPanel(float alpha, bool shown);
    void setIconScale(float r);
};

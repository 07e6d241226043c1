#pragma once
// The warning sign shown when the car enters a warning zone: opens by scaling its height,
// holds, and folds away. Local scale (1, 0, 1) is folded, (1, 1, 1) open.
#include "engine/core/fields.h"
#include "engine/time/routine.h"
#include "game/foundation/callback.h"

class UIWarning : public engine::Component {
    ENGINE_COMPONENT(UIWarning, engine::Component)
public:
    static void describe(engine::TypeBuilder<Self>& t);

    // Folds away at once.
    void HardHide();
    // Opens over 0.2 s, holds 0.75 s, folds away over 0.2 s. A second call during the first runs
    // beside it; nothing stops a running one.
    void SmoothShow();
    // Folds away over 0.2 s.
    void SmoothHide();
    // Steps the local scale toward desSca once per fixed step over 0.2 s, ends exactly on desSca,
    // then (with a callback) waits timeCallBack seconds and calls it.
    engine::Routine AnimScale(engine::Vec3 desSca, float timeCallBack, Callback callback);

protected:
    void start() override;
};

/*
 * Forwards a fill rate to the bar's image, and does nothing while none is set.
 */
#include "game/ui/UIFillBar.h"

#include "engine/media/ui.h"

void UIFillBar::describe(engine::TypeBuilder<Self>& t) { SERIALIZED(_ImgFill); }

void UIFillBar::SetFill(float rate) {
    if (engine::Image* image = _ImgFill.get()) image->setFillAmount(rate);
}

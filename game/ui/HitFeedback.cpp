#include "game/ui/HitFeedback.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/host/host.h"
#include "engine/media/ui.h"

engine::Ref<HitFeedback> HitFeedback::_Instance;

namespace {
// The number's colour: a hot red, fading out over the last third of its life.
engine::Colour numberColour(float alpha) { return engine::Colour{1.f, 0.25f, 0.2f, alpha}; }
}  // namespace

void HitFeedback::describe(engine::TypeBuilder<Self>& t) {
    SERIALIZED(_Flash);
    SERIALIZED(_Numbers);
    SERIALIZED(_FlashTime);
    SERIALIZED(_NumberTime);
    SERIALIZED(_NumberRise);
    SERIALIZED(_MergeTime);
}

void HitFeedback::onCreate() { _Instance = engine::Ref<HitFeedback>(this); }

void HitFeedback::start() {
    shown_.assign(_Numbers.size(), Shown{});
    for (auto& text : _Numbers)
        if (text) text->object().setActive(false);
    if (_Flash) _Flash->setAlpha(0.f);
}

void HitFeedback::OnHit(float damage, engine::Node* car, engine::Vec3 offset, bool crowd) {
    if (!(damage > 0.f)) return;
    // A block or a tank flashes harder than one bite of a crowd.
    flash_ = std::max(flash_, crowd ? 0.45f : 0.8f);
    if (_Flash) _Flash->setAlpha(flash_);
    if (shown_.size() != _Numbers.size()) shown_.assign(_Numbers.size(), Shown{});
    if (shown_.empty() || !car) return;
    if (crowd) {
        const bool merge = sinceCrowdBite_ <= _MergeTime;
        sinceCrowdBite_ = 0.f;
        if (merge) {
            for (size_t i = 0; i < shown_.size(); ++i) {
                Shown& s = shown_[i];
                if (s.crowd && s.age >= 0.f && s.anchor.get() == car) {
                    s.damage += damage;
                    s.age = 0.f;  // the count stays up while bites go on
                    place(i);
                    return;
                }
            }
        }
    }
    // The next panel in turn: the oldest number gives way when all are up.
    const size_t i = next_ % shown_.size();
    next_ = i + 1;
    shown_[i] = Shown{engine::Ref<engine::Node>(car), offset, damage, 0.f, crowd};
    place(i);
}

void HitFeedback::place(size_t i) {
    engine::TextLabel* text = _Numbers[i].get();
    const Shown& s = shown_[i];
    engine::Node* anchor = s.anchor.get();
    if (!text) return;
    if (!anchor || s.age < 0.f || s.age >= _NumberTime) {
        text->object().setActive(false);
        return;
    }
    const float life = _NumberTime > 0.f ? s.age / _NumberTime : 1.f;
    // Up fast at first, then slowing: it pops out of the hit and hangs for a moment.
    const float rise = _NumberRise * (1.f - (1.f - life) * (1.f - life));
    text->object().setActive(true);
    text->object().node().setPosition(anchor->position() + s.offset + engine::Vec3(0.f, rise, 0.f));
    text->setText("-" + std::to_string(std::max(1L, std::lround(s.damage))));
    text->setColour(numberColour(std::clamp((1.f - life) * 3.f, 0.f, 1.f)));
}

void HitFeedback::update() {
    const float dt = host().time().deltaTime();
    sinceCrowdBite_ += dt;
    if (flash_ > 0.f) {
        flash_ = _FlashTime > 0.f ? std::max(0.f, flash_ - dt / _FlashTime) : 0.f;
        if (_Flash) _Flash->setAlpha(flash_);
    }
    for (size_t i = 0; i < shown_.size() && i < _Numbers.size(); ++i) {
        Shown& s = shown_[i];
        if (s.age < 0.f) continue;
        s.age += dt;
        if (s.age >= _NumberTime || !s.anchor) s.age = -1.f;
        place(i);
    }
}

std::vector<std::string> HitFeedback::LiveNumbers() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < shown_.size() && i < _Numbers.size(); ++i)
        if (shown_[i].age >= 0.f && _Numbers[i]) out.push_back(_Numbers[i]->text());
    return out;
}

#pragma once
// An operation without arguments or result handed to another component and called once when
// something ends. A callback bound to a component does nothing once that component is gone, so a
// timer that outlives the car cannot call into a destroyed car.
#include <functional>
#include <utility>

#include "engine/core/handle.h"
#include "engine/core/object.h"

class Callback {
public:
    Callback() = default;
    Callback(std::nullptr_t) {}
    // Calls target->method() if target still exists. Held without the heap, so that handing one
    // on in play (a button's press, an equipment's end) allocates nothing.
    template <class T>
    static Callback to(T* target, void (T::*method)()) {
        Callback c;
        c.target_ = engine::Ref<engine::Component>(target);
        c.method_ = static_cast<void (engine::Component::*)()>(method);
        return c;
    }
    // A free-standing operation (tests, screens that capture their own references).
    static Callback of(std::function<void()> f) {
        Callback c;
        c.call_ = std::move(f);
        return c;
    }
    explicit operator bool() const { return method_ || call_; }
    void operator()() const {
        if (method_) {
            if (engine::Component* t = target_.get()) (t->*method_)();
        } else if (call_) {
            call_();
        }
    }

private:
    engine::Ref<engine::Component> target_;
    void (engine::Component::*method_)() = nullptr;
    std::function<void()> call_;
};

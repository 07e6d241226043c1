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
    // Calls target->method() if target still exists.
    template <class T>
    static Callback to(T* target, void (T::*method)()) {
        Callback c;
        engine::Ref<T> ref(target);
        c.call_ = [ref, method] {
            if (T* t = ref.get()) (t->*method)();
        };
        return c;
    }
    // A free-standing operation (tests, screens that capture their own references).
    static Callback of(std::function<void()> f) {
        Callback c;
        c.call_ = std::move(f);
        return c;
    }
    explicit operator bool() const { return bool(call_); }
    void operator()() const {
        if (call_) call_();
    }

private:
    std::function<void()> call_;
};

#pragma once
// Calls of a component's named operation after a delay, keyed by the operation's name.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/type_info.h"

namespace engine {

class ScheduledCalls {
public:
    // With room for the calls of a level, so that scheduling in play allocates nothing.
    ScheduledCalls() {
        calls_.reserve(256);
        running_.reserve(256);
    }
    void add(Handle component, const OperationInfo* op, double due);
    void cancel(Handle component, std::string_view op);
    void cancelAll(Handle component);
    bool pending(Handle component, std::string_view op) const;
    // The due time of the earliest pending call of `op` on `component`, or a negative value.
    double due(Handle component, std::string_view op) const;
    // Runs every call due at `now`, earliest first (ties in the order they were made). Calls made
    // while running wait for the next time this runs, even with no delay. Calls whose component is
    // gone are dropped.
    void runDue(double now);
    size_t size() const { return calls_.size(); }

private:
    struct Call {
        Handle component;
        const OperationInfo* op;
        double due;
        uint64_t order;
        bool cancelled = false;
    };
    std::vector<Call> calls_;
    std::vector<Call> running_;  // the batch being run; cancels reach it too
    uint64_t nextOrder_ = 0;
};

}  // namespace engine

/*
 * Reports problems in loaded files as counted log errors and postpones reference lookups until the
 * objects exist. Codecs queue closures with defer while fields load; resolveAll then runs them,
 * restoring each one's path so a late error still names its field. A refused rotation leaves the
 * old value untouched.
 */
#include "engine/core/fields.h"

#include <cmath>

#include "engine/core/untrusted.h"
#include "engine/log/log.h"

namespace engine {

void LoadContext::error(const std::string& message) {
    ++errors_;
    // Names, keys and values in the message come from the file: one error stays one short line.
    log::error(file_ + ": " + (where.empty() ? "" : shortText(where, 100) + ": ") + shortText(message, 160));
}

// The reference codec captures the field's address, so the field must not move before resolveAll
// runs.
void LoadContext::defer(std::function<void(LoadContext&)> resolve, std::string at) {
    pending_.emplace_back(std::move(resolve), std::move(at));
}

void LoadContext::resolveAll() {
    // Emptying the queue first lets a resolver call defer without disturbing this loop; such
    // entries wait for the next resolveAll.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& [resolve, at] : pending) {
        where = at;
        resolve(*this);
    }
}

void SaveContext::warn(const std::string& message) {
    log::warn("save: " + (where.empty() ? "" : where + ": ") + message);
}

void reportTypeMismatch(LoadContext& ctx, const char* expected, const Json& got) {
    ctx.error(std::string("expected ") + expected + ", got " + jsonExcerpt(got));
}

void FieldCodec<Quat>::load(Quat& v, const Json& j, LoadContext& ctx) {
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        for (auto& e : j)
            if (!e.is_number() || !std::isfinite(e.get<double>()) || std::fabs(e.get<double>()) > 1e30)
                return reportTypeMismatch(ctx, "a rotation of finite numbers", j);
        if (j.size() == 3) v = fromEuler(Vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()));
        else {
            // Saved rotations are unit already; normalising them again would change their bits.
            Quat q(j[3].get<float>(), j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
            float len = glm::length(q);
            if (!(len > 1e-6f)) return reportTypeMismatch(ctx, "a rotation (a zero quaternion is none)", j);
            // [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1]; a length of 1.00005 is kept as
            // read.
            v = std::fabs(len - 1.f) > 1e-4f && len > 0.f ? q / len : q;
        }
        return;
    }
    reportTypeMismatch(ctx, "a rotation ([x, y, z] degrees or [x, y, z, w])", j);
}

}  // namespace engine

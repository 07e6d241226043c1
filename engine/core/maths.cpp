/*
 * Builds rotations from an axis, Euler angles or a direction, blends and compares them, and reads
 * them back as angles. The functions share no state. fromEuler and toEuler must change together,
 * because toEuler picks matrix elements that fit only the order y * x * z.
 */
#include "engine/core/maths.h"

#include <cmath>

namespace engine {

Quat angleAxis(float degrees, const Vec3& axis) {
    float len = glm::length(axis);
    if (len <= 0.f) return kIdentityRotation;
    return glm::angleAxis(glm::radians(degrees), axis / len);
}

Quat fromEuler(const Vec3& d) {
    Quat qx = glm::angleAxis(glm::radians(d.x), Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(glm::radians(d.y), Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(glm::radians(d.z), Vec3(0, 0, 1));
    // The rightmost factor acts first, so z turns before x and x before y.
    return qy * qx * qz;
}

static float wrapDegrees(float a) {
    a = std::fmod(a, 360.f);
    if (a < 0.f) a += 360.f;
    // A tiny negative such as -1e-9 rounds to exactly 360 once 360 is added; this brings it back
    // to 0.
    if (a >= 360.f) a -= 360.f;
    return a;
}

Vec3 toEuler(const Quat& q) {
    // Rotation matrix of q = Ry * Rx * Rz; read the angles back from its elements.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row].
    float sx = -m[2][1];
    // Rounding can push sx just past 1, where asin would return NaN.
    sx = sx > 1.f ? 1.f : (sx < -1.f ? -1.f : sx);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Close to x = 90 or -90 degrees, y and z turn about the same axis, so y takes the whole
        // turn.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.f;
    }
    return {wrapDegrees(glm::degrees(x)), wrapDegrees(glm::degrees(y)), wrapDegrees(glm::degrees(z))};
}

Quat lookRotation(const Vec3& direction, const Vec3& up) {
    float len = glm::length(direction);
    if (len <= 1e-12f) return kIdentityRotation;
    Vec3 f = direction / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Looking straight up or down: any right vector perpendicular to f will do.
        r = glm::cross(Vec3(0, 0, 1), f);
        // Reached when f lies along z as well, for example with both `up` and `direction` on z.
        if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: x, y, z axes
    return glm::normalize(glm::quat_cast(m));
}

Quat nlerp(const Quat& from, const Quat& to, float t) {
    t = clamp01(t);
    Quat b = to;
    // q and -q are the same rotation; the flip picks the shorter arc.
    if (glm::dot(from, to) < 0.f) b = -to;
    Quat r(from.w + (b.w - from.w) * t, from.x + (b.x - from.x) * t, from.y + (b.y - from.y) * t,
           from.z + (b.z - from.z) * t);
    float len = std::sqrt(r.w * r.w + r.x * r.x + r.y * r.y + r.z * r.z);
    if (len <= 0.f) return to;
    return Quat(r.w / len, r.x / len, r.y / len, r.z / len);
}

float angleBetween(const Quat& a, const Quat& b) {
    float d = std::fabs(glm::dot(a, b));
    d = d < 1.f ? d : 1.f;
    // Differences below about 0.16 degrees read as 0.
    if (d > 0.999999f) return 0.f;
    return 2.f * std::acos(d) * 57.29578f;
}

}  // namespace engine

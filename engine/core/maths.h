#pragma once
// Vector and rotation helpers over glm. World axes: x right, y up, z forward; angles in degrees.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Quat kIdentityRotation{1.f, 0.f, 0.f, 0.f};

// Rotation of `degrees` about `axis` (normalised here); positive turns +z toward +x about +y.
Quat angleAxis(float degrees, const Vec3& axis);

// Rotation from Euler angles in degrees, applied about z, then x, then y.
Quat fromEuler(const Vec3& degrees);
// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of fromEuler.
Vec3 toEuler(const Quat& rotation);

// Rotation whose +z points along `direction` with +y as close to `up` as possible.
// A zero direction gives the identity.
Quat lookRotation(const Vec3& direction, const Vec3& up = Vec3(0, 1, 0));

// Normalised linear interpolation on the shorter arc; t is clamped to [0, 1].
Quat nlerp(const Quat& from, const Quat& to, float t);

// Angle in degrees between two unit rotations: 0 when |dot| > 0.999999 as a float,
// otherwise 2 acos(min(|dot|, 1)) in degrees.
float angleBetween(const Quat& a, const Quat& b);

inline float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

}  // namespace engine

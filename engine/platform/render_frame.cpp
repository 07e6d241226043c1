/*
 * Turns a frame's camera settings into matrices and blends object poses for drawing. Projecting a
 * point to pixels runs through the same view and projection functions that the renderer uses, so
 * labels and meshes agree for a given frame and viewport size. Nothing here holds state or calls
 * GL.
 */
#include "engine/platform/render_frame.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

glm::mat4 viewMatrix(const FrameDescription& frame) {
  // The game's camera looks along its +z; GL's view space looks along -z, so the
  // last step mirrors z. That mirror is why the renderer treats clockwise
  // triangles as front faces.
  const glm::mat4 toCamera = glm::mat4_cast(glm::conjugate(glm::normalize(frame.cameraRotation))) *
                             glm::translate(glm::mat4(1.0f), -frame.cameraPosition);
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * toCamera;
}

glm::mat4 projectionMatrix(const FrameDescription& frame, float aspect) {
  const float nearPlane = std::max(frame.nearPlane, 1e-4f);
  // Keeps 0 < near < far, because the projection divides by their difference: near 0.3 with far
  // 0.1 gives far 0.3003.
  const float farPlane = std::max(frame.farPlane, nearPlane * 1.001f);
  if (frame.orthographicHeight > 0.0f) {
    const float h = frame.orthographicHeight / 2, w = h * std::max(aspect, 1e-4f);
    return glm::ortho(-w, w, -h, h, nearPlane, farPlane);
  }
  const float fov = std::clamp(frame.fovYDegrees, 1.0f, 179.0f);
  return glm::perspective(glm::radians(fov), std::max(aspect, 1e-4f), nearPlane, farPlane);
}

bool worldToScreen(const FrameDescription& frame, int width, int height, const glm::vec3& world,
                   glm::vec2& pixel) {
  if (width <= 0 || height <= 0) return false;
  const glm::vec4 clip = projectionMatrix(frame, float(width) / float(height)) * viewMatrix(frame) *
                         glm::vec4(world, 1.0f);
  // In perspective w is the depth in front of the camera, so this rejects points behind it or on
  // its plane before the divide. Orthographic w is 1, so those points pass.
  if (clip.w <= 1e-6f) return false;
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  pixel.x = (ndc.x * 0.5f + 0.5f) * float(width);
  // Flips y: the top of the view (ndc 1) becomes row 0 and the bottom (-1) becomes height.
  pixel.y = (0.5f - ndc.y * 0.5f) * float(height);
  return true;
}

glm::mat4 interpolatePose(const glm::vec3& prevPos, const glm::quat& prevRot,
                          const glm::vec3& prevScale, const glm::vec3& curPos,
                          const glm::quat& curRot, const glm::vec3& curScale, float alpha) {
  const float t = std::clamp(alpha, 0.0f, 1.0f);
  const glm::vec3 pos = glm::mix(prevPos, curPos, t);
  const glm::vec3 scale = glm::mix(prevScale, curScale, t);
  // slerp takes the angle from a dot product, which is only right for unit quaternions.
  const glm::quat rot = glm::normalize(glm::slerp(glm::normalize(prevRot), glm::normalize(curRot), t));
  return glm::translate(glm::mat4(1.0f), pos) * glm::mat4_cast(rot) *
         glm::scale(glm::mat4(1.0f), scale);
}

}  // namespace engine

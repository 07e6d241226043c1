#pragma once
// Contacts between a capsule and a box, made directly from the two shapes instead of by Bullet's
// general convex test (GJK), which is the dearest part of a crowd's step: every standing body is a
// capsule on a ground box. Registered with the world's dispatcher for both orders of the pair.
#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

// One contact: the point on the box's surface, the normal there pointing out of the box towards
// the capsule, and the signed distance along it (negative when they overlap).
struct CapsuleBoxContact {
    btVector3 pointOnBox{0, 0, 0};
    btVector3 normal{0, 1, 0};
    btScalar depth = 0;
};

// The contacts of a capsule (its segment along `axis` of its frame, half as long as
// `halfHeight`, grown by `radius`) with a solid box of half extents `halfExtents`, at most two,
// none farther apart than `maxDistance`. Returns how many were written to `out`.
//
// Apart, the nearest points give the contact; against a face, both ends of the part of the
// segment over that face get one, so that a capsule lying on a face rests on two points. When the
// segment enters the box, the capsule is pushed out along the axis of least overlap (a face of the
// box, or across the segment and an edge).
int capsuleBoxContacts(const btTransform& capsule, int axis, btScalar halfHeight, btScalar radius,
                       const btTransform& box, const btVector3& halfExtents, btScalar maxDistance,
                       CapsuleBoxContact out[2]);

// Makes the dispatcher use capsuleBoxContacts for every capsule-box pair, compound children too.
void registerCapsuleBox(btCollisionDispatcher& dispatcher);

}  // namespace engine::physics_detail

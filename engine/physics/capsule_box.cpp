// Capsule-box contacts: the geometry in the box's frame, and the collision algorithm that hands
// its contacts to Bullet's manifolds.
#include "engine/physics/capsule_box.h"

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {
namespace {

// Below this distance the segment counts as touching the box, where the direction between the
// nearest points is too short to trust: the overlap test gives the normal instead.
constexpr btScalar kTouching = btScalar(1e-4);
// A face's axis wins over an edge's unless the edge's overlap is clearly smaller, so a capsule
// resting across a face's border does not flip between the two from one step to the next.
constexpr btScalar kFacePreference = btScalar(0.95);
// Two points on a face closer than this are one point to Bullet's manifold (its default contact
// breaking threshold), which would keep the later: only the deeper is given.
constexpr btScalar kSamePoint = btScalar(0.02);

btScalar outsideSquared(const btVector3& p, const btVector3& h) {
    btScalar sum = 0;
    for (int i = 0; i < 3; ++i) {
        const btScalar o = std::abs(p[i]) - h[i];
        if (o > 0) sum += o * o;
    }
    return sum;
}

// The parameter in [0, 1] of the point of segment a + t d nearest the solid box. The squared
// distance is a convex piecewise quadratic in t, smooth between the crossings of the box's slab
// planes: minimised on each piece.
btScalar nearestOnSegment(const btVector3& a, const btVector3& d, const btVector3& h, btScalar& distanceSquared) {
    btScalar cuts[8] = {0};  // 0, the crossings in order, 1
    int n = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) continue;
        for (const btScalar side : {-h[i], h[i]}) {
            const btScalar t = (side - a[i]) / d[i];
            if (t > 0 && t < 1) {
                int j = n++;
                for (; j > 1 && cuts[j - 1] > t; --j) cuts[j] = cuts[j - 1];
                cuts[j] = t;
            }
        }
    }
    cuts[n++] = 1;
    btScalar best = 0, bestSquared = outsideSquared(a, h);
    for (int k = 0; k + 1 < n; ++k) {
        const btScalar lo = cuts[k], hi = cuts[k + 1];
        if (hi <= lo) continue;
        const btVector3 mid = a + d * ((lo + hi) * btScalar(0.5));
        btScalar num = 0, den = 0;
        for (int i = 0; i < 3; ++i) {
            if (mid[i] > h[i]) num += (a[i] - h[i]) * d[i];
            else if (mid[i] < -h[i]) num += (a[i] + h[i]) * d[i];
            else continue;
            den += d[i] * d[i];
        }
        const btScalar t = den > 0 ? std::clamp(-num / den, lo, hi) : (lo + hi) * btScalar(0.5);
        const btScalar s = outsideSquared(a + d * t, h);
        if (s < bestSquared) {
            best = t;
            bestSquared = s;
        }
    }
    const btScalar atEnd = outsideSquared(a + d, h);
    if (atEnd < bestSquared) {
        best = 1;
        bestSquared = atEnd;
    }
    distanceSquared = bestSquared;
    return best;
}

// Contacts of the segment's part over face `axis` on side `side` (+1 or -1): both ends of the
// part inside the face's other two slabs. Returns how many (0 when no part is over the face).
int faceContacts(const btVector3& a, const btVector3& d, const btVector3& h, int axis, btScalar side,
                 btScalar radius, btScalar maxDistance, CapsuleBoxContact out[2]) {
    btScalar lo = 0, hi = 1;
    for (const int m : {(axis + 1) % 3, (axis + 2) % 3}) {
        if (std::abs(d[m]) < btScalar(1e-12)) {
            if (std::abs(a[m]) > h[m]) return 0;
            continue;
        }
        btScalar t0 = (-h[m] - a[m]) / d[m], t1 = (h[m] - a[m]) / d[m];
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
    }
    if (lo > hi) return 0;
    btVector3 normal(0, 0, 0);
    normal[axis] = side;
    int n = 0;
    // One end when the part is a point (the segment crosses the face's slabs end-on).
    const int ends = hi - lo > btScalar(1e-6) ? 2 : 1;
    for (int e = 0; e < ends; ++e) {
        btVector3 p = a + d * (e == 0 ? lo : hi);
        const btScalar depth = side * p[axis] - h[axis] - radius;
        if (depth > maxDistance) continue;
        p[axis] = side * h[axis];
        out[n++] = CapsuleBoxContact{p, normal, depth};
    }
    if (n == 2 && (out[0].pointOnBox - out[1].pointOnBox).length2() < kSamePoint * kSamePoint) {
        if (out[1].depth < out[0].depth) out[0] = out[1];
        n = 1;
    }
    return n;
}

// The nearest points of segments p + s u and q + t v (s, t in [0, 1]).
void nearestOfSegments(const btVector3& p, const btVector3& u, const btVector3& q, const btVector3& v,
                       btVector3& onFirst, btVector3& onSecond) {
    const btVector3 w = p - q;
    const btScalar a = u.dot(u), b = u.dot(v), c = v.dot(v), d = u.dot(w), e = v.dot(w);
    const btScalar den = a * c - b * b;
    btScalar s = den > btScalar(1e-12) ? std::clamp((b * e - c * d) / den, btScalar(0), btScalar(1)) : 0;
    btScalar t = c > btScalar(1e-12) ? (b * s + e) / c : 0;
    if (t < 0 || t > 1) {
        t = std::clamp(t, btScalar(0), btScalar(1));
        s = a > btScalar(1e-12) ? std::clamp((b * t - d) / a, btScalar(0), btScalar(1)) : 0;
    }
    onFirst = p + u * s;
    onSecond = q + v * t;
}

// The segment a + t d enters the box: out along the axis of least overlap.
int overlapContacts(const btVector3& a, const btVector3& d, const btVector3& h, btScalar radius,
                    btScalar maxDistance, CapsuleBoxContact out[2]) {
    const btVector3 b = a + d;
    int faceAxis = 0;
    btScalar faceSide = 1, facePush = SIMD_INFINITY;
    for (int i = 0; i < 3; ++i) {
        const btScalar up = h[i] - std::min(a[i], b[i]);    // to leave through the +i face
        const btScalar down = std::max(a[i], b[i]) + h[i];  // through the -i face
        const btScalar push = std::min(up, down);
        if (push < facePush) {
            facePush = push;
            faceAxis = i;
            faceSide = up <= down ? 1 : -1;
        }
    }
    int edgeAxis = -1;
    btVector3 edgeNormal(0, 0, 0);
    btScalar edgePush = SIMD_INFINITY;
    const btScalar length2 = d.length2();
    for (int i = 0; length2 > btScalar(1e-12) && i < 3; ++i) {
        btVector3 axis(0, 0, 0);
        axis[i] = 1;
        btVector3 n = d.cross(axis);
        const btScalar n2 = n.length2();
        if (n2 < btScalar(1e-6) * length2) continue;  // the segment runs along this edge direction
        n /= std::sqrt(n2);
        const btScalar reach = h.x() * std::abs(n.x()) + h.y() * std::abs(n.y()) + h.z() * std::abs(n.z());
        const btScalar along = a.dot(n);
        if (along < 0) n = -n;
        const btScalar push = reach - std::abs(along);
        if (push < edgePush) {
            edgePush = push;
            edgeAxis = i;
            edgeNormal = n;
        }
    }
    if (edgeAxis < 0 || edgePush >= facePush * kFacePreference) {
        const int n = faceContacts(a, d, h, faceAxis, faceSide, radius, maxDistance, out);
        if (n > 0) return n;
    }
    if (edgeAxis < 0) return 0;
    // The box's edge along edgeAxis farthest towards the capsule, and its nearest point to the
    // segment.
    btVector3 corner;
    for (int j = 0; j < 3; ++j) corner[j] = edgeNormal[j] >= 0 ? h[j] : -h[j];
    corner[edgeAxis] = -h[edgeAxis];
    btVector3 edge(0, 0, 0);
    edge[edgeAxis] = 2 * h[edgeAxis];
    btVector3 onSegment, onEdge;
    nearestOfSegments(a, d, corner, edge, onSegment, onEdge);
    const btScalar depth = -(edgePush + radius);
    if (depth > maxDistance) return 0;
    out[0] = CapsuleBoxContact{onEdge, edgeNormal, depth};
    return 1;
}

}  // namespace

int capsuleBoxContacts(const btTransform& capsule, int axis, btScalar halfHeight, btScalar radius,
                       const btTransform& box, const btVector3& halfExtents, btScalar maxDistance,
                       CapsuleBoxContact out[2]) {
    // The segment in the box's frame.
    const btTransform toBox = box.inverseTimes(capsule);
    const btVector3 along = toBox.getBasis().getColumn(std::clamp(axis, 0, 2)) * halfHeight;
    const btVector3 a = toBox.getOrigin() - along;
    const btVector3 d = along * 2;
    const btVector3& h = halfExtents;

    btScalar distanceSquared = 0;
    const btScalar t = nearestOnSegment(a, d, h, distanceSquared);
    int n = 0;
    if (distanceSquared > kTouching * kTouching) {
        const btScalar distance = std::sqrt(distanceSquared);
        if (distance - radius > maxDistance) return 0;
        const btVector3 s = a + d * t;
        int outsideAxes = 0, faceAxis = 0;
        for (int i = 0; i < 3; ++i)
            if (std::abs(s[i]) > h[i]) {
                ++outsideAxes;
                faceAxis = i;
            }
        if (outsideAxes == 1) n = faceContacts(a, d, h, faceAxis, s[faceAxis] > 0 ? 1 : -1, radius, maxDistance, out);
        if (n == 0) {
            // Nearest to an edge or a corner (or to a face's border, as far as the clip can tell).
            btVector3 onBox;
            for (int i = 0; i < 3; ++i) onBox[i] = std::clamp(s[i], -h[i], h[i]);
            out[0] = CapsuleBoxContact{onBox, (s - onBox) / distance, distance - radius};
            n = 1;
        }
    } else {
        n = overlapContacts(a, d, h, radius, maxDistance, out);
    }
    for (int k = 0; k < n; ++k) {
        out[k].pointOnBox = box * out[k].pointOnBox;
        out[k].normal = box.getBasis() * out[k].normal;
    }
    return n;
}

namespace {

class CapsuleBoxAlgorithm : public btActivatingCollisionAlgorithm {
public:
    // The pair keeps a manifold of its own, capsule first, also as a part of a compound shape
    // (as Bullet's sphere-box pair does), so its points are always on the box and its normals
    // always out of the box.
    CapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* body0,
                        const btCollisionObjectWrapper* body1, bool swapped)
        : btActivatingCollisionAlgorithm(ci, body0, body1), swapped_(swapped) {
        const btCollisionObject* capsule = (swapped ? body1 : body0)->getCollisionObject();
        const btCollisionObject* box = (swapped ? body0 : body1)->getCollisionObject();
        if (m_dispatcher->needsCollision(capsule, box)) manifold_ = m_dispatcher->getNewManifold(capsule, box);
    }
    ~CapsuleBoxAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo&, btManifoldResult* result) override {
        if (!manifold_) return;
        const btCollisionObjectWrapper* capsuleWrap = swapped_ ? body1 : body0;
        const btCollisionObjectWrapper* boxWrap = swapped_ ? body0 : body1;
        const auto* capsule = static_cast<const btCapsuleShape*>(capsuleWrap->getCollisionShape());
        const auto* box = static_cast<const btBoxShape*>(boxWrap->getCollisionShape());
        result->setPersistentManifold(manifold_);
        const btScalar reach = manifold_->getContactBreakingThreshold() + result->m_closestPointDistanceThreshold;
        CapsuleBoxContact contacts[2];
        const int n = capsuleBoxContacts(capsuleWrap->getWorldTransform(), capsule->getUpAxis(), capsule->getHalfHeight(),
                                         capsule->getRadius(), boxWrap->getWorldTransform(),
                                         box->getHalfExtentsWithMargin(), reach, contacts);
        for (int k = 0; k < n; ++k) result->addContactPoint(contacts[k].normal, contacts[k].pointOnBox, contacts[k].depth);
        if (manifold_->getNumContacts()) result->refreshContactPoints();
    }

    // Fast bodies are not swept against boxes: like Bullet's own sphere-box pair.
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        explicit CreateFunc(bool swapped) { m_swapped = swapped; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override {
            void* memory = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(CapsuleBoxAlgorithm));
            return new (memory) CapsuleBoxAlgorithm(ci, body0, body1, m_swapped);
        }
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool swapped_ = false;
};

}  // namespace

void registerCapsuleBox(btCollisionDispatcher& dispatcher) {
    // Stateless, so one pair serves every dispatcher.
    static CapsuleBoxAlgorithm::CreateFunc capsuleFirst(false), boxFirst(true);
    dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &capsuleFirst);
    dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &boxFirst);
}

}  // namespace engine::physics_detail

// Pair tracking, contacts and trigger volumes: the pairs touching after a step, compared with
// the last step's to find what entered and left, and the events delivered to components.
#include "engine/physics/world.h"

#include <algorithm>

namespace engine::physics_detail {
namespace {

// Sorts pairs by key, least significant digit first: thousands of pairs every step, and the
// keys are small (collider slots), so a few counting passes beat a comparison sort.
void sortPairs(std::vector<Pair>& pairs, std::vector<Pair>& scratch) {
    // A few pairs: an insertion sort (stable too) beats clearing the counting tables.
    if (pairs.size() <= 64) {
        for (size_t i = 1; i < pairs.size(); ++i) {
            const Pair p = pairs[i];
            size_t j = i;
            for (; j > 0 && pairs[j - 1].key > p.key; --j) pairs[j] = pairs[j - 1];
            pairs[j] = p;
        }
        return;
    }
    constexpr int kBits = 11;
    constexpr uint64_t kMask = (1u << kBits) - 1;
    uint64_t all = 0;
    for (const Pair& p : pairs) all |= p.key;
    scratch.resize(pairs.size());
    uint32_t counts[1u << kBits];
    for (int shift = 0; shift < 64 && (all >> shift) != 0; shift += kBits) {
        std::fill(std::begin(counts), std::end(counts), 0u);
        for (const Pair& p : pairs) ++counts[(p.key >> shift) & kMask];
        uint32_t sum = 0;
        for (uint32_t& c : counts) {
            const uint32_t n = c;
            c = sum;
            sum += n;
        }
        for (const Pair& p : pairs) scratch[counts[(p.key >> shift) & kMask]++] = p;
        pairs.swap(scratch);
    }
}

// The actor of a broadphase proxy; every collision object in the world has one.
Actor* actorOfProxy(const btBroadphaseProxy* p) {
    return actorOf(static_cast<const btCollisionObject*>(p->m_clientObject));
}

void countPair(btBroadphaseProxy* a, btBroadphaseProxy* b, int change) {
    if (Actor* x = actorOfProxy(a)) x->pairs += change;
    if (Actor* y = actorOfProxy(b)) y->pairs += change;
}

}  // namespace

// ---------------- the pair cache ----------------

btBroadphasePair* PairCache::addOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b) {
    const int before = getNumOverlappingPairs();
    btBroadphasePair* pair = btHashedOverlappingPairCache::addOverlappingPair(a, b);
    if (getNumOverlappingPairs() != before) countPair(a, b, 1);
    return pair;
}

void* PairCache::removeOverlappingPair(btBroadphaseProxy* a, btBroadphaseProxy* b, btDispatcher* dispatcher) {
    const int before = getNumOverlappingPairs();
    void* info = btHashedOverlappingPairCache::removeOverlappingPair(a, b, dispatcher);
    if (getNumOverlappingPairs() != before) countPair(a, b, -1);
    return info;
}

// Bullet's own scan, which stops once the actor's last pair is gone: a removed pair's slot takes
// the last pair of the array, which is looked at next, so the pairs left, and their order, are
// those of the whole scan.
void PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const Actor* a = actorOfProxy(proxy);
    if (!a) return btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    for (int i = 0; a->pairs > 0 && i < pairs.size();) {
        btBroadphasePair& p = pairs[i];
        if (p.m_pProxy0 == proxy || p.m_pProxy1 == proxy) removeOverlappingPair(p.m_pProxy0, p.m_pProxy1, dispatcher);
        else ++i;
    }
}

// Drops the contact algorithms of the actor's pairs, also stopping after its last one.
void PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    const Actor* a = actorOfProxy(proxy);
    if (!a) return btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    int left = a->pairs;
    for (int i = 0; left > 0 && i < pairs.size(); ++i) {
        btBroadphasePair& p = pairs[i];
        if (p.m_pProxy0 != proxy && p.m_pProxy1 != proxy) continue;
        cleanOverlappingPair(p, dispatcher);
        --left;
    }
}

// ---------------- events ----------------

void World::collectPairs() {
    flushPurges();
    current_.clear();
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const Actor* a0 = actorOf(m->getBody0());
        const Actor* a1 = actorOf(m->getBody1());
        if (!a0 || !a1) continue;
        const bool trigger = a0->trigger || a1->trigger;
        const float reach = trigger ? 0.f : contactOffset_;
        uint64_t lastKey = ~uint64_t(0);
        for (int p = 0; p < points; ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > reach) continue;
            ColliderState* c0 = a0->partAt(pt.m_index0);
            ColliderState* c1 = a1->partAt(pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            if (c0->id > c1->id) std::swap(c0, c1);
            const uint64_t key = (uint64_t(c0->id) << 33) | (uint64_t(c1->id) << 1) | (trigger ? 1u : 0u);
            if (key == lastKey) continue;
            lastKey = key;
            const btVector3 mid = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
            current_.push_back(Pair{key, c0, c1, toVec(mid)});
        }
    }
    sortPairs(current_, sortScratch_);
    current_.erase(std::unique(current_.begin(), current_.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
                   current_.end());

    exits_.clear();
    enters_.clear();
    size_t i = 0, j = 0;
    auto event = [](PendingEvent::Kind kind, const Pair& p) {
        return PendingEvent{kind, Ref<Collider>(p.a->collider), Ref<Collider>(p.b->collider), p.point};
    };
    while (i < previous_.size() || j < current_.size()) {
        if (j == current_.size() || (i < previous_.size() && previous_[i].key < current_[j].key)) {
            if (previous_[i].trigger()) exits_.push_back(event(PendingEvent::Kind::TriggerExit, previous_[i]));
            ++i;
        } else if (i == previous_.size() || current_[j].key < previous_[i].key) {
            const Pair& p = current_[j];
            enters_.push_back(event(p.trigger() ? PendingEvent::Kind::TriggerEnter : PendingEvent::Kind::Contact, p));
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    std::swap(previous_, current_);
}

void World::purgePairs(uint32_t id) {
    if (purging_.size() <= id) purging_.resize(std::max(colliderPool_.size(), size_t(id) + 1));
    purging_[id] = 1;
    purgePending_ = true;
}

void World::flushPurges() {
    if (!purgePending_) return;
    // The two ids are in the key (see Pair); the states behind the pointers may be reused.
    std::erase_if(previous_, [this](const Pair& p) {
        return purging_[size_t(p.key >> 33)] || purging_[size_t((p.key >> 1) & 0xffffffffu)];
    });
    std::fill(purging_.begin(), purging_.end(), uint8_t(0));
    purgePending_ = false;
}

void World::deliver() {
    for (auto* list : {&exits_, &enters_}) {
        for (size_t k = 0; k < list->size(); ++k) {
            const PendingEvent e = (*list)[k];
            Collider* a = e.a.get();
            Collider* b = e.b.get();
            if (!a || !b || !a->state_ || !b->state_) continue;
            deliverSide(e.kind, e.a, e.b, e.point);
            deliverSide(e.kind, e.b, e.a, e.point);
        }
    }
}

void World::deliverSide(PendingEvent::Kind kind, const Ref<Collider>& selfRef, const Ref<Collider>& otherRef,
                        const Vec3& point) {
    Collider* self = selfRef.get();
    if (!self || !self->state_ || !otherRef || !otherRef->state_) return;
    receivers_.clear();
    SceneObject& own = self->object();
    for (auto& c : own.components())
        if (!c->destroyed()) receivers_.push_back(Ref<Component>(c.get()));
    if (RigidBody* body = self->attachedRigidBody(); body && &body->object() != &own)
        for (auto& c : body->object().components())
            if (!c->destroyed()) receivers_.push_back(Ref<Component>(c.get()));
    for (size_t r = 0; r < receivers_.size(); ++r) {
        Component* target = receivers_[r].get();
        Collider* s = selfRef.get();
        Collider* o = otherRef.get();
        if (!s || !o || !s->state_ || !o->state_) return;
        if (!target) continue;
        switch (kind) {
            case PendingEvent::Kind::TriggerEnter:
                target->onTriggerEnter(TriggerEvent{s, o, &o->object()});
                break;
            case PendingEvent::Kind::TriggerExit:
                target->onTriggerExit(TriggerEvent{s, o, &o->object()});
                break;
            case PendingEvent::Kind::Contact:
                target->onContact(ContactEvent{s, o, &o->object(), o->attachedRigidBody(), point});
                break;
        }
    }
}

}  // namespace engine::physics_detail

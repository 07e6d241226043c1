// One fixed physics step of zombies charging the car, through the engine and with bare Bullet.
//
// The scene: a ground box, a kinematic car box driven forward at 40 units/s by setting its
// placement, and N dynamic upright capsules (rotation frozen) that aim their velocity at the car
// every step. The engine runs it as the game does (components, node write-back, contact events);
// the bare version makes the same Bullet calls by hand, on a Bullet world set up as the engine's
// is (its capsule-box contacts and solver settings). Each run lasts kRunSteps steps, then the
// scene is rebuilt with the timer paused, so both versions measure the same stretch of play.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/host/host.h"
#include "support/allocation_counter.h"
#include "engine/core/fields.h"
#include "engine/log/log.h"
#include "engine/physics/bullet_setup.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;
constexpr int kRunSteps = 150;   // the car passes every zombie within a run
constexpr int kSettleSteps = 20;  // allocations are counted after these
constexpr float kCarSpeed = 40.f;
constexpr float kZombieSpeed = 10.f;
constexpr int kColumns = 25;
constexpr float kSpacing = 1.2f;
constexpr float kRadius = 0.4f, kHeight = 1.8f;

// Where zombie i of run `run` stands: a grid with a small shake that differs from run to run, so
// that the timings average over several pile-ups rather than one.
Vec3 zombieStart(int i, int run) {
    uint32_t h = uint32_t(i) * 2654435761u ^ uint32_t(run + 1) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    const float jx = float(h & 1023u) / 1023.f - 0.5f, jz = float((h >> 10) & 1023u) / 1023.f - 0.5f;
    return Vec3((float(i % kColumns) - kColumns / 2 + 0.3f * jx) * kSpacing, 0.f,
                15.f + (float(i / kColumns) + 0.3f * jz) * kSpacing);
}

// Runs at the car: the chase of the game's zombie, and the contact it counts.
class Charger : public Component {
    ENGINE_COMPONENT(Charger, Component)
public:
    Ref<Node> target;
    int hits = 0;
    void fixedUpdate() override {
        Node* car = target.get();
        if (!car || !body_) return;
        Vec3 to = car->position() - node().position();
        to.y = 0.f;
        const float d = glm::length(to);
        const Vec3 v = body_->velocity();
        const Vec3 run = d > 1e-3f ? to / d * kZombieSpeed : Vec3(0.f);
        body_->setVelocity(Vec3(run.x, v.y, run.z));
    }
    void onContact(const ContactEvent& e) override {
        if (e.otherBody && e.otherBody->object().compareTag("Car")) ++hits;
    }

protected:
    void start() override { body_ = object().getComponent<RigidBody>(); }

private:
    RigidBody* body_ = nullptr;
};

class CarDriver : public Component {
    ENGINE_COMPONENT(CarDriver, Component)
public:
    void fixedUpdate() override { node().setPosition(node().position() + Vec3(0, 0, kCarSpeed * kStep)); }
};

HostOptions benchOptions() {
    auto dir = std::filesystem::temp_directory_path() / "gatecrash-physics-bench";
    std::filesystem::create_directories(dir);
    return {dir.string(), dir.string()};
}

struct EngineChase {
    std::unique_ptr<Host> host;
    EngineChase(int zombies, int run) {
        host = std::make_unique<Host>(benchOptions());
        host->time().setFixedDeltaTime(kStep);
        host->addSystem<PhysicsSystem>(*host);
        SceneObject* ground = host->createObject("Ground");
        ground->node().setPosition(Vec3(0, -0.5f, 200));
        ground->addComponent<BoxCollider>()->setSize(Vec3(400, 1, 600));
        SceneObject* car = host->createObject("Car");
        car->setTag("Car");
        car->node().setPosition(Vec3(0, 0.75f, 0));
        car->addComponent<RigidBody>()->setKinematic(true);
        car->addComponent<BoxCollider>()->setSize(Vec3(2, 1.5f, 4));
        car->addComponent<CarDriver>();
        for (int i = 0; i < zombies; ++i) {
            SceneObject* z = host->createObject("Zombie");
            z->setTag("Zombie");
            z->node().setPosition(zombieStart(i, run));
            RigidBody* b = z->addComponent<RigidBody>();
            b->setMass(60.f);
            b->setConstraints(Freeze::Rotation);
            auto* c = z->addComponent<CapsuleCollider>();
            c->setCenter(Vec3(0, kHeight / 2, 0));
            c->setRadius(kRadius);
            c->setHeight(kHeight);
            z->addComponent<Charger>()->target = Ref<Node>(&car->node());
        }
        host->runFixedSteps(1);  // starts, first build
    }
    void step() { host->runFixedSteps(1); }
};

// The same scene on Bullet alone.
struct BareChase {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape groundShape{btVector3(200, 0.5f, 300)};
    btBoxShape carShape{btVector3(1, 0.75f, 2)};
    btCapsuleShape capsule{kRadius, kHeight - 2 * kRadius};
    std::unique_ptr<btRigidBody> ground, car;
    std::vector<std::unique_ptr<btRigidBody>> zombies;
    float carZ = 0.f;

    BareChase(int count, int run) {
        engine::physics_detail::setUpBullet(dispatcher, broadphase, world);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.setForceUpdateAllAabbs(false);
        ground = std::make_unique<btRigidBody>(0.f, nullptr, &groundShape);
        ground->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 200)));
        world.addRigidBody(ground.get());
        car = std::make_unique<btRigidBody>(0.f, nullptr, &carShape);
        car->setCollisionFlags(car->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        car->setActivationState(DISABLE_DEACTIVATION);
        car->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.75f, 0)));
        car->setInterpolationWorldTransform(car->getWorldTransform());
        world.addRigidBody(car.get());
        btVector3 inertia;
        capsule.calculateLocalInertia(60.f, inertia);
        for (int i = 0; i < count; ++i) {
            auto z = std::make_unique<btRigidBody>(60.f, nullptr, &capsule, inertia);
            const Vec3 p = zombieStart(i, run);
            z->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y + kHeight / 2, p.z)));
            z->setAngularFactor(btVector3(0, 0, 0));
            z->setDamping(0.f, 1.f - std::exp(-0.05f));
            world.addRigidBody(z.get());
            zombies.push_back(std::move(z));
        }
        step();
    }
    ~BareChase() {
        for (auto& z : zombies) world.removeRigidBody(z.get());
        world.removeRigidBody(car.get());
        world.removeRigidBody(ground.get());
    }
    void step() {
        carZ += kCarSpeed * kStep;
        car->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.75f, carZ)));
        const btVector3 target = car->getWorldTransform().getOrigin();
        for (auto& z : zombies) {
            btVector3 to = target - z->getWorldTransform().getOrigin();
            to.setY(0);
            const btScalar d = to.length();
            const btVector3 v = z->getLinearVelocity();
            const btVector3 run = d > 1e-3f ? to / d * kZombieSpeed : btVector3(0, 0, 0);
            z->setLinearVelocity(btVector3(run.x(), v.y(), run.z()));
            z->activate();
        }
        world.stepSimulation(kStep, 0, kStep);
    }
};

void registerOnce() {
    static const bool done = [] {
        log::setQuiet(true);
        registerPhysicsComponents();
        registerComponent<Charger>();
        registerComponent<CarDriver>();
        return true;
    }();
    (void)done;
}

template <class Scene>
void runChase(benchmark::State& state) {
    registerOnce();
    const int zombies = int(state.range(0));
    std::unique_ptr<Scene> scene;
    int steps = kRunSteps, run = 0;
    uint64_t settledAllocations = 0, settledSteps = 0;
    for (auto _ : state) {
        if (steps == kRunSteps) {
            state.PauseTiming();
            scene.reset();
            scene = std::make_unique<Scene>(zombies, run++);
            steps = 0;
            state.ResumeTiming();
        }
        const uint64_t before = allocationCount();
        scene->step();
        if (++steps > kSettleSteps) {
            settledAllocations += allocationCount() - before;
            ++settledSteps;
        }
    }
    scene.reset();
    state.counters["allocs/step"] = settledSteps ? double(settledAllocations) / double(settledSteps) : 0.0;
}

void BM_EngineChaseStep(benchmark::State& state) { runChase<EngineChase>(state); }
void BM_BareBulletChaseStep(benchmark::State& state) { runChase<BareChase>(state); }

// Both versions step by step in turn, each step timed on its own, so that both meet the same
// load on the machine; reports the engine's time over bare Bullet's.
void BM_EngineOverBareBullet(benchmark::State& state) {
    registerOnce();
    const int zombies = int(state.range(0));
    std::unique_ptr<EngineChase> engineScene;
    std::unique_ptr<BareChase> bareScene;
    int steps = kRunSteps, run = 0;
    double engineSeconds = 0, bareSeconds = 0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        if (steps == kRunSteps) {
            engineScene.reset();
            bareScene.reset();
            engineScene = std::make_unique<EngineChase>(zombies, run);
            bareScene = std::make_unique<BareChase>(zombies, run);
            ++run;
            steps = 0;
        }
        ++steps;
        const auto t0 = Clock::now();
        engineScene->step();
        const auto t1 = Clock::now();
        bareScene->step();
        const auto t2 = Clock::now();
        engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    engineScene.reset();
    bareScene.reset();
    const double n = double(state.iterations());
    state.counters["engine_us"] = engineSeconds / n * 1e6;
    state.counters["bare_us"] = bareSeconds / n * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0.0;
}

}  // namespace

// Whole runs only, so that both versions time the same steps of play.
BENCHMARK(BM_EngineChaseStep)->Arg(10)->Arg(300)->Arg(1000)->Iterations(4 * kRunSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletChaseStep)->Arg(10)->Arg(300)->Arg(1000)->Iterations(4 * kRunSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineOverBareBullet)->Arg(10)->Arg(300)->Arg(1000)->Iterations(4 * kRunSteps)->UseManualTime()->Unit(benchmark::kMicrosecond);

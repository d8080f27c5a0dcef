// The skinning worker pool: the job queue, the workers' loop, waking,
// flushing and stopping.

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "base/system/system_report.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3d_skinning_testing.h"
#include "platform/event.h"

namespace {

// One reference on the object that owns a queued container; dropping the
// last reference releases the object.
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(D3DObject* object) : object_(object) {
        if (object_)
            object_->AddRef();
    }
    ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ObjectRef& operator=(ObjectRef&& other) noexcept {
        if (this != &other) {
            Reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    ObjectRef(const ObjectRef&) = delete;
    ObjectRef& operator=(const ObjectRef&) = delete;
    ~ObjectRef() { Reset(); }

    void Reset() {
        if (D3DObject* o = std::exchange(object_, nullptr))
            o->Release();
    }

private:
    D3DObject* object_ = nullptr;
};

using platform::event;

// Everything under the skinning lock, except the flags read without it.
struct Pool {
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<event>> idle;  // manual-reset: the worker has nothing to do
    std::vector<std::unique_ptr<event>> wake;  // auto-reset: start the worker
    std::map<D3DMesh*, ObjectRef> jobs;        // at most one job per container
    std::set<D3DMesh*> busy;                   // containers being skinned now
    std::uint32_t round_robin = 0;             // the last worker woken
    std::atomic<bool> stop{false};
    std::atomic<bool> pending{false};
    std::int32_t batch_depth = 0;  // user-interface thread only
};

Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

std::atomic<skinning_testing::SkinFunction> g_skin_function{nullptr};
std::atomic<std::uint32_t> g_cores_override{0};

constexpr auto kAllBusyPause = std::chrono::milliseconds(16);

std::vector<event*> Events(const std::vector<std::unique_ptr<event>>& list) {
    std::vector<event*> out;
    out.reserve(list.size());
    for (const auto& e : list)
        out.push_back(e.get());
    return out;
}

void WorkerMain(std::uint32_t index) {
    Pool& pool = ThePool();
    CCriticalSection& lock = D3D_SkinningLock();
    event* idle = nullptr;
    event* wake = nullptr;
    {
        CCriticalSectionScope scope(lock);
        idle = pool.idle[index].get();
        wake = pool.wake[index].get();
    }
    std::vector<D3DXMATRIX> scratch;
    ObjectRef held;
    for (;;) {
        lock.Enter();
        idle->reset();
        // Drain the queue, skipping containers another worker holds.
        while (!pool.jobs.empty()) {
            D3DMesh* taken = nullptr;
            for (auto it = pool.jobs.begin(); it != pool.jobs.end(); ++it) {
                if (!pool.busy.contains(it->first)) {
                    taken = it->first;
                    pool.busy.insert(taken);
                    held = std::move(it->second);
                    pool.jobs.erase(it);
                    break;
                }
            }
            lock.Leave();
            if (taken) {
                // A failed job is not reported: the container keeps its
                // previous output vertices.
                const skinning_testing::SkinFunction f = g_skin_function.load();
                if (f)
                    f(taken, scratch);
                else
                    D3D_SkinMesh(taken, scratch);
                lock.Enter();
                pool.busy.erase(taken);
                held.Reset();
            } else {
                std::this_thread::sleep_for(kAllBusyPause);
                lock.Enter();
            }
        }
        lock.Leave();
        if (pool.stop.load())
            break;
        std::this_thread::yield();
        lock.Enter();
        if (wake->wait(0)) {
            lock.Leave();
            continue;
        }
        idle->set();
        lock.Leave();
        wake->wait();
    }
    held.Reset();
    scratch.clear();
    scratch.shrink_to_fit();
    CCriticalSectionScope scope(lock);
    idle->set();
}

// Under the skinning lock.
void StartWorkers(Pool& pool) {
    std::uint32_t cores = g_cores_override.load();
    if (cores == 0) {
        const SystemInformation* info = GetSystemInformation();
        cores = info ? info->physical_cores : 1;
    }
    const std::uint32_t count = D3D_SkinWorkerCount(cores);
    pool.idle.clear();
    pool.wake.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        pool.idle.push_back(std::make_unique<event>(event::mode::manual_reset, false));
        pool.wake.push_back(std::make_unique<event>(event::mode::manual_reset, false));
    }
    pool.round_robin = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        pool.wake[i] = std::make_unique<event>(event::mode::auto_reset, true);
        pool.threads.emplace_back(WorkerMain, i);
    }
}

// Under the skinning lock: wakes the first idle worker after the last one
// woken. With none idle, the busy workers will find the job.
void WakeOne(Pool& pool) {
    const auto count = static_cast<std::uint32_t>(pool.threads.size());
    for (std::uint32_t step = 1; step <= count; ++step) {
        const std::uint32_t i = (pool.round_robin + step) % count;
        if (pool.idle[i]->is_set()) {
            pool.round_robin = i;
            pool.idle[i]->reset();
            pool.wake[i]->set();
            return;
        }
    }
}

// Resets every idle event and sets every wake event; returns the idle
// events to wait on.
std::vector<event*> StartAll(Pool& pool) {
    CCriticalSectionScope scope(D3D_SkinningLock());
    for (auto& e : pool.idle)
        e->reset();
    for (auto& e : pool.wake)
        e->set();
    return Events(pool.idle);
}

}  // namespace

namespace skinning_testing {

void SetWorkerSkinFunction(SkinFunction function) {
    g_skin_function = function;
}

void SetPhysicalCores(std::uint32_t cores) {
    g_cores_override = cores;
}

}  // namespace skinning_testing

CCriticalSection& D3D_SkinningLock() {
    static CCriticalSection lock("D3D_SkinningLock");
    return lock;
}

bool D3D_SkinJobsPending() {
    return ThePool().pending.load();
}

std::uint32_t D3D_SkinWorkerCount(std::uint32_t physical_cores) {
    const std::uint32_t cores = physical_cores < 1 ? 1 : physical_cores;
    const std::uint32_t count = cores - 1;
    return count < 2 ? 2 : count > 8 ? 8 : count;
}

std::uint32_t D3D_SkinWorkersRunning() {
    CCriticalSectionScope scope(D3D_SkinningLock());
    return static_cast<std::uint32_t>(ThePool().threads.size());
}

int D3D_WaitSkinWorkersIdle() {
    std::vector<event*> idle;
    {
        CCriticalSectionScope scope(D3D_SkinningLock());
        idle = Events(ThePool().idle);
    }
    if (idle.empty())
        return 0;
    return platform::wait_all(idle) ? 0 : -1;
}

int D3D_FlushSkinJobs() {
    Pool& pool = ThePool();
    const std::vector<event*> idle = StartAll(pool);
    const int result = idle.empty() ? 0 : (platform::wait_all(idle) ? 0 : -1);
    pool.pending = false;
    return result;
}

void D3D_StopSkinWorkers() {
    Pool& pool = ThePool();
    pool.stop = true;
    const std::vector<event*> idle = StartAll(pool);
    if (!idle.empty())
        platform::wait_all(idle);
    std::vector<std::thread> threads;
    {
        CCriticalSectionScope scope(D3D_SkinningLock());
        threads.swap(pool.threads);
    }
    // Joined outside the lock: a worker sets its idle event under it on the
    // way out.
    for (std::thread& t : threads)
        t.join();
    {
        CCriticalSectionScope scope(D3D_SkinningLock());
        pool.wake.clear();
        pool.idle.clear();
        pool.busy.clear();
    }
    pool.pending = false;
}

void D3D_BeginSkinBatch() {
    ++ThePool().batch_depth;
}

void D3D_EndSkinBatch() {
    Pool& pool = ThePool();
    if (--pool.batch_depth <= 0) {
        pool.batch_depth = 0;
        if (pool.pending.load())
            D3D_FlushSkinJobs();
    }
}

std::int32_t D3D_SkinBatchDepth() {
    return ThePool().batch_depth;
}

HRESULT D3DObject::QueueSkinJob(D3DMesh* mesh) {
    Pool& pool = ThePool();
    if (pool.batch_depth < 1)
        return D3D_SkinMeshNow(mesh);
    if (!mesh || !mesh->pSkinInfo)
        return 0;
    CCriticalSectionScope scope(D3D_SkinningLock());
    // A job already queued for the container keeps its place; its reference
    // is replaced.
    pool.jobs[mesh] = ObjectRef(this);
    pool.stop = false;
    pool.pending = true;
    if (pool.threads.empty())
        StartWorkers(pool);
    WakeOne(pool);
    return 0;
}

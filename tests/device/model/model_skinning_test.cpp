// Skinning workers: the pool size, the job queue (one job per container,
// never two passes at once), waking, flushing, batches and stopping, and
// the skinning the workers do matching the skinning on the calling thread.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/gfx/d3d_constants.h"
#include "device/model/d3d_mesh.h"
#include "device/model/d3d_object.h"
#include "device/model/d3d_skinning.h"
#include "device/model/d3d_skinning_testing.h"
#include "device/model/d3dx_skin_info.h"
#include "device/model_fixture.h"

namespace {

using model_testing::FirstMesh;
using model_testing::ModelTest;

// The workers' job replaced: counts passes per container, records how many
// ran on one container at once, and holds every pass while the gate is shut.
struct Recorder {
    // Guards all the other fields, which the workers and the test thread both use.
    std::mutex mutex;
    // Signals two things, that a pass has started and that the gate has opened, so each waiter
    // checks its own condition.
    std::condition_variable changed;
    bool open = true;
    std::map<D3DMesh*, int> passes;
    std::map<D3DMesh*, int> running;
    int most_at_once = 0;
    // Passes begun on all containers together, counted before the gate, so that a held pass is
    // included.
    int started = 0;
};

Recorder* g_recorder = nullptr;

// Stands in for the skinning on the worker threads. It counts the pass as started, waits at the
// gate and then counts it as done.
HRESULT RecordingSkin(D3DMesh* mesh, std::vector<D3DXMATRIX>&) {
    Recorder& r = *g_recorder;
    std::unique_lock lock(r.mutex);
    ++r.started;
    const int now = ++r.running[mesh];
    // Would reach 2 if two workers were ever inside the same container together.
    r.most_at_once = std::max(r.most_at_once, now);
    r.changed.notify_all();
    // The wait gives up the mutex, so other workers can enter and be held here as well.
    r.changed.wait(lock, [&] { return r.open; });
    --r.running[mesh];
    ++r.passes[mesh];
    return D3D_OK;
}

// Fixture with a two-worker pool whose skinning is replaced by the recorder, so that a test
// decides when a pass may finish.
class SkinWorkerTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        g_recorder = &recorder_;
        skinning_testing::SetWorkerSkinFunction(&RecordingSkin);
        // Two workers.
        skinning_testing::SetPhysicalCores(3);
        owner_ = new D3DObject();
    }

    void TearDown() override {
        // Must come first: a worker held at the gate would never end, and stopping the pool would
        // wait for it.
        Open();
        // The workers have to be gone before the containers are released and g_recorder becomes
        // null, since a pass uses both.
        D3D_StopSkinWorkers();
        for (D3DMesh* m : meshes_)
            m->Release();
        owner_->Release();
        skinning_testing::SetWorkerSkinFunction(nullptr);
        skinning_testing::SetPhysicalCores(0);
        g_recorder = nullptr;
        ModelTest::TearDown();
    }

    // A container with skin information (the job's content is the
    // recorder's).
    D3DMesh* SkinnedMesh() {
        auto* mesh = new D3DMesh();
        // The skin information is what makes a container count as a job; a container without it is
        // not queued.
        D3DXSkinInfo::CreateFVF(3, D3DFVF_XYZ, 1, &mesh->pSkinInfo);
        meshes_.push_back(mesh);
        return mesh;
    }

public:
    // Public, because OpenLater names it from outside the class.
    void Open() {
        std::lock_guard lock(recorder_.mutex);
        recorder_.open = true;
        recorder_.changed.notify_all();
    }

protected:
    // Needs no notification, since nobody waits for the gate to shut. Passes that are already
    // through it are not held.
    void Close() {
        std::lock_guard lock(recorder_.mutex);
        recorder_.open = false;
    }

    // Waits until `count` passes have started.
    void AwaitStarted(int count) {
        // Limited to ten seconds, so that a pass that never starts fails the test instead of
        // hanging it.
        std::unique_lock lock(recorder_.mutex);
        ASSERT_TRUE(recorder_.changed.wait_for(lock, std::chrono::seconds(10),
                                               [&] { return recorder_.started >= count; }));
    }

    int Passes(D3DMesh* mesh) {
        std::lock_guard lock(recorder_.mutex);
        return recorder_.passes[mesh];
    }

    Recorder recorder_;
    D3DObject* owner_ = nullptr;
    std::vector<D3DMesh*> meshes_;
};

// Opens the gate after a while, from another thread.
std::thread OpenLater(SkinWorkerTest* test, void (SkinWorkerTest::*open)()) {
    // Needs its own thread, because the test thread is by then blocked waiting for the very passes
    // that the gate holds.
    return std::thread([test, open] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        (test->*open)();
    });
}

TEST(SkinWorkerCount, LeavesOneCoreAndKeepsBetweenTwoAndEight) {
    const struct {
        std::uint32_t cores;
        // One core is left free within the limits: 4 cores give 3 workers, 9 give 8, 16 are capped
        // at 8, and 0 to 2 are raised to 2.
        std::uint32_t workers;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {9, 8}, {16, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(D3D_SkinWorkerCount(c.cores), c.workers) << c.cores << " cores";
}

TEST_F(SkinWorkerTest, FlushingWithoutWorkersReturnsAtOnce) {
    D3D_StopSkinWorkers();
    EXPECT_EQ(D3D_SkinWorkersRunning(), 0u);
    EXPECT_EQ(D3D_FlushSkinJobs(), 0);
    EXPECT_EQ(D3D_WaitSkinWorkersIdle(), 0);
    EXPECT_FALSE(D3D_SkinJobsPending());
}

TEST_F(SkinWorkerTest, OutsideABatchNothingIsQueued) {
    D3DMesh* mesh = SkinnedMesh();
    ASSERT_EQ(D3D_SkinBatchDepth(), 0);
    // The job is dropped rather than kept for later: no pool is started and no pass is run.
    owner_->QueueSkinJob(mesh);
    EXPECT_EQ(D3D_SkinWorkersRunning(), 0u);
    EXPECT_FALSE(D3D_SkinJobsPending());
    EXPECT_EQ(Passes(mesh), 0);
}

TEST_F(SkinWorkerTest, AContainerWithoutSkinIsNoJob) {
    auto* plain = new D3DMesh();
    meshes_.push_back(plain);
    // A batch is open, so only the missing skin can be the reason that nothing is queued.
    D3D_BeginSkinBatch();
    EXPECT_EQ(owner_->QueueSkinJob(plain), 0);
    EXPECT_EQ(owner_->QueueSkinJob(nullptr), 0);
    EXPECT_FALSE(D3D_SkinJobsPending());
    D3D_EndSkinBatch();
}

TEST_F(SkinWorkerTest, TheFirstJobInABatchStartsThePoolAndTheBatchEndWaits) {
    D3DMesh* mesh = SkinnedMesh();
    D3D_BeginSkinBatch();
    owner_->QueueSkinJob(mesh);
    EXPECT_EQ(D3D_SkinWorkersRunning(), 2u);
    EXPECT_TRUE(D3D_SkinJobsPending());
    D3D_EndSkinBatch();
    EXPECT_FALSE(D3D_SkinJobsPending());
    EXPECT_EQ(Passes(mesh), 1);
}

TEST_F(SkinWorkerTest, QueueingTwiceBeforeTheSkinningGivesOneJob) {
    D3DMesh* a = SkinnedMesh();
    D3DMesh* b = SkinnedMesh();
    D3DMesh* c = SkinnedMesh();
    D3D_BeginSkinBatch();
    // The gate is shut before anything is queued, so the first two jobs are sure to hold both
    // workers.
    Close();
    owner_->QueueSkinJob(a);
    owner_->QueueSkinJob(b);
    AwaitStarted(2);  // both workers held
    // No worker is free, so c stays in the queue, and the second request finds it there and adds
    // nothing.
    owner_->QueueSkinJob(c);
    owner_->QueueSkinJob(c);
    std::thread opener = OpenLater(this, &SkinWorkerTest::Open);
    D3D_EndSkinBatch();
    opener.join();
    EXPECT_EQ(Passes(c), 1);
    EXPECT_EQ(Passes(a), 1);
    EXPECT_EQ(Passes(b), 1);
}

TEST_F(SkinWorkerTest, QueueingWhileBeingSkinnedGivesASecondPassAfterTheFirst) {
    D3DMesh* a = SkinnedMesh();
    D3D_BeginSkinBatch();
    Close();
    owner_->QueueSkinJob(a);
    AwaitStarted(1);
    // The container is no longer queued but being skinned, so this request counts as a new job;
    // the running pass may have missed the latest change.
    owner_->QueueSkinJob(a);
    // The other worker finds the container busy and leaves it queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    std::thread opener = OpenLater(this, &SkinWorkerTest::Open);
    D3D_EndSkinBatch();
    opener.join();
    EXPECT_EQ(Passes(a), 2);
    // The second pass waited for the first, although another worker was free.
    EXPECT_EQ(recorder_.most_at_once, 1);
}

TEST_F(SkinWorkerTest, WithAllWorkersBusyTheJobIsStillDoneBeforeTheFlushReturns) {
    D3DMesh* a = SkinnedMesh();
    D3DMesh* b = SkinnedMesh();
    D3DMesh* c = SkinnedMesh();
    D3D_BeginSkinBatch();
    Close();
    owner_->QueueSkinJob(a);
    owner_->QueueSkinJob(b);
    AwaitStarted(2);
    owner_->QueueSkinJob(c);
    std::thread opener = OpenLater(this, &SkinWorkerTest::Open);
    // Flushing waits for c as well, which no worker had taken yet, and leaves the batch open.
    EXPECT_EQ(D3D_FlushSkinJobs(), 0);
    opener.join();
    EXPECT_EQ(Passes(c), 1);
    EXPECT_FALSE(D3D_SkinJobsPending());
    D3D_EndSkinBatch();
}

TEST_F(SkinWorkerTest, AJobKeepsItsObjectUntilItIsDone) {
    auto* object = new D3DObject();
    D3DMesh* mesh = SkinnedMesh();
    D3D_BeginSkinBatch();
    Close();
    object->QueueSkinJob(mesh);
    AwaitStarted(1);
    // Drops the test's own reference; the one the job holds keeps the object alive.
    object->Release();
    const auto live = D3D_LiveObjects();
    EXPECT_NE(std::find(live.begin(), live.end(), object), live.end());
    Open();
    D3D_EndSkinBatch();
    // The pointer is only compared with the list, never followed, since the object should be gone
    // by now.
    const auto after = D3D_LiveObjects();
    EXPECT_EQ(std::find(after.begin(), after.end(), object), after.end());
}

TEST_F(SkinWorkerTest, StoppingEndsThePoolAndALaterJobMakesANewOne) {
    D3DMesh* mesh = SkinnedMesh();
    D3D_BeginSkinBatch();
    owner_->QueueSkinJob(mesh);
    D3D_StopSkinWorkers();
    EXPECT_EQ(D3D_SkinWorkersRunning(), 0u);
    EXPECT_FALSE(D3D_SkinJobsPending());
    EXPECT_EQ(Passes(mesh), 1);  // the workers empty the queue before they end
    // The batch is still open, so the job is accepted and starts a new pool.
    owner_->QueueSkinJob(mesh);
    EXPECT_EQ(D3D_SkinWorkersRunning(), 2u);
    D3D_EndSkinBatch();
    EXPECT_EQ(Passes(mesh), 2);
}

// The real skinning: workers and the calling thread give the same vertices.
std::vector<std::uint8_t> OutputVertices(D3DMesh* mesh) {
    D3DXMesh* out = mesh->MeshData.pMesh;
    void* data = nullptr;
    out->LockVertexBuffer(D3DLOCK_READONLY, &data);
    const auto* b = static_cast<const std::uint8_t*>(data);
    // Copied out, because the locked pointer is not valid after the unlock.
    std::vector<std::uint8_t> bytes(b, b + out->GetNumVertices() * out->GetNumBytesPerVertex());
    out->UnlockVertexBuffer();
    return bytes;
}

TEST_F(ModelTest, WorkersSkinAsTheCallingThreadDoes) {
    skinning_testing::SetPhysicalCores(3);
    D3DObject* object = Load(u"mesh\\two_bone_bar.x");
    ASSERT_TRUE(object);
    D3DMesh* mesh = FirstMesh(object);
    ASSERT_TRUE(mesh && mesh->pSkinInfo);
    auto* bone2 = static_cast<D3DFrame*>(D3DObject::FindFrame(object->root, "Bone2"));
    D3DXMatrixRotationZ(&bone2->TransformationMatrix, 1.0f);
    // D3DXMatrixRotationZ overwrites the whole matrix, so the bone's offset along y has to be set
    // again after it.
    bone2->TransformationMatrix._42 = 1.0f;
    object->UpdateFrameMatrices();

    const std::vector<std::uint8_t> before = OutputVertices(mesh);
    ASSERT_EQ(D3D_SkinMeshNow(mesh), D3D_OK);
    const std::vector<std::uint8_t> now = OutputVertices(mesh);
    // Shows that the new pose moves vertices; otherwise the comparison at the end would prove
    // nothing.
    EXPECT_NE(now, before);

    std::vector<std::uint8_t> cleared(now.size(), 0);
    {
        void* data = nullptr;
        mesh->MeshData.pMesh->LockVertexBuffer(0, &data);
        // Wipes the result of the calling thread, so that a match below can only come from the
        // workers.
        std::memcpy(data, cleared.data(), cleared.size());
        mesh->MeshData.pMesh->UnlockVertexBuffer();
    }
    D3D_BeginSkinBatch();
    object->QueueSkinJob(mesh);
    D3D_EndSkinBatch();
    // Ending the batch has waited for the job, so the vertices are complete and must match byte
    // for byte.
    EXPECT_EQ(OutputVertices(mesh), now);
    D3D_StopSkinWorkers();
    skinning_testing::SetPhysicalCores(0);
    object->Release();
}

}  // namespace

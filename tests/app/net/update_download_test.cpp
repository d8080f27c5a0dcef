// The update download's worker against a loopback server, on a clock of the
// test's own: the files in order, one percentage over all of them, the
// progress text at most every 100 ms, the errors and the cancel.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/net/http_fixture.h"
#include "app/net/update_download.h"
#include "platform/path.h"
#include "support/temp_dir.h"

namespace update_download_test {

using Event = UpdateDownloadEvent;
using Kind = UpdateDownloadEvent::Kind;

// Drives the worker with a clock that moves only when it is read or paused, so the time limits can
// be checked without real waiting. Run stores each event and its time at the same index of events_
// and times_.
class UpdateDownload : public net_testing::HttpTest {
protected:
    UpdateDownload() {
        // Each reading moves the clock on by tick_ and returns the new value; fetch_add gives the
        // old one, hence the second addition. From 1000 with a tick of 30, the readings are 1030,
        // 1060 and so on.
        timing_.now_ms = [this] { return now_.fetch_add(tick_) + tick_; };
        // A pause returns at once. It advances the clock and is also summed apart in paused_, so
        // that a test can tell pauses from ticks.
        timing_.pause = [this](std::uint32_t ms) {
            now_ += ms;
            paused_ += ms;
        };
        // The trailing backslash is needed because AddFile appends the name directly. The fixture
        // only names this folder and does not create it.
        plan_.folder = Windows(folder_.path() / "orbelle_4") + u"\\";
    }

    static std::u16string Windows(const std::filesystem::path& p) {
        return platform::from_native(p.string());
    }

    void AddFile(const std::string& route, const std::string& name) {
        plan_.files.push_back({Url(route), name, plan_.folder + platform::from_native(name)});
    }

    // Runs the worker on a thread of its own, as the dialog does; every
    // event with the clock at its posting.
    void Run() {
        std::thread worker([this] {
            DownloadUpdateWorker(plan_, cancel_, timing_, [this](Event e) {
                // The callback runs on the worker's thread. The join in Run orders these writes
                // before the test's reads, which therefore take no lock.
                std::lock_guard<std::mutex> hold(lock_);
                // The cancel is raised from inside the event, so it always lands in the middle of
                // a download, at the first progress text, whatever the machine's speed.
                if (e.kind == Kind::kLabel && cancel_on_label_)
                    cancel_ = 1;
                // Loads the clock directly, since a reading through now_ms would move it and
                // distort the times under test.
                times_.push_back(now_.load());
                events_.push_back(std::move(e));
            });
        });
        worker.join();
    }

    std::vector<Event> Of(Kind kind) const {
        std::vector<Event> found;
        for (const Event& e : events_) {
            if (e.kind == kind)
                found.push_back(e);
        }
        return found;
    }
    // Needs at least one event, so a test whose run might post nothing has to check that first.
    const Event& Last() const { return events_.back(); }
    std::string FileText(const std::string& name) const {
        // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(folder_.path() / "orbelle_4" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testing_support::temp_dir folder_;
    UpdateDownloadPlan plan_;
    UpdateTiming timing_;
    std::atomic<std::uint64_t> now_{1000};
    std::uint64_t tick_ = 30;
    std::atomic<std::uint64_t> paused_{0};
    std::atomic<int> cancel_{0};
    bool cancel_on_label_ = false;
    std::mutex lock_;
    std::vector<Event> events_;
    std::vector<std::uint64_t> times_;
};

TEST_F(UpdateDownload, TwoFilesInOrderWithOnePercentageOverBoth) {
    const std::string a(100 * 1024, 'a');
    const std::string b(50 * 1024, 'b');
    server_.Answer("/a.exe", a);
    server_.Answer("/b.dat", b);
    AddFile("a.exe", "a.exe");
    AddFile("b.dat", "b.dat");
    Run();
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(Last().kind, Kind::kEnd);
    EXPECT_EQ(Last().code, 1);
    EXPECT_EQ(FileText("a.exe"), a);
    EXPECT_EQ(FileText("b.dat"), b);
    // Two listing requests, then the two downloads, in answer order.
    std::vector<std::string> paths;
    for (const auto& r : server_.Requests())
        paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/a.exe", "/b.dat", "/a.exe", "/b.dat"}));

    const std::vector<Event> labels = Of(Kind::kLabel);
    ASSERT_GE(labels.size(), 2u);
    // The last text of each file shows it complete, over both files' sum.
    const Event* a_done = nullptr;
    for (const Event& e : labels) {
        if (e.name == "a.exe" && e.received == a.size())
            a_done = &e;
    }
    ASSERT_NE(a_done, nullptr);
    EXPECT_EQ(a_done->size, a.size());
    // The share is 102400 * 1000 / 153600 = 666.67, which integer division cuts to 666.
    EXPECT_EQ(a_done->permille, static_cast<std::int32_t>(a.size() * 1000 / (a.size() + b.size())))
        << "666: two thirds of all bytes";
    EXPECT_EQ(labels.back().name, "b.dat");
    EXPECT_EQ(labels.back().received, b.size());
    EXPECT_EQ(labels.back().permille, 1000);
    // The bar never goes back and ends full.
    std::int32_t last = 0;
    for (const Event& e : Of(Kind::kProgress)) {
        EXPECT_GE(e.permille, last);
        last = e.permille;
    }
    EXPECT_EQ(last, 1000);
}

TEST_F(UpdateDownload, TheTextIsShownAtMostEvery100MsUnlessAFileCompletes) {
    // Many small pieces: every pass takes what has arrived.
    std::vector<std::string> chunks(12, std::string(3000, 'x'));
    server_.Chunks("/slow.bin", chunks, std::chrono::milliseconds(5));
    AddFile("slow.bin", "slow.bin");
    // With 40 ms a reading, 100 ms pass only after three readings, so texts have to be held back
    // between passes.
    tick_ = 40;
    Run();
    ASSERT_EQ(Last().code, 1);
    std::vector<std::uint64_t> shown;
    std::vector<Event> labels;
    for (std::size_t i = 0; i < events_.size(); ++i) {
        if (events_[i].kind == Kind::kLabel) {
            shown.push_back(times_[i]);
            labels.push_back(events_[i]);
        }
    }
    ASSERT_GE(shown.size(), 2u);
    // The last text is left out of the check, because the completion of a file is shown however
    // soon it follows the one before.
    for (std::size_t i = 1; i + 1 < shown.size(); ++i)
        EXPECT_GE(shown[i] - shown[i - 1], 100u) << "text " << i;
    EXPECT_EQ(labels.back().received, 36000u) << "the completed file is always shown";
    // Ticks do not count here: paused_ grows only through pause, so the sum must come from 100 +
    // 1000 ms of pauses.
    EXPECT_GE(paused_.load(), 1100u) << "100 ms before the file, one second after it";
}

TEST_F(UpdateDownload, ACancelStopsBetweenChunksAndDeletesTheFiles) {
    std::vector<std::string> chunks(20, std::string(1000, 'x'));
    server_.Chunks("/big.bin", chunks, std::chrono::milliseconds(20));
    server_.Answer("/second.bin", "second");
    AddFile("big.bin", "big.bin");
    AddFile("second.bin", "second.bin");
    cancel_on_label_ = true;
    Run();
    EXPECT_EQ(Last().kind, Kind::kEnd);
    EXPECT_EQ(Last().code, 3);
    // The cancel breaks off an unfinished transfer, which must not be reported as a read error.
    EXPECT_TRUE(Of(Kind::kReadFailed).empty());
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "orbelle_4" / "big.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "orbelle_4" / "second.bin"));
    // Two listing requests and the one download that was cancelled make three.
    EXPECT_EQ(server_.RequestCount(), 3u) << "the second file is listed, never fetched";
}

// The listing accepts the announced 1000 bytes; the lack shows only in the download, after 500.
// The report names the URL, and no end event may follow it.
TEST_F(UpdateDownload, AFileShorterThanItsLengthIsAReadError) {
    server_.Truncated("/cut.exe", std::string(500, 'c'), 1000);
    AddFile("cut.exe", "cut.exe");
    Run();
    const std::vector<Event> failed = Of(Kind::kReadFailed);
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text, Url("cut.exe"));
    EXPECT_EQ(Last().kind, Kind::kReadFailed) << "nothing after an error report";
}

TEST_F(UpdateDownload, AnUnwritableDestinationIsACreateError) {
    server_.Answer("/x.exe", "x");
    // A file stands where the folder should be.
    std::ofstream(folder_.path() / "orbelle_4") << "in the way";
    AddFile("x.exe", "x.exe");
    Run();
    const std::vector<Event> failed = Of(Kind::kCreateFailed);
    ASSERT_EQ(failed.size(), 1u);
    // This report carries the local path, where a read error carries the URL.
    EXPECT_EQ(failed[0].path, plan_.files[0].path);
    EXPECT_EQ(Last().kind, Kind::kCreateFailed);
}

TEST_F(UpdateDownload, NothingToListOrAFailedListingEndsTheDialogWith3) {
    Run();
    ASSERT_EQ(events_.size(), 1u) << "no file line";
    EXPECT_EQ(Last().kind, Kind::kEnd);
    EXPECT_EQ(Last().code, 3);

    // Run appends to events_, so the first run's event is cleared before the second is counted.
    events_.clear();
    const std::string url = server_.Base() + "gone.exe";
    server_.Stop();
    plan_.files.push_back({url, "gone.exe", plan_.folder + u"gone.exe"});
    Run();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].kind, Kind::kLog);
    // The start and the end of the message are checked, but not what stands in the parentheses.
    EXPECT_TRUE(events_[0].text.starts_with("Connect failed(")) << events_[0].text;
    EXPECT_TRUE(events_[0].text.ends_with(") : " + url)) << events_[0].text;
    EXPECT_EQ(Last().code, 3);
}

// An error page is no file: neither listed nor saved, whatever its length.
TEST_F(UpdateDownload, AnErrorPageIsNeitherListedNorSaved) {
    // The page has a body and a length like a real file, so only the status can tell it apart.
    server_.Answer("/missing.exe", "<html>not here</html>", 404);
    AddFile("missing.exe", "missing.exe");
    Run();
    // One log line and the end, and nothing else: no progress or text is posted for a file that
    // was not listed.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].kind, Kind::kLog);
    EXPECT_EQ(events_[0].text,
              "DownloadUpdateWorker: the server answered 404 for " + Url("missing.exe"));
    EXPECT_EQ(Last().kind, Kind::kEnd);
    EXPECT_EQ(Last().code, 3);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "orbelle_4" / "missing.exe"));
}

// The refused URL comes without files in the plan. It is logged, and the end has the same code 3
// as a cancel or an empty listing, without one request.
TEST_F(UpdateDownload, ARefusedNameDownloadsNothing) {
    plan_.refused_url = Url("..");
    Run();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].kind, Kind::kLog);
    EXPECT_EQ(Last().code, 3);
    EXPECT_EQ(server_.RequestCount(), 0u);
}

TEST(UpdateDownloadFolder, OnlyFilesAreDeleted) {
    testing_support::temp_dir dir;
    dir.write("a.exe", "a");
    dir.write("b", "b");
    dir.write("sub/c", "c");
    // Counts a.exe and b. The folder sub stays with its content, since the deletion does not
    // descend.
    EXPECT_EQ(DeleteFilesIn(platform::from_native(dir.path().string())), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.exe"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "sub" / "c"));
    // A folder that does not exist counts as 0 files and is not an error.
    EXPECT_EQ(DeleteFilesIn(platform::from_native((dir.path() / "none").string())), 0u);
}

}  // namespace update_download_test

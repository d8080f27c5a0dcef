#include "script/menus/main_frame.h"

#include <mutex>
#include <optional>

#include "base/files/file_access.h"
#include "base/files/file_kinds.h"
#include "base/log.h"

namespace menu2 {

namespace {

constexpr std::int32_t kDataKind = 4;  // "data\%s", ".dat"

}  // namespace

SMainFrame ParseMainFrame(std::span<const std::uint8_t> bytes) {
    SMainFrame frame;
    if (bytes.size() != kMainFrameSize) {
        LogPrintfW(u"error: mainFrame size error. %d != %d", static_cast<int>(kMainFrameSize),
                   static_cast<int>(bytes.size()));
        return frame;
    }
    for (std::size_t i = 0; i < frame.values.size(); ++i) {
        const std::uint8_t* p = bytes.data() + 4 * i;
        const std::uint32_t v =
            static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
            static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        frame.values[i] = static_cast<std::int32_t>(v);
    }
    return frame;
}

std::vector<std::uint8_t> WriteMainFrame(const SMainFrame& frame) {
    std::vector<std::uint8_t> bytes(kMainFrameSize);
    for (std::size_t i = 0; i < frame.values.size(); ++i) {
        const auto v = static_cast<std::uint32_t>(frame.values[i]);
        for (int b = 0; b < 4; ++b)
            bytes[4 * i + b] = static_cast<std::uint8_t>(v >> (8 * b));
    }
    return bytes;
}

SMainFrame LoadMainFrame() {
    const char16_t* path = CreateFileName(GetReadKindTable(), kDataKind, u"mainFrame");
    // A missing file is the usual case: no line for it.
    if (!path || !*path || !FileExists(path, nullptr, nullptr))
        return SMainFrame{};
    // Read at most 1 MiB: enough to report any plausible wrong size.
    const platform::local_buffer bytes = LoadLocalizedFileOwned(path, 1u << 20);
    if (!bytes)
        return ParseMainFrame({});
    return ParseMainFrame(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

namespace {

// The process-wide record: read on first use, kept until exit (or until a
// test that changes the program folder forgets it).
struct MainFrameRecord {
    std::mutex lock;
    std::optional<SMainFrame> frame;
};

MainFrameRecord& Record() {
    static MainFrameRecord record;
    return record;
}

}  // namespace

const SMainFrame& GetMainFrame() {
    MainFrameRecord& record = Record();
    const std::lock_guard<std::mutex> lock(record.lock);
    if (!record.frame)
        record.frame = LoadMainFrame();
    return *record.frame;
}

void ForgetMainFrameForTesting() {
    MainFrameRecord& record = Record();
    const std::lock_guard<std::mutex> lock(record.lock);
    record.frame.reset();
}

}  // namespace menu2

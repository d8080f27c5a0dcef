// The servers' answers that the update check and the screenshot upload
// read: the update answer's lines, the file names its URLs give, and the
// upload answer. The input is the text.

#include <string>
#include <string_view>

#include "app/net/update_info.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzz_support::Check;
    const std::string text(reinterpret_cast<const char*>(data), size);

    UpdateInfo info;
    info.AddAnswer(text);
    std::size_t count = 0;
    for (const auto& [field, value] : info) {
        Check(field >= 0 && field <= 5);
        Check(value.find('\n') == std::string::npos);
        Check(value.size() < size);
        if (const std::optional<std::string> name = UpdateFileName(value)) {
            Check(!name->empty() && *name != "." && *name != "..");
            Check(name->find_first_of("/\\?#") == std::string::npos);
        }
        ++count;
    }
    Check(count <= size / 5);
    const char16_t revision = info.RevisionCharacter();
    Check(revision == u' ' || info.LastNumber(UpdateField::kRevision) != 0);
    info.First(UpdateField::kName);

    const UploadAnswer answer = ParseUploadAnswer(text);
    Check(answer.has_code || answer.message.empty());
    Check(answer.message.find_first_of("\r\n") == std::string::npos);
    Check(answer.message.size() <= size);
    return 0;
}

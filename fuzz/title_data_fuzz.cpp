// The title screen's data files: the same bytes read as the gallery names
// file, the scramble code, the gallery flag file (through LoadFlag, with the
// seen names applied and the file written again), item and animation
// definitions, the page table and the balloon texts.

#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "menu/title/title_gallery.h"
#include "menu/title/title_process.h"
#include "menu/title/title_records.h"

namespace {

// Each input goes through one title-screen reader after another, and a count or size that breaks
// its rule ends the run with a trap. The initializer has to run first, because it points both the
// documents folder and the program folder at the work folder where the input is then written as
// files. One TitleGallery takes names, code and flags in that order, so LoadFlag runs with names
// and a code already set. The record readers that follow take the bytes directly and do not touch
// the gallery.
constexpr char kFlagFile[] = "docs/VelmarchWorks/orbelle_4/save/save099.dat";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The final 1 makes setenv replace an existing value, so the user's own documents folder is
    // not used.
    setenv("XDG_DOCUMENTS_DIR", (fuzz_support::WorkFolder() / "docs").c_str(), 1);
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);

    // Gallery names, code and flag file.
    const std::vector<std::string> entries = ReadTitleNameRecords(data, size);
    if (entries.size() != size / kTitleNameRecordSize)
        __builtin_trap();
    for (const std::string& e : entries) {
        if (e.size() > kTitleNameRecordSize)
            __builtin_trap();
        // The limit follows from names of at least one character with a separator between
        // neighbours: an 8-byte entry holds at most 4, as in a+b+c+d.
        if (SplitTitleNameList(e).size() > kTitleNameRecordSize / 2)
            __builtin_trap();
    }
    fuzz_support::WriteWorkFile("data/names.dat", file);
    fuzz_support::WriteWorkFile(kFlagFile, file);
    TitleGallery gallery;
    const bool named = gallery.LoadTitleNames(u"names");
    if (named != !entries.empty())
        __builtin_trap();
    if (!named)
        gallery.SetTitleNames({"a.png+b.png", "c.png", "*", "d.png+e.png+f.png"});
    const bool coded = gallery.LoadTitleScranbleData(u"names");
    if (coded != (size >= 4))
        __builtin_trap();
    // LoadFlag and ReadTitleFlagFile below then share one nonzero code.
    if (gallery.Code() == 0)
        gallery.SetCode(0x12345678u);
    gallery.LoadFlag(99);
    std::vector<std::string> names;
    ReadTitleFlagFile(data, size, gallery.Code(), &names, nullptr);
    for (const std::string& n : names) {
        const bool marked = gallery.SetMeFlag(std::string_view(n), false);
        if (marked && !gallery.FindFlag(n))
            __builtin_trap();
    }
    gallery.SetFullCompFlag(false);
    // Asks for one index below and one above the valid range: with 4 entries, -1 to 4.
    for (std::int32_t i = -1; i <= static_cast<std::int32_t>(gallery.Entries().size()); ++i)
        static_cast<void>(gallery.EntryState(i));

    // Item and animation definitions, pages and balloons.
    const std::vector<TitleItemRecord> items = ReadTitleItemRecords(data, size);
    if (items.size() != size / kTitleItemRecordSize)
        __builtin_trap();
    for (const TitleItemRecord& r : items) {
        for (const std::string& image : r.images)
            if (image.size() > kTitleNameFieldSize)
                __builtin_trap();
        if (r.script.size() > kTitleNameFieldSize || r.label.size() > kTitleNameFieldSize)
            __builtin_trap();
    }
    if (WriteTitleItemRecords(items).size() != items.size() * kTitleItemRecordSize)
        __builtin_trap();
    std::vector<TitleAnimRecord> anims = ReadTitleAnimRecords(data, size);
    if (anims.size() != size / kTitleAnimRecordSize)
        __builtin_trap();
    for (TitleAnimRecord& a : anims) {
        static_cast<void>(TitleCurve(a.curve, TitleAnimProgress(a)));
        AdvanceTitleAnim(a, 0.25);
        static_cast<void>(TitleAnimProgress(a));
    }
    if (ReadTitlePageRecords(data, size).size() != size / 4)
        __builtin_trap();
    const std::vector<std::u16string> texts = ReadTitleBalloonRecords(data, size);
    for (const std::u16string& t : texts)
        if (t.size() > kTitleBalloonChars)
            __builtin_trap();
    // Each text must be written as at least 64 bytes, or this read would pass the buffer's end.
    // The temporary buffer lives until the whole condition is evaluated.
    if (ReadTitleBalloonRecords(WriteTitleBalloonRecords(texts).data(), texts.size() * 64).size() !=
        texts.size())
        __builtin_trap();
    std::u16string name;
    // Joins byte pairs low byte first, dropping an odd last byte: 0x41 0x00 gives 0x0041. At most
    // 256 units result.
    for (std::size_t i = 0; i + 1 < size && i < 512; i += 2)
        name.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    static_cast<void>(FormatTitleFileName(name, -7));
    return 0;
}

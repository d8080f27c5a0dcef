// The cursor table (app/cursor_table.h): the records of any bytes, read as
// the program reads "mainCursor.dat", with every shape's frame and cell
// arithmetic.

#include "app/cursor.h"
#include "app/cursor_table.h"
#include "app/settings.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    // The first four bytes, low byte first, choose the image number, so negative and far too large
    // numbers occur; the rest is the table file.
    const std::int32_t image = static_cast<std::int32_t>(input.U32());
    const std::span<const std::uint8_t> file = input.Rest();

    const std::vector<CursorRecord> records = ParseCursorTable(file);
    // The division rounds down: leftover bytes too few for a whole record must not add one.
    if (records.size() != file.size() / kCursorRecordSize)
        __builtin_trap();
    for (const CursorRecord& r : records) {
        if (r.display_name.size() > 32 || r.image_name.size() > 16)
            __builtin_trap();
        // Runs one step past both ends of the shapes, so CursorShapeIndex must turn -1 and
        // kCursorShapeCount into valid indexes for the lookup below.
        for (std::int32_t shape = -1; shape <= kCursorShapeCount; ++shape) {
            for (double time : {0.0, 0.05, 1.0, 1e12}) {
                const std::int32_t frame = CursorAnimationFrame(r, shape, time);
                const std::int32_t count = r.animations[CursorShapeIndex(shape)].frame_count;
                // Frame 0 passes even when the count is zero or negative; with a count of 3,
                // frames 0 to 2 pass.
                if (frame < 0 || (frame > 0 && frame >= count))
                    __builtin_trap();
            }
        }
    }
    if (WriteCursorTable(records).size() != records.size() * kCursorRecordSize)
        __builtin_trap();

    fuzz_support::WriteWorkFile("data/mainCursor.dat", file);
    Settings.CursorImage = image;
    LoadCursorTable();
    const CursorState& c = Cursor();
    // Image 0 is accepted even when the table is empty.
    if (c.image < 0 || (c.image > 0 && static_cast<std::size_t>(c.image) >= c.table.size()))
        __builtin_trap();
    return 0;
}

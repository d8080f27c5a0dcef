/*
 * Copies, swaps and deletes save slots in a real folder and compares the files, byte for byte,
 * with the slot table. Fill makes a slot's files and its table entry together, with contents that
 * name the slot, so a test can tell where a moved save or picture came from. FaultyOps sits
 * between the operations and the file system, counting calls and making chosen ones fail. With it
 * the tests show that a failed operation leaves files and table as they were, or at least keeps
 * the backups. Slots count from 0 but file names from 1; slots 0 to 99 are normal, 100 to 109
 * autosaves and 110 the suspend save.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "menu/save/save_file_ops.h"
#include "menu/save/save_format.h"
#include "menu/save/save_slots.h"
#include "menu/save/save_thumbnail.h"
#include "menu/save/thumbnail_record.h"
#include "platform/win32_types.h"
#include "save_fixture.h"
#include "support/log_capture.h"

namespace save_slots_test {

namespace {

using save_testing::Bytes;
using save_testing::MakeBmp;

// The real file system, with chosen calls made to fail and no waiting.
class FaultyOps : public SaveFileOps {
public:
    // A busy delete leaves the file alone and uses up one of busy_deletes. It still counts in
    // `deletes`, so that number is the number of tries and not of files removed.
    std::uint32_t Delete(std::u16string_view path) const override {
        ++deletes;
        if (busy_deletes > 0) {
            --busy_deletes;
            return ERROR_SHARING_VIOLATION;
        }
        return SaveFileOps::Delete(path);
    }
    std::uint32_t Copy(std::u16string_view target, std::u16string_view source) const override {
        // Counted before the check, so the first copy has number 1. Copies made by a rollback are
        // counted on in the same sequence.
        ++copies;
        if (failing_copies.count(copies))
            return ERROR_ACCESS_DENIED;
        return SaveFileOps::Copy(target, source);
    }
    // Returns at once, so the retry tests take no time and can still tell how often the code would
    // have waited.
    void Wait() const override { ++waits; }

    std::set<int> failing_copies;  // 1-based numbers of the copies that fail
    // Mutable because the overridden calls are const and still have to count.
    mutable int busy_deletes = 0;
    mutable int copies = 0;
    mutable int deletes = 0;
    mutable int waits = 0;
};

std::string Name(std::int32_t slot, const char* extension) {
    char name[32];
    // Slot 0 gives save001 and slot 102 gives save103.
    std::snprintf(name, sizeof name, "save%03d%s", slot + 1, extension);
    return name;
}

class SaveSlotsTest : public save_testing::SaveFolderTest {
protected:
    // A slot with a save (its bytes name the slot) and, when asked, a
    // thumbnail of `owner`'s record.
    void Fill(std::int32_t slot, bool thumbnail = true, std::int32_t owner = -1) {
        const std::string text = "save of slot " + std::to_string(slot);
        Write(Name(slot, ".dat"), Bytes(text.begin(), text.end()));
        if (thumbnail) {
            // A negative owner stands for the slot itself. Any other value makes a foreign
            // thumbnail, one whose record names a different slot than its file name does.
            const auto record = MakeThumbnailRecord(
                static_cast<std::uint32_t>(owner < 0 ? slot : owner), 0, u"thumb");
            // The slot number is also the seed of the image. ThumbSeed reads it back later and so
            // tells whose picture a file holds, whatever its record says.
            Write(Name(slot, ".bmp"),
                  *InsertThumbnailRecord(MakeBmp(4, 2, static_cast<std::uint8_t>(slot)), record));
        }
        table_.slots[slot].valid = true;
        table_.slots[slot].header.SetTitle(std::u16string(u"slot ") +
                                           static_cast<char16_t>(u'0' + slot % 10));
        // Each slot gets its own time, for example 1002 for slot 2, so a moved entry can be
        // recognised.
        table_.slots[slot].time = 1000 + static_cast<std::uint64_t>(slot);
    }

    // The bytes of every file of the save folder.
    std::map<std::string, Bytes> Files() const {
        // Holds names and contents, so comparing two of these maps also finds a file that was
        // added, lost or left over.
        std::map<std::string, Bytes> out;
        for (const std::string& name : Names())
            out[name] = Read(name);
        return out;
    }

    // The record's slot and the image without it; -1 when the file is
    // missing or its record is damaged.
    std::int32_t ThumbSlot(std::int32_t slot) const {
        if (!Has(Name(slot, ".bmp")))
            return -1;
        ThumbnailFile found;
        // Without an expected slot the reader accepts a record of any owner, and the owner can
        // then be returned.
        if (ReadThumbnailFile(Read(Name(slot, ".bmp")), std::nullopt, 1252, &found) !=
            ThumbnailProblem::kNone)
            return -1;
        return static_cast<std::int32_t>(found.record.slot);
    }
    std::uint8_t ThumbSeed(std::int32_t slot) const {
        // The result of the read is not checked, so this is for files known to hold a good record;
        // the tests ask ThumbSlot first.
        ThumbnailFile found;
        ReadThumbnailFile(Read(Name(slot, ".bmp")), std::nullopt, 1252, &found);
        return found.bmp[54];  // the blue byte of the first pixel: the seed
    }

    SaveSlotTable table_;
};

TEST_F(SaveSlotsTest, AutosaveWithoutThumbnailCopiesAsNone) {
    Fill(102, false);
    // The destination starts with a thumbnail, which must go, or slot 4 would show the picture of
    // the save it no longer holds.
    Fill(4);
    ASSERT_TRUE(CopySaveSlot(table_, 4, 102));
    EXPECT_EQ(Read(Name(4, ".dat")), Read(Name(102, ".dat")));
    EXPECT_FALSE(Has(Name(4, ".bmp"))) << "the destination's thumbnail goes";
    EXPECT_EQ(table_.slots[4], table_.slots[102]);
    EXPECT_EQ(Names(), (std::vector<std::string>{Name(4, ".dat"), Name(102, ".dat")}))
        << "no work files stay";
}

TEST_F(SaveSlotsTest, CopiedThumbnailBelongsToTheDestination) {
    Fill(1);
    ASSERT_TRUE(CopySaveSlot(table_, 7, 1));
    // The record now names slot 7, while the seed 1 shows that the picture is still the one of
    // slot 1.
    EXPECT_EQ(ThumbSlot(7), 7);
    EXPECT_EQ(ThumbSeed(7), 1);
    EXPECT_EQ(ThumbSlot(1), 1) << "the source keeps its own";
    EXPECT_TRUE(table_.slots[7].valid);
}

TEST_F(SaveSlotsTest, CopyChecksItsSlots) {
    Fill(3);
    // Copying a slot onto itself succeeds without doing anything; the file list at the end shows
    // both files still there.
    EXPECT_TRUE(CopySaveSlot(table_, 3, 3));
    EXPECT_FALSE(CopySaveSlot(table_, 4, 5)) << "an empty source";
    EXPECT_FALSE(CopySaveSlot(table_, 100, 3)) << "an autosave destination";
    EXPECT_FALSE(CopySaveSlot(table_, 4, 110)) << "the suspend save";
    EXPECT_FALSE(CopySaveSlot(table_, -1, 3));
    EXPECT_EQ(Names(), (std::vector<std::string>{Name(3, ".bmp"), Name(3, ".dat")}));
}

TEST_F(SaveSlotsTest, SwapMovesAFilledSlotIntoAnEmptyOne) {
    Fill(2);
    ASSERT_TRUE(SwapSaveSlots(table_, 2, 8));
    EXPECT_FALSE(Has(Name(2, ".dat")));
    EXPECT_FALSE(Has(Name(2, ".bmp")));
    // The bytes spell "save of slot 2": the content moves as it is, and only the thumbnail's
    // record is rewritten for slot 8.
    EXPECT_EQ(Read(Name(8, ".dat")),
              Bytes({'s', 'a', 'v', 'e', ' ', 'o', 'f', ' ', 's', 'l', 'o', 't', ' ', '2'}));
    EXPECT_EQ(ThumbSlot(8), 8);
    EXPECT_EQ(ThumbSeed(8), 2);
    EXPECT_FALSE(table_.slots[2].valid);
    EXPECT_TRUE(table_.slots[8].valid);
    EXPECT_EQ(table_.slots[8].time, 1002u);
    EXPECT_EQ(Names(), (std::vector<std::string>{Name(8, ".bmp"), Name(8, ".dat")}));
}

TEST_F(SaveSlotsTest, SwapExchangesTwoSavesAndDropsAForeignThumbnail) {
    Fill(0);
    Fill(1, true, 50);  // its thumbnail names slot 50
    // Entries and bytes are kept from before the swap, because it changes the table and the files
    // in place.
    const SaveSlotInfo first = table_.slots[0];
    const SaveSlotInfo second = table_.slots[1];
    const Bytes dat0 = Read(Name(0, ".dat"));
    const Bytes dat1 = Read(Name(1, ".dat"));
    ASSERT_TRUE(SwapSaveSlots(table_, 0, 1));
    EXPECT_EQ(Read(Name(0, ".dat")), dat1);
    EXPECT_EQ(Read(Name(1, ".dat")), dat0);
    // Slot 1's thumbnail names slot 50, so it is dropped on the way to slot 0. Slot 0's own
    // thumbnail is good and arrives in slot 1 with seed 0.
    EXPECT_FALSE(Has(Name(0, ".bmp"))) << "slot 50's thumbnail is not carried";
    EXPECT_EQ(ThumbSlot(1), 1);
    EXPECT_EQ(ThumbSeed(1), 0);
    EXPECT_EQ(table_.slots[0], second);
    EXPECT_EQ(table_.slots[1], first);
}

TEST_F(SaveSlotsTest, SwapChecksItsSlots) {
    Fill(5);
    EXPECT_TRUE(SwapSaveSlots(table_, 5, 5));
    // One empty side is allowed, as the move into slot 8 above shows, but with two there is
    // nothing to swap.
    EXPECT_FALSE(SwapSaveSlots(table_, 6, 7)) << "both empty";
    EXPECT_FALSE(SwapSaveSlots(table_, 5, 100));
    EXPECT_FALSE(SwapSaveSlots(table_, 100, 5));
}

TEST_F(SaveSlotsTest, DeleteTakesOnlyNormalSlots) {
    Fill(100);
    Fill(6);
    // Taken after both slots are filled, so the two refused deletes can be shown to leave the
    // autosave and slot 6 untouched.
    const auto before = Files();
    EXPECT_FALSE(DeleteSaveSlot(table_, 100));
    EXPECT_FALSE(DeleteSaveSlot(table_, 110));
    EXPECT_EQ(Files(), before) << "nothing is deleted";
    EXPECT_TRUE(table_.slots[100].valid);
    EXPECT_TRUE(DeleteSaveSlot(table_, 6));
    EXPECT_FALSE(Has(Name(6, ".dat")));
    EXPECT_FALSE(Has(Name(6, ".bmp")));
    EXPECT_FALSE(table_.slots[6].valid);
}

// Each copy of the operation fails in turn: the files and the entries stay
// as they were, and no work file is left.
TEST_F(SaveSlotsTest, FailureAtEachCopyStepLeavesTheSlotsAsBefore) {
    // The table and the file calls are parameters, so one operation can run first on a copy of the
    // table with nothing failing, and then on the real one with faults.
    struct Operation {
        const char* name;
        int copies;  // the copies a successful run makes
        std::function<bool(SaveSlotTable&, const SaveFileOps&)> run;
    };
    // The counts must match what the operations really do. If a change adds or removes a copy
    // step, the counting run below fails and the number here has to follow, or the loop would miss
    // steps.
    const Operation operations[] = {
        {"copy", 5,
         [](SaveSlotTable& t, const SaveFileOps& ops) { return CopySaveSlot(t, 1, 0, ops); }},
        {"swap", 10,
         [](SaveSlotTable& t, const SaveFileOps& ops) { return SwapSaveSlots(t, 0, 1, ops); }},
    };
    for (const Operation& op : operations) {
        {
            Fill(0);
            Fill(1);
            FaultyOps counting;
            // The successful run changes the files but only this copy of the entries, so table_
            // still has what Fill wrote.
            SaveSlotTable copy = table_;
            ASSERT_TRUE(op.run(copy, counting)) << op.name;
            EXPECT_EQ(counting.copies, op.copies) << op.name;
        }
        for (int step = 1; step <= op.copies; ++step) {
            // Filled again in each round, because the counting run has really copied or swapped
            // the files.
            Fill(0);
            Fill(1);
            const auto files = Files();
            const SaveSlotTable before = table_;
            // A new object for each step starts counting at 0, which makes `step` the number of
            // the copy within this run alone.
            FaultyOps ops;
            // Just one copy fails, so the copies that the rollback needs go through.
            ops.failing_copies = {step};
            testing_support::log_capture log;
            EXPECT_FALSE(op.run(table_, ops)) << op.name << " step " << step;
            EXPECT_EQ(Files(), files) << op.name << " failing at copy " << step;
            EXPECT_EQ(table_.slots, before.slots) << op.name << " failing at copy " << step;
            EXPECT_TRUE(log.has("error. A step failed; the slots are restored.")) << log.text();
        }
    }
}

TEST_F(SaveSlotsTest, FailingRollbackKeepsTheBackups) {
    Fill(0);
    Fill(1);
    // Slot 1 is the destination, so this is the save that would be lost if its backup went away.
    const Bytes original = Read(Name(1, ".dat"));
    FaultyOps ops;
    // Copy 5 puts the thumbnail in place and fails; the rollback goes
    // backwards, so copy 6 restores the thumbnail, and it fails too.
    ops.failing_copies = {5, 6};
    testing_support::log_capture log;
    EXPECT_FALSE(CopySaveSlot(table_, 1, 0, ops));
    // File numbers 1 to 111 belong to the slots, so 112 collides with none of them. Both backups
    // stay, though only the thumbnail's restore was made to fail.
    EXPECT_TRUE(Has("save112.body.bak"));
    EXPECT_TRUE(Has("save112.snap.bak"));
    EXPECT_EQ(Read("save112.body.bak"), original) << "the backup still holds slot 1's save";
    // The work file holds nothing that cannot be made again, so it goes even now.
    EXPECT_FALSE(Has("save112.snap.wrk"));
    EXPECT_TRUE(
        log.has("saveload:CopySaveSlot: error. A slot could not be restored; its \".bak\" "
                "files are kept."))
        << log.text();
}

TEST_F(SaveSlotsTest, FailedFirstBackupKeepsTheDestinationsSave) {
    Fill(0);
    Fill(1);
    const auto files = Files();
    FaultyOps ops;
    // The first copy is the first backup. When it fails there is nothing to restore from, so the
    // rollback must leave slot 1's files alone instead of replacing them with a backup that was
    // never made.
    ops.failing_copies = {1};
    EXPECT_FALSE(CopySaveSlot(table_, 1, 0, ops));
    EXPECT_EQ(Files(), files);
}

TEST_F(SaveSlotsTest, BusyFileIsDeletedOnTheFourthTry) {
    Fill(9);
    FaultyOps ops;
    // Three tries meet a busy file and the fourth succeeds. There is a wait between tries but none
    // after the last, hence four deletes and three waits.
    ops.busy_deletes = 3;
    EXPECT_EQ(DeleteFileRetry(SaveFileName(SlotFileNumber(9)), ops), 0);
    EXPECT_EQ(ops.deletes, 4);
    EXPECT_EQ(ops.waits, 3);
    EXPECT_FALSE(Has(Name(9, ".dat")));

    Fill(9);
    // More than the retry limit, so the file stays busy to the end. The call then gives up after
    // kFileRetryAttempts tries and returns the last error.
    ops.busy_deletes = 20;
    ops.deletes = 0;
    EXPECT_EQ(DeleteFileRetry(SaveFileName(SlotFileNumber(9)), ops),
              static_cast<std::int32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ops.deletes, kFileRetryAttempts);
    EXPECT_TRUE(Has(Name(9, ".dat")));
}

TEST_F(SaveSlotsTest, DeleteAndCopyHelpersFollowTheirRules) {
    // An empty path is an error, unlike a path whose file is not there, which counts as deleted
    // and gives 0.
    EXPECT_EQ(DeleteFileRetry(u""), 3);
    EXPECT_EQ(DeleteFileRetry(SaveFileName(SlotFileNumber(20))), 0) << "not there: done";
    EXPECT_FALSE(CopyFileRetry(u"", SaveFileName(1)));
    EXPECT_FALSE(CopyFileRetry(SaveFileName(1), u""));

    Fill(10);
    Fill(11);
    // The target is made equal to the source, even if that means having no file. Slot 12 was not
    // filled, so slot 11's save goes and the call still succeeds.
    EXPECT_TRUE(CopyFileRetry(SaveFileName(SlotFileNumber(11)), SaveFileName(SlotFileNumber(12))))
        << "a missing source";
    EXPECT_FALSE(Has(Name(11, ".dat"))) << "makes the target missing";
    EXPECT_TRUE(CopyFileRetry(SaveFileName(SlotFileNumber(11)), SaveFileName(SlotFileNumber(10))));
    EXPECT_EQ(Read(Name(11, ".dat")), Read(Name(10, ".dat")));

    FaultyOps ops;
    // Access denied is not retried when the source is there: one copy is tried and the call fails.
    ops.failing_copies = {1};
    EXPECT_FALSE(
        CopyFileRetry(SaveFileName(SlotFileNumber(12)), SaveFileName(SlotFileNumber(10)), ops))
        << "another error with the source present";
    EXPECT_EQ(ops.copies, 1);
}

TEST_F(SaveSlotsTest, ReadOnlyFilesAreMadeWritableReplacedAndDeleted) {
    namespace fs = std::filesystem;
    Fill(13);
    Fill(14);
    // Without the write permission the file is read-only, which on Windows blocks both replacing
    // and deleting it.
    fs::permissions(File(Name(14, ".dat")), fs::perms::owner_read);
    SaveFileOps::System().ResetAttributes(SaveFileName(SlotFileNumber(14)));
    EXPECT_NE(fs::status(File(Name(14, ".dat"))).permissions() & fs::perms::owner_write,
              fs::perms::none);
    // Set again, because ResetAttributes has just cleared it. This time CopyFileRetry has to deal
    // with it by itself, and further down DeleteFileRetry does.
    fs::permissions(File(Name(14, ".dat")), fs::perms::owner_read);
    EXPECT_TRUE(CopyFileRetry(SaveFileName(SlotFileNumber(14)), SaveFileName(SlotFileNumber(13))));
    EXPECT_EQ(Read(Name(14, ".dat")), Read(Name(13, ".dat")));
    fs::permissions(File(Name(14, ".dat")), fs::perms::owner_read);
    EXPECT_EQ(DeleteFileRetry(SaveFileName(SlotFileNumber(14))), 0);
    EXPECT_FALSE(Has(Name(14, ".dat")));
}

}  // namespace

}  // namespace save_slots_test

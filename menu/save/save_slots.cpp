/*
 * Copies, exchanges and deletes whole save slots, keeping the files and the table entries in step.
 * Copy and exchange list their steps on a SlotTransaction: backups and thumbnail work copies
 * first, then the overwriting of slot files, and the table entries after that. The transaction
 * remembers the first failure, so the steps need no checks between them. Rollback has to come
 * before Finish, which deletes the backups that Rollback reads. The work file names are fixed, so
 * two operations must not run at the same time.
 */
#include "menu/save/save_slots.h"

#include <string>
#include <utility>
#include <vector>

#include "base/log.h"
#include "menu/save/save_thumbnail.h"

namespace {

std::u16string DatPath(std::int32_t slot) {
    return SaveFileName(SlotFileNumber(slot));
}

// The work files share one file number and differ only in the extension, so each file of an
// operation needs an extension of its own.
std::u16string WorkPath(std::u16string_view extension) {
    return SlotFilePath(kSlotWorkFileNumber, extension);
}

// The steps of one copy or exchange. After the first failing step the rest
// are skipped. Only slot files that a step set out to overwrite are rolled
// back, each from the backup taken of it before.
class SlotTransaction {
public:
    SlotTransaction(const char* name, const SaveFileOps& ops) : name_(name), ops_(ops) {}

    // A backup or work copy.
    void Copy(const std::u16string& target, const std::u16string& source) {
        if (ok_)
            ok_ = CopyFileRetry(target, source, ops_);
    }
    // Overwrites a slot's file; `backup` holds what it was.
    void Overwrite(const std::u16string& target, const std::u16string& source,
                   const std::u16string& backup) {
        if (!ok_)
            return;
        // Noted before the copy is tried, because a copy that fails midway may already have
        // damaged the target.
        overwritten_.emplace_back(target, backup);
        ok_ = CopyFileRetry(target, source, ops_);
    }
    void Retarget(const std::u16string& path, std::int32_t new_slot, std::int32_t old_slot) {
        if (ok_)
            ok_ = RetargetThumbnail(path, new_slot, old_slot, ops_);
    }

    // Rollback leaves this false, so an operation still reports failure after its files were
    // restored.
    bool ok() const { return ok_; }

    // After a failed step: puts the overwritten files back. False when a
    // restoring copy failed too; the backups must then stay.
    bool Rollback() {
        LogPrintf("%s:%s: error. A step failed; the slots are restored.", "saveload", name_);
        bool restored = true;
        for (auto it = overwritten_.rbegin(); it != overwritten_.rend(); ++it) {
            // A failed restore does not end the loop: the remaining files still get their chance.
            if (!CopyFileRetry(it->first, it->second, ops_))
                restored = false;
        }
        if (!restored) {
            LogPrintf("%s:%s: error. A slot could not be restored; its \".bak\" files are kept.",
                      "saveload", name_);
        }
        return restored;
    }

    // Deletes the work files, and the backups unless they must stay.
    void Finish(const std::vector<std::u16string>& work, const std::vector<std::u16string>& backups,
                bool keep_backups) {
        for (const std::u16string& path : work)
            DeleteFileRetry(path, ops_);
        if (keep_backups)
            return;
        for (const std::u16string& path : backups)
            DeleteFileRetry(path, ops_);
    }

private:
    const char* name_;
    // Held by reference: the operations must outlive the transaction.
    const SaveFileOps& ops_;
    bool ok_ = true;
    // Pairs of target and backup, in the order of overwriting.
    std::vector<std::pair<std::u16string, std::u16string>> overwritten_;
};

}  // namespace

bool CopySaveSlot(SaveSlotTable& table, std::int32_t destination, std::int32_t source,
                  const SaveFileOps& ops) {
    // The slot ranges are tested before the table is indexed.
    if (!(IsNormalSlot(source) || IsAutoSaveSlot(source)) || !IsNormalSlot(destination) ||
        !table.slots[source].valid)
        return false;
    // Tested after validity, so copying an empty slot onto itself is false.
    if (destination == source)
        return true;
    const std::u16string dat = DatPath(destination);
    const std::u16string bmp = SlotThumbnailPath(destination);
    const std::u16string source_dat = DatPath(source);
    const std::u16string source_bmp = SlotThumbnailPath(source);
    const std::u16string body_bak = WorkPath(u".body.bak");
    const std::u16string snap_bak = WorkPath(u".snap.bak");
    const std::u16string snap_wrk = WorkPath(u".snap.wrk");
    if (dat.empty() || bmp.empty() || body_bak.empty())
        return false;

    SlotTransaction steps("CopySaveSlot", ops);
    steps.Copy(body_bak, dat);
    steps.Copy(snap_bak, bmp);
    const SaveSlotInfo kept = table.slots[destination];
    // The thumbnail is retargeted in a work copy: the source's own file stays as it is, and the
    // destination receives one that already names the right slot.
    steps.Copy(snap_wrk, source_bmp);
    steps.Retarget(snap_wrk, destination, source);
    steps.Overwrite(dat, source_dat, body_bak);
    steps.Overwrite(bmp, snap_wrk, snap_bak);
    bool keep_backups = false;
    if (steps.ok()) {
        // The entry is taken over whole, file time included. After copying the newest slot 7 onto
        // 3 both have the same time, and FindNewestSlot then picks 3.
        table.slots[destination] = table.slots[source];
    } else {
        keep_backups = !steps.Rollback();
        table.slots[destination] = kept;
    }
    steps.Finish({snap_wrk}, {body_bak, snap_bak}, keep_backups);
    return steps.ok();
}

bool SwapSaveSlots(SaveSlotTable& table, std::int32_t a, std::int32_t b, const SaveFileOps& ops) {
    if (!IsNormalSlot(a) || !IsNormalSlot(b) || (!table.slots[a].valid && !table.slots[b].valid))
        return false;
    if (a == b)
        return true;
    const std::u16string a_dat = DatPath(a);
    const std::u16string b_dat = DatPath(b);
    const std::u16string a_bmp = SlotThumbnailPath(a);
    const std::u16string b_bmp = SlotThumbnailPath(b);
    // "a" names what slot A receives: B's files, and the other way round.
    const std::u16string a_body_bak = WorkPath(u".a.body.bak");
    // With slots 3 and 7 as A and B, this file holds slot 3's save and ".a.body.bak" slot 7's.
    const std::u16string b_body_bak = WorkPath(u".b.body.bak");
    const std::u16string a_snap_bak = WorkPath(u".a.snap.bak");
    const std::u16string b_snap_bak = WorkPath(u".b.snap.bak");
    const std::u16string a_snap_wrk = WorkPath(u".a.snap.wrk");
    const std::u16string b_snap_wrk = WorkPath(u".b.snap.wrk");
    if (a_dat.empty() || b_dat.empty() || a_body_bak.empty())
        return false;

    SlotTransaction steps("SwapSaveSlots", ops);
    steps.Copy(b_body_bak, a_dat);
    steps.Copy(a_body_bak, b_dat);
    steps.Copy(b_snap_bak, a_bmp);
    steps.Copy(a_snap_bak, b_bmp);
    const SaveSlotInfo kept_a = table.slots[a];
    const SaveSlotInfo kept_b = table.slots[b];
    // The thumbnails need a second copy because retargeting changes the file, while the backups
    // must keep the old contents for Rollback.
    steps.Copy(a_snap_wrk, a_snap_bak);
    steps.Copy(b_snap_wrk, b_snap_bak);
    // This copy came from slot B, so B is the old slot its record is checked against.
    steps.Retarget(a_snap_wrk, a, b);
    steps.Retarget(b_snap_wrk, b, a);
    // Each body backup serves twice: it is the source for the other slot and the way back for its
    // own. Both were taken before this first overwrite, so no step reads a slot file that has
    // already been replaced.
    steps.Overwrite(a_dat, a_body_bak, b_body_bak);
    steps.Overwrite(b_dat, b_body_bak, a_body_bak);
    steps.Overwrite(a_bmp, a_snap_wrk, b_snap_bak);
    steps.Overwrite(b_bmp, b_snap_wrk, a_snap_bak);
    bool keep_backups = false;
    if (steps.ok()) {
        table.slots[a] = kept_b;
        table.slots[b] = kept_a;
    } else {
        keep_backups = !steps.Rollback();
        table.slots[a] = kept_a;
        table.slots[b] = kept_b;
    }
    steps.Finish({a_snap_wrk, b_snap_wrk}, {a_body_bak, b_body_bak, a_snap_bak, b_snap_bak},
                 keep_backups);
    return steps.ok();
}

bool DeleteSaveSlot(SaveSlotTable& table, std::int32_t slot, const SaveFileOps& ops) {
    if (!IsNormalSlot(slot))
        return false;
    // The save goes first: if it cannot be deleted, the thumbnail and the entry are left alone and
    // the slot stays whole.
    if (DeleteFileRetry(DatPath(slot), ops) != 0)
        return false;
    // The result is ignored: with the save gone the slot counts as deleted, even if its picture
    // remains.
    DeleteSlotThumbnail(slot, ops);
    // The entry's other fields keep their old values, so readers must look at `valid` first, as
    // FindNewestSlot and SaveMenuItemText do.
    table.slots[slot].valid = false;
    return true;
}

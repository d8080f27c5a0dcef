#pragma once

// The slot operations of the save and load windows: copy a slot onto
// another, exchange two slots, delete a slot. Copy and exchange are small
// transactions over the save folder: the files they overwrite are backed up
// first under the work names of file number 112, and when a step fails the
// overwritten files come back from those backups and the slot entries as
// they were. The slot table is kept current without reading the folder again.

#include <cstdint>

#include "menu/save/save_file_ops.h"
#include "menu/save/save_format.h"

// Copies the save and thumbnail of `source` (a valid normal or autosave slot)
// onto `destination` (a normal slot); the copied thumbnail is made to belong
// to the destination. False for other slots, an invalid source, or a failed
// step (everything as before). A slot onto itself is true.
bool CopySaveSlot(SaveSlotTable& table, std::int32_t destination, std::int32_t source,
                  const SaveFileOps& ops = SaveFileOps::System());

// Exchanges the saves, thumbnails and slot entries of two normal slots, at
// least one of them valid. A thumbnail that does not belong to its slot is
// dropped. False for other slots or a failed step (everything as before).
bool SwapSaveSlots(SaveSlotTable& table, std::int32_t a, std::int32_t b,
                   const SaveFileOps& ops = SaveFileOps::System());

// Deletes a normal slot's save and thumbnail and marks its entry not valid.
// False for other slots (nothing is deleted) or when the save file cannot be
// deleted.
bool DeleteSaveSlot(SaveSlotTable& table, std::int32_t slot,
                    const SaveFileOps& ops = SaveFileOps::System());

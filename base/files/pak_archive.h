#pragma once

// Packed archives: every "*.pak" in the program folder is mounted at start-up;
// one worker thread per archive parses its index into one process-wide tree,
// in which the current language's folder and the English fallback folder are
// merged over the neutral files. Reads that find no loose file look their path
// up here and inflate the entry from its archive. A refused archive and an
// entry that cannot be read are logged here with their reasons; lookups that
// find nothing are not logged (the callers do that).
//
// Lock order: a lookup holds the entry-map lock only; a read finishes its
// lookup before it takes the archive lock, so the two are never held together.
// The archive lock covers the file positions: a whole entry is read under it
// and inflated after it is released (base/inflate_whole.h); a part of an
// entry, or a huge one, streams through zlib under it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/files/file_find_data.h"

namespace platform {
class event;
}

// Opens every archive matching `pattern` (Windows form, a folder and a file
// pattern such as "\game\*.pak"), in the order of their names compared
// without regard to case. Each gets a manual-reset event in the event list,
// set when its index has been parsed or its opening failed. Stops at the
// first archive that fails to open: the later ones are not mounted, and each
// of them is logged as such. Returns 1 when every match opened, 0 when none
// matched or one failed.
int MountPakArchives(std::u16string_view pattern);

// Opens one archive, adds it to the archive list and starts the thread that
// parses its index. A damaged header, block or index fails the open (see
// ReadPakFileIndex, base/pak_file.h), with a log line naming the archive and
// the reason; damaged entry data does not (ReadPakEntry then fails for that
// entry alone). With an event, the event is set when
// the parse has finished, or at once when the open fails; without one, the
// call returns only after the parse. Returns 1 or 0.
int OpenPakArchive(std::u16string_view path, platform::event* parsed);

// Looks `path` up: absolute inside the program folder or relative to it, '\'
// between components, without regard to case. The last component may hold
// '*' and '?' (WildcardMatch, base/pak_tree.h); the first match in the
// folder's order is taken. Waits for an index parse that is running; entries
// of archives not parsed yet are not found. Returns 1 and fills `find` (may
// be null), or 0.
int FindPakEntry(FileFindData* find, std::u16string_view path);

// Reads the entry at `path`. Without a buffer, *out_bytes receives the
// entry's size (its low 32 bits; a folder's is its number of children).
// Otherwise min(capacity, size) bytes are inflated into `buffer` and that
// count is reported. Returns 1, or 0 when the entry does not exist or is a
// folder, the archive cannot be read or the entry's data is damaged (it lies
// past the end of the archive, its sizes give an impossible ratio, a zlib
// error, or fewer bytes than promised); *out_bytes is 0 then. An archive that
// cannot be read and damaged data are logged with the entry, its archive and
// the reason; the sizes are checked whenever a buffer is given, even for a
// capacity of 0.
int ReadPakEntry(std::u16string_view path, void* buffer, std::uint32_t capacity,
                 std::uint32_t* out_bytes);

// The events of every archive MountPakArchives tried, in mount order; they
// live until the process ends. The start-up dialog polls them.
std::vector<platform::event*> GetPakArchiveEvents();

// True when every archive's event is set.
bool PakArchivesReady();

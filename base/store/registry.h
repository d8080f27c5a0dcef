#pragma once

// The settings store: typed values in sections under the product's key of
// the current user, "Software\VelmarchWorks\orbelle_4_trial" with the section
// appended ("...\main", "...\voice", "...\custom"); a null or empty section is
// the product key itself.
//
// On this system the key is the file "settings.ini" in
// $XDG_CONFIG_HOME/VelmarchWorks/orbelle_4_trial/ (~/.config when the
// variable is unset), in the text form of base/settings_file.h. Like the
// registry, the store keeps nothing open: every call reads the file, and a
// change rewrites it through an atomic save, so a failed write leaves the
// previous values in place. Section and value names compare without regard
// to case. Values keep their registry types and byte sizes:
//   REG_DWORD (4)  flags, numbers and ids, 4 bytes
//   REG_BINARY (3) fixed records ("WindowRect" 16 bytes, the message font 92,
//                  "KeyCustom" 48)
//   REG_SZ (1)     UTF-16 texts, sized with their terminating NUL
//
// No operation throws; failures return false or 0 and change nothing. Calls
// may come from any thread; changes within the process are serialised.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/win32_types.h"  // REG_SZ, REG_BINARY, REG_DWORD

// True when the section exists and holds the value.
bool RegValueExists(const char16_t* section, const char16_t* name);

// Reads the value's bytes into `buffer`. `*out_size` (may be null) is set to 0
// first and receives the byte count on success. With `max_size` 0 the buffer
// must hold the whole value; otherwise a value larger than `max_size` is not
// read at all (false, out size 0). A null buffer asks only for the size. The
// type is not checked.
bool RegReadValue(const char16_t* section, const char16_t* name, void* buffer,
                  std::uint32_t max_size, std::uint32_t* out_size = nullptr);

// Creates the section when needed and stores `size` bytes of `data` (null
// only with size 0) under `type`, replacing any value of that name. An
// existing value keeps the spelling of its name.
bool RegWriteValue(const char16_t* section, const char16_t* name, std::uint32_t type,
                   const void* data, std::uint32_t size);

bool RegWriteDword(std::uint32_t value, const char16_t* section, const char16_t* name);

// The value `name` as a number, when it is stored with exactly 4 bytes
// (little-endian, as the DWORDs are written); otherwise none.
std::optional<std::uint32_t> RegReadDword(const char16_t* section, const char16_t* name);

struct RegDwordWithDefault {
    std::uint32_t value;
    std::uint32_t default_value;
};

// -1 without writing when the value equals its default and the store does not
// hold the value yet (so defaults never fill the file); otherwise 1 when the
// DWORD was written and 0 when writing failed.
int RegWriteDwordUnlessDefault(RegDwordWithDefault value, const char16_t* section,
                               const char16_t* name);

// Deletes the value. True when it was deleted or did not exist, and when the
// section does not exist; false when the store could not be read or written.
bool RegDeleteSetting(const char16_t* section, const char16_t* name);

// The folder that holds the store's file (Windows form, no trailing
// separator); empty when no user folder is known.
std::u16string RegStoreFolder();

// Number of entries of the custom key table.
inline constexpr int kKeyCustomCount = 12;

// The virtual-key code bound to custom key `index` (0..11): the stored table
// "KeyCustom" of section "custom" once it has been read (it is read at most
// once per process after it exists), the built-in defaults while it cannot be
// read. 0 for an index out of range.
std::uint32_t GetKeyCustom(int index);

// Forgets the copy of "KeyCustom", so the next GetKeyCustom reads the store
// again (after the key configuration has been reset or rewritten).
void ResetKeyCustom();

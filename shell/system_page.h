#pragma once

// The "System Information" page of the settings sheet (template 135,
// command 41011): the machine in brief (processor, clock, memory, operating
// system, drives, graphics and sound devices with their driver versions) or,
// in its detailed view, the log of this run, which "Copy" puts on the
// clipboard.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog_system.h"
#include "platform/dialog/dialog_template.h"
#include "platform/mount_table.h"

struct SystemInformation;

namespace shell {

class DialogShell;

inline constexpr std::int32_t kSysCpu = 1217;
inline constexpr std::int32_t kSysClock = 1218;
inline constexpr std::int32_t kSysMemory = 1219;
inline constexpr std::int32_t kSysOs = 1220;
inline constexpr std::int32_t kSysDriveLabel = 1221;
inline constexpr std::int32_t kSysDriveFree = 1222;
inline constexpr std::int32_t kSysDriveTotal = 1223;
inline constexpr std::int32_t kSysGraphics = 1224;
inline constexpr std::int32_t kSysGraphicsVersion = 1225;
inline constexpr std::int32_t kSysSound = 1226;
inline constexpr std::int32_t kSysSoundVersion = 1227;
inline constexpr std::int32_t kSysDetailToggle = 1228;
inline constexpr std::int32_t kSysCopy = 1229;
inline constexpr std::int32_t kSysDetail = 1230;
inline constexpr std::int32_t kSysDrives = 1356;

// The detailed view's colours (COLORREF).
inline constexpr std::uint32_t kDetailTextColour = 0xC8C8C8;
inline constexpr std::uint32_t kDetailBackColour = 0x1E1E1E;

// A device's description and its driver version (four 16-bit parts, most
// significant first).
struct DeviceVersion {
    std::u16string description;
    std::uint64_t version = 0;
};

// Where the page's figures come from (tests hand in their own).
struct SystemPageSources {
    std::function<const SystemInformation*()> system;
    std::function<std::vector<platform::drive_entry>()> drives;
    std::function<bool(const platform::drive_entry&, platform::drive_space*)> drive_space;
    // The log of this run as text; nullopt when it cannot be read.
    std::function<std::optional<std::u16string>()> read_log;
    std::function<DeviceVersion()> adapter;
    std::function<std::vector<DeviceVersion>()> sound_devices;
};
// The program's: GetSystemInformation, the mounts, the log file, the
// device's adapter identifier and the sound-driver list.
SystemPageSources ProgramSystemSources();

// "3.60GHz" above 99999 hundredths of a megahertz, else "999.99MHz".
std::u16string FormatClock(std::uint32_t hundredths_mhz);
// "27.21.14.5123".
std::u16string FormatDriverVersion(std::uint64_t version);
// The log's bytes as text: cut to an even count, UTF-16LE, a leading byte
// order mark dropped.
std::u16string LogBytesToText(const std::byte* bytes, std::size_t size);
// The log file `path` (LoadLocalizedFile form) read whole, as text; nullopt
// when it cannot be read.
std::optional<std::u16string> ReadLogFile(const std::u16string& path);

platform::dialog::dialog_template SystemPageTemplate();
platform::dialog::procedure_fn MakeSystemPage(DialogShell& shell, SystemPageSources sources);

}  // namespace shell

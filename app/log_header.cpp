// The log header that start-up writes after the system report.

#include <string>

#include "app/startup.h"
#include "base/files/file_kinds.h"
#include "base/lang/language_settings.h"
#include "base/log.h"
#include "base/module.h"
#include "base/text/product_info.h"
#include "platform/format.h"
#include "platform/path.h"

// Works only from the times passed in and reads no clock or zone itself. With an unknown zone it
// prints `utc` with a Z and ignores `local` and the offset; otherwise it prints `local` followed
// by the offset. In both, tm_year counts from 1900 and tm_mon from 0, hence the additions.
std::u16string FormatStartTimeLine(const std::tm& local, bool zone_known, long utc_offset_seconds,
                                   const std::tm& utc) {
    if (!zone_known) {
        return platform::format(u"Start Time:      %04d-%02d-%02dT%02d:%02d:%02dZ",
                                utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                                utc.tm_min, utc.tm_sec);
    }
    // The sign stands apart from the hours, so an offset under one hour west
    // of UTC keeps its minus sign.
    const long magnitude = utc_offset_seconds < 0 ? -utc_offset_seconds : utc_offset_seconds;
    const char16_t sign = utc_offset_seconds < 0 ? u'-' : u'+';
    // An offset of -12600 s has the magnitude 12600, which gives 3 hours and 1800 / 60 = 30
    // minutes, printed as -03:30. An offset of -1800 s gives -00:30.
    const int hours = static_cast<int>(magnitude / 3600);
    const int minutes = static_cast<int>(magnitude % 3600 / 60);
    return platform::format(u"Start Time:      %04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                            local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                            local.tm_min, local.tm_sec, sign, hours, minutes);
}

// Turns the third version number into a suffix: 0 gives a space, 1 gives 'a', 26 gives 'z', and 27
// gives 'z' as well.
char16_t VersionLetter(std::uint32_t third) {
    if (third == 0)
        return u' ';
    // Beyond 'z' the letters would run into punctuation; the last letter
    // stands for every later revision.
    return third > 26 ? u'z' : static_cast<char16_t>(u'a' + third - 1);
}

void WriteLogHeader() {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t third = 0;
    // Without version information the three numbers stay 0, and the product line is still written,
    // with Ver.0.00 and a space for the letter.
    if (const FileVersionInfo* version = GetFileVersion()) {
        // Each 32-bit field packs two 16-bit numbers, the high half first: 0x00010002 gives major
        // 1 and minor 2, printed as 1.02. The low half of the second field is not printed.
        major = version->product_version_ms >> 16;
        minor = version->product_version_ms & 0xFFFF;
        third = version->product_version_ls >> 16;
    }
    LogPrintfW(u"Product:         %s%s%s Ver.%d.%02d%c%s", GetProductInfo(), u"", u"", major, minor,
               VersionLetter(third), u"");

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    // A failed conversion returns null and makes the line fall back to UTC. In that case the
    // offset passed below is 0 and goes unused.
    const bool zone_known = localtime_r(&now, &local) != nullptr;
    gmtime_r(&now, &utc);
    LogPrintfW(u"%s",
               FormatStartTimeLine(local, zone_known, zone_known ? local.tm_gmtoff : 0, utc));

    // Paths as the shell prints them, for the person reading the log.
    LogPrintfW(u"Execute Path:    %s", platform::display_path(GetModulePath()));
    LogPrintfW(u"Write Path:      %s",
               platform::display_path(CreateWriteFileName(GetWriteKindTable(), 0, u"")));
    const char16_t* log_path = GetLogFilePath();
    LogPrintfW(u"Log Path:        %s", platform::display_path(log_path ? log_path : u""));
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    // The header ends here when there is no language information; the product, time and path lines
    // above are already written by then.
    if (!info)
        return;
    LogPrintfW(u"Locale           %s", info->tag);
    if (!info->errors.empty()) {
        LogPrintfW(u"\nError: Localize information load error.");
        // The messages are narrow strings, so they are printed with %S, while %s takes the UTF-16
        // ones. An empty line closes the list.
        for (const std::string& e : info->errors)
            LogPrintfW(u"       %S", e);
        LogPrintfW(u"");
    }
    if (!info->warnings.empty()) {
        LogPrintfW(u"\nWarning: Localize information load warning.");
        for (const std::string& w : info->warnings)
            LogPrintfW(u"       %S", w);
        LogPrintfW(u"");
    }
}

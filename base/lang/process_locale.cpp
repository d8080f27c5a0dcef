#include "base/lang/process_locale.h"

#include <clocale>
#include <stdexcept>
#include <string>

#include "base/lang/language_settings.h"
#include "base/trans_code.h"
#include "platform/codepage.h"

namespace {

constexpr unsigned kDefaultCodePage = 1252;
constexpr char kProcessLocaleName[] = "C.UTF-8";

std::locale& Utf8FormatLocaleSlot() {
    static std::locale* const slot = new std::locale(std::locale::classic());
    return *slot;
}

// The C.UTF-8 locale, or the classic one where the system has no C.UTF-8.
// (A locale name the library does not know throws std::runtime_error; at
// start-up nothing may escape, so the fallback is taken instead.)
bool MakeProcessLocale(std::locale& out) {
    try {
        out = std::locale(kProcessLocaleName);
        return true;
    } catch (const std::runtime_error&) {
        out = std::locale::classic();
        return false;
    }
}

}  // namespace

const std::locale& Utf8FormatLocale() {
    return Utf8FormatLocaleSlot();
}

void InitUtf8FormatLocale() {
    // Builds the settings on the first call, as the program's first step.
    (void)GetLocalizeInfo();
    std::locale locale;
    MakeProcessLocale(locale);
    Utf8FormatLocaleSlot() = locale;
}

bool InitProcessLocale() {
    const INTERNATIONAL::LocalizeInfoEx* info = GetLocalizeInfo();
    bool as_asked = info != nullptr;
    unsigned code_page = info ? info->codepage : kDefaultCodePage;
    if (code_page == platform::CP_ACP || !platform::is_valid_code_page(code_page)) {
        code_page = kDefaultCodePage;
        as_asked = false;
    }
    platform::set_ansi_code_page(code_page);
    TRANS_CODE::ClearThreadAnsiCodePage();

    std::locale locale;
    if (!MakeProcessLocale(locale))
        as_asked = false;
    std::locale::global(locale);
    const std::string name = locale.name();
    std::setlocale(LC_ALL, name == "*" ? "C" : name.c_str());
    return as_asked;
}

/*
 * Turns a locale name into a Windows language id with one constant table. The name is cut to
 * language and territory, brought to the table's spelling, then looked up twice: first as a whole,
 * then by language alone. Whatever matches neither gives US English.
 */
#include "base/lang/langid.h"

#include <cstddef>
#include <string>

#include "platform/sysinfo.h"

namespace {

// The id is the sub-language times 1024 plus the primary language: "de_ch" is 2 * 1024 + 7 =
// 0x0807.
struct LocaleLangId {
    std::string_view name;  // language "_" territory, lower case
    std::uint16_t langid;
};

// The first row of each language is its default sub-language.
constexpr LocaleLangId kLocaleLangIds[] = {
    {"en_us", 0x0409}, {"en_gb", 0x0809}, {"en_au", 0x0C09}, {"en_ca", 0x1009}, {"en_nz", 0x1409},
    {"en_ie", 0x1809}, {"en_za", 0x1C09}, {"en_in", 0x4009}, {"en_sg", 0x4809}, {"ja_jp", 0x0411},
    {"zh_cn", 0x0804}, {"zh_tw", 0x0404}, {"zh_hk", 0x0C04}, {"zh_sg", 0x1004}, {"zh_mo", 0x1404},
    {"ko_kr", 0x0412}, {"de_de", 0x0407}, {"de_ch", 0x0807}, {"de_at", 0x0C07}, {"de_lu", 0x1007},
    {"de_li", 0x1407}, {"fr_fr", 0x040C}, {"fr_be", 0x080C}, {"fr_ca", 0x0C0C}, {"fr_ch", 0x100C},
    {"fr_lu", 0x140C}, {"es_es", 0x0C0A}, {"es_mx", 0x080A}, {"es_ar", 0x2C0A}, {"es_cl", 0x340A},
    {"es_co", 0x240A}, {"es_us", 0x540A}, {"it_it", 0x0410}, {"it_ch", 0x0810}, {"pt_br", 0x0416},
    {"pt_pt", 0x0816}, {"ru_ru", 0x0419}, {"uk_ua", 0x0422}, {"pl_pl", 0x0415}, {"cs_cz", 0x0405},
    {"sk_sk", 0x041B}, {"hu_hu", 0x040E}, {"ro_ro", 0x0418}, {"bg_bg", 0x0402}, {"el_gr", 0x0408},
    {"tr_tr", 0x041F}, {"nl_nl", 0x0413}, {"nl_be", 0x0813}, {"sv_se", 0x041D}, {"sv_fi", 0x081D},
    {"da_dk", 0x0406}, {"nb_no", 0x0414}, {"no_no", 0x0414}, {"nn_no", 0x0814}, {"fi_fi", 0x040B},
    {"is_is", 0x040F}, {"et_ee", 0x0425}, {"lv_lv", 0x0426}, {"lt_lt", 0x0427}, {"sl_si", 0x0424},
    {"hr_hr", 0x041A}, {"ca_es", 0x0403}, {"he_il", 0x040D}, {"ar_sa", 0x0401}, {"th_th", 0x041E},
    {"vi_vn", 0x042A}, {"id_id", 0x0421}, {"ms_my", 0x043E}, {"hi_in", 0x0439},
};

constexpr std::uint16_t kEnglishUs = 0x0409;

char AsciiLower(char c) {
    // Unlike std::tolower, this does not depend on the current C locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::uint16_t LangIdFromLocaleName(std::string_view locale_name) {
    // Drop the code set (".UTF-8") and modifier ("@euro").
    const std::size_t end = locale_name.find_first_of(".@");
    if (end != std::string_view::npos)
        locale_name = locale_name.substr(0, end);

    std::string key;
    // "PT-br" becomes "pt_br".
    for (char c : locale_name)
        key += c == '-' ? '_' : AsciiLower(c);
    const std::size_t cut = key.find('_');
    // Without a "_" the cut is npos and the whole key is the language.
    const std::string_view language = std::string_view(key).substr(0, cut);
    if (language.empty())
        return kEnglishUs;

    for (const LocaleLangId& row : kLocaleLangIds) {
        if (row.name == key)
            return row.langid;
    }
    for (const LocaleLangId& row : kLocaleLangIds) {
        // Compares whole language parts, so "fil" does not match "fi". "de_xx" stops at the
        // "de_de" row, 0x0407 or 1031, so a new row must not go before its language's default.
        if (row.name.substr(0, row.name.find('_')) == language)
            return row.langid;
    }
    return kEnglishUs;
}

std::uint16_t GetUserDefaultLangID() {
    return LangIdFromLocaleName(platform::user_locale_name());
}

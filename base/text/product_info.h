#pragma once

// The product's name, brand, display name and rights notice, as the current
// language's resource file names them ("product" section), else as the
// program's version strings do (base/version_block.h), else built-in values.

#include <cstdint>
#include <string>

// The member `member` of the "product" section (UTF-8, converted); empty when
// the document, the section, or a string member is missing.
std::u16string GetProductString(const char* member);

// "title", else the version string "ProductName", else the program's base
// name. Fixed at the first call.
const std::u16string& GetProductTitle();

// "brand", else the version string "CompanyName", else "VelmarchWorks".
// Fixed at the first call.
const std::u16string& GetProductBrand();

// The display name: with a "product" section, the title and, when "edition"
// is a non-empty string, one space and the edition; without one, the version
// string "FileDescription" (else the program's base name) followed by one
// space and the "system" text 148 when that is not empty. Fixed at the first
// call.
const std::u16string& GetProductInfo();
const char16_t* GetProductInfoText();

struct LegalNotice {
    std::u16string text;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
};

// The rights notice: the "system" text 250 formatted with the version string
// "CopyrightYear" and the brand, or the version string "LegalCopyright" when
// either is missing; and the product version (major and minor: the low byte
// of each half of the most significant word; build: the high half of the
// least significant word). Computed on each call.
LegalNotice GetLegalNotice();

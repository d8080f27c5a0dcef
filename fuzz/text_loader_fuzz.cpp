// The text-file parser base (base/text_loader.h): a loader that takes every
// token, testing each with the classifiers and reporting an error now and
// then, as the game's text formats do. The first input byte picks the
// thread's ANSI code page (single- or double-byte), the rest is the text.

#include <string>

#include "base/files/text_loader.h"
#include "base/trans_code.h"
#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"

namespace {

class EveryToken : public CTextLoader {
public:
    EveryToken() { name_ = "CFuzzLoader"; }
    ~EveryToken() override = default;

    bool ParseTokens(char* first) override {
        std::size_t count = 0;
        for (char* token = first; token; token = GetToken()) {
            count += std::string(token).size();
            if (IsComment(token))
                token = SkipComments();
            if (token && (IsDirective(token) || IsNumberStart(token) || IsNumberChar(token)) &&
                (++count % 7) == 0)
                Errorf("unexpected token \"%s\"", token);
            if (!token)
                break;
        }
        return count != 0;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::Input input(data, size);
    static const unsigned kCodePages[] = {1252, 932, 936, 949, 950, 65001};
    const unsigned code_page = kCodePages[input.Byte() % 6];
    platform::set_ansi_code_page(code_page);
    TRANS_CODE::ClearThreadAnsiCodePage();
    const std::span<const std::uint8_t> text = input.Rest();
    EveryToken loader;
    (void)loader.ParseText(text.data(), text.size());
    return 0;
}

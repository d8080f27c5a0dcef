// The saved key configuration ("save\save910.dat"): the document read into
// a configuration, which is then polled, named, checked and written back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gamedata/common/keycfg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::data::KEYCFG config;
    (void)config.load_document(std::span<const std::uint8_t>(data, size));
    std::u16string text;
    for (auto& command : config.commands) {
        tavrin::data::KEYCFG::poll_result_t out;
        (void)tavrin::data::KEYCFG::command_t::poll(command, out, 0, 3);
        config.key_text(text, command, -1);
        (void)config.check_key(1, command.key());
    }
    for (int code = 50; code < 58; ++code)
        config.key_text(text, 1, code);
    tavrin::data::KEYCFG again;
    const auto written = config.save_document();
    (void)again.load_document(written);
    return 0;
}

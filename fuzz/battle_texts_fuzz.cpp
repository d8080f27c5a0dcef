// Battle texts (gamedata/tables/bttext.h): a store loaded as the game loads it,
// with the input as "data\btText.dat" (the other six files missing), then
// the texts of the small group numbers in every form, and messages built
// from them.

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gamedata/tables/bttext.h"
#include "gamedata/tables/bttext_message.h"

namespace bttext = tavrin::bttext;

namespace {

void Exercise(const bttext::text_t& text, int number) {
    const std::u16string_view wide = text.wide().view();
    (void)bttext::remove_markup(wide);
    bttext::message_t message(std::u16string(wide) + u"<unit><item><item2><num>");
    message.replace(number % 9, wide, number % 2 != 0 ? bttext::item_colour : nullptr);
    message.replace(2, wide);
    message.set_num(number);
    (void)message.str();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_support::UseWorkFolderAsProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::WriteWorkFile("data/btText.dat", {data, size});
    bttext::store_t store;
    store.load_all();
    int number = 0;
    for (std::int32_t g = -2; g <= 16; ++g) {
        const bttext::group_t* group = store.find_group(g);
        if (group == nullptr)
            continue;
        for (const auto& [key, text] : group->singles) {
            Exercise(text, number++);
            if (store.find(g, key) != &text)
                __builtin_trap();
        }
        for (const auto& [key, list] : group->lists) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                Exercise(list[i], number++);
                if (i > 0 && store.find_indexed(g, key, static_cast<std::int32_t>(i)) != &list[i])
                    __builtin_trap();
            }
        }
    }
    return 0;
}

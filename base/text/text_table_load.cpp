/*
 * Finds a section by name and returns a pointer into the caller's document, valid only while that
 * document lives and the section stays in it.
 */
#include "base/text/text_table_load.h"

#include <nlohmann/json.hpp>

const nlohmann::json* FindTextSection(const nlohmann::json* document, const char* section,
                                      bool arrays) {
    if (!document || !document->is_object())
        return nullptr;
    const auto it = document->find(section);
    if (it == document->end() || !(it->is_object() || (arrays && it->is_array())))
        return nullptr;
    return &*it;
}

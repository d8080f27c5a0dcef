/*
 * Reads the arguments of text items one token at a time and turns them into integers, reals, names
 * or word indices. Each reader tests its token before it converts or stores anything, so the
 * caller's variable keeps its value on failure. Errors go through Fail, which builds one wide
 * line, reports it and returns false. The optional readers also hand a directive back through
 * push_back_, so that the item loop gets it as its next token.
 */
#include "field/map/field_text_loader.h"

#include <string_view>

#include "base/files/file_access.h"
#include "base/trans_code.h"
#include "field/map/text_numbers.h"

namespace tavrin::field {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool CFieldTextLoader::IsWord(const char* token, const char* word) {
    if (!token || !word)
        return false;
    for (; *token && *word; ++token, ++word) {
        if (LowerAscii(*token) != LowerAscii(*word))
            return false;
    }
    // Both must end together: "@bump" against "@bumpmap" runs out of token first and is no match.
    return *token == '\0' && *word == '\0';
}

int CFieldTextLoader::FindWord(const char* token, const char* const* words, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (IsWord(token, words[i]))
            return static_cast<int>(i);
    }
    return -1;
}

std::u16string CFieldTextLoader::Widen(const char* token) {
    return token ? MultiByteToWideString(token, -1, TRANS_CODE::GetThreadAnsiCodePage())
                 : std::u16string();
}

bool CFieldTextLoader::Fail(const char16_t* message, const char* token) {
    // The message is built wide, so that its own text never depends on the
    // code page the token is read in.
    const std::u16string_view text(message);
    const std::u16string shown = token ? Widen(token) : std::u16string(u"null");
    std::u16string line;
    // Only the first "%s" is replaced; a message without one is reported as it stands and the
    // token is not shown.
    const std::size_t at = text.find(u"%s");
    if (at == std::u16string_view::npos) {
        line = text;
    } else {
        line.append(text.substr(0, at));
        line.append(shown);
        line.append(text.substr(at + 2));
    }
    ReportError(line.c_str());
    return false;
}

bool CFieldTextLoader::RequireInt(std::int32_t& value, const char16_t* message) {
    const char* token = GetToken();
    if (!IsNumberStart(token))
        return Fail(message, token);
    // A lone "-" passes the first-character test and reads as 0.
    value = TextToInt(token);
    return true;
}

bool CFieldTextLoader::RequireReal(float& value, const char16_t* message) {
    const char* token = GetToken();
    if (!IsNumberChar(token))
        return Fail(message, token);
    value = TextToFloat(token);
    return true;
}

bool CFieldTextLoader::RequireName(const char*& name, const char16_t* message) {
    const char* token = GetToken();
    if (!token || IsDirective(token))
        return Fail(message, token);
    // Hands out the token pointer, not a copy of the text.
    name = token;
    return true;
}

bool CFieldTextLoader::RequireWord(int& index, const char* const* words, std::size_t count,
                                   const char16_t* message) {
    const char* token = GetToken();
    // A null token matches no word, so a missing argument takes the same path as an unknown word.
    const int found = FindWord(token, words, count);
    if (found < 0)
        return Fail(message, token);
    index = found;
    return true;
}

argument_t CFieldTextLoader::OptionalInt(std::int32_t& value, const char16_t* message) {
    const char* token = GetToken();
    if (!token)
        return argument_t::absent;
    if (IsDirective(token)) {
        // In "@trans @layer 3" the reader for "@trans" meets "@layer"; without the hand-back that
        // item would be lost and "3" taken for an item.
        push_back_ = 1;
        return argument_t::absent;
    }
    if (!IsNumberStart(token)) {
        Fail(message, token);
        return argument_t::failed;
    }
    value = TextToInt(token);
    return argument_t::present;
}

argument_t CFieldTextLoader::OptionalReal(float& value, const char16_t* message) {
    const char* token = GetToken();
    if (!token)
        return argument_t::absent;
    if (IsDirective(token)) {
        push_back_ = 1;
        return argument_t::absent;
    }
    if (!IsNumberChar(token)) {
        Fail(message, token);
        return argument_t::failed;
    }
    value = TextToFloat(token);
    return argument_t::present;
}

}  // namespace tavrin::field

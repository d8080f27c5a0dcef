#pragma once

// CTextLoader: the base of the game's hand-written text formats. It loads a
// file (with language folders), splits it into tokens separated by commas and
// white space, honours double-quoted tokens, skips "//" comments to the end
// of their line, and reports errors with the file name and the line of the
// current token. A subclass supplies the grammar in ParseTokens, pulling
// tokens with GetToken and testing them with the classifiers; it converts
// numbers itself.
//
// Text is narrow, in the thread's ANSI code page: the tokenizer steps over
// double-byte characters whole, so a trail byte is never taken for a
// delimiter or a quote.
//
// Each loader keeps its own scan position, so loaders may tokenise texts at
// the same time (one loader is used by one thread at a time).

#include <cstddef>
#include <string>
#include <vector>

#include "platform/format.h"

class CTextLoader {
public:
    CTextLoader() = default;

    // Writes `message` as one log line when logging is enabled; an empty or
    // null message writes an empty line.
    virtual void Log(const char16_t* message);
    // The token delimiters: ", \t\r\n".
    virtual const char* GetDelimiters();
    // The token starts with "//".
    virtual bool IsComment(const char* token);
    // The token starts with '@'.
    virtual bool IsDirective(const char* token);
    // The token starts with a decimal digit, '+' or '-'.
    virtual bool IsNumberStart(const char* token);
    // IsNumberStart, or the token starts with '.'.
    virtual bool IsNumberChar(const char* token);
    // The grammar, given the first token (null for an empty text); returns
    // success.
    virtual bool ParseTokens(char* first) = 0;
    virtual ~CTextLoader() = 0;
    // Loads `path` (which may hold the language placeholder) and parses it.
    // False when the file cannot be read or is empty (the file name is then
    // kept), otherwise the parse's result.
    virtual bool Load(const char16_t* path);

    // Parses `count` bytes already in memory; they become the loader's text.
    bool ParseText(const void* bytes, std::size_t count);

    // The next token after comments, or null at the end. With the push-back
    // flag set, clears it and returns the current token again.
    char* GetToken();
    // From the current token on, skips comment tokens to the end of their
    // lines; returns the first other token, or null at the end.
    char* SkipComments();

    // Logs "<name>: error: file(<file name>): line(<n>): <message>", n being
    // the line of the current token (the last line when there is none).
    void ReportError(const char16_t* message);
    // ReportError with a narrow printf-style message (at most 4,095 bytes) in
    // the thread's ANSI code page.
    void VErrorf(const char* format, platform::format_args args);
    template <class... A>
    void Errorf(const char* format, const A&... a) {
        const platform::format_arg list[] = {platform::format_arg(a)..., platform::format_arg(0)};
        VErrorf(format, platform::format_args(list, sizeof...(A)));
    }

    // The tokenizer. Given a text (NUL-terminated, written to), starts on it;
    // given null, goes on where it stopped. Skips delimiters; a token opening
    // with '"' runs to the next '"' (or the end) and is the text between
    // them, possibly empty; any other token runs to the next delimiter. The
    // byte that ends a token becomes NUL. Returns null at the end.
    char* NextToken(char* text, const char* delimiters);

    const std::u16string& FileName() const { return file_name_; }

protected:
    // A subclass that is copyable copies the name, the file name and the text
    // read; a copy is never in the middle of a parse (no tokenizer state).
    CTextLoader(const CTextLoader& other);
    CTextLoader& operator=(const CTextLoader& other);

    // The loader's name in error lines: the subclass's class name.
    std::string name_;
    // The loaded file's path; "*" until a file is loaded.
    std::u16string file_name_ = u"*";
    // The text as read, followed by two NUL bytes; for counting lines.
    std::vector<char> text_;
    // The copy being tokenised (NULs written into it); only during a parse.
    char* working_ = nullptr;
    // The current token, pointing into the working copy; null at the end.
    char* token_ = nullptr;
    // When set, the next GetToken returns the current token again: set by a
    // subclass that met a directive while reading an optional list.
    int push_back_ = 0;

private:
    // The line (1-based) that holds `offset` of the text.
    int LineOfOffset(std::size_t offset) const;

    // Where NextToken(null) goes on; null at the end.
    char* scan_ = nullptr;
};

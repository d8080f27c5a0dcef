/*
 * Checks CTextLoader, which splits text into tokens and hands the first one to ParseTokens, where
 * the subclass pulls the rest with GetToken. TokenList stores them and runs on_token in the middle
 * of the scan, which is how push-back, nested scans and error lines are tested. ParseText takes
 * text in memory and Load a file. Splitting follows the thread's ANSI code page, so the
 * double-byte tests switch it with ThreadCodePage first.
 */
#include "base/files/text_loader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files/file_kinds.h"
#include "base/trans_code.h"
#include "platform/codepage.h"
#include "platform/lead_byte.h"
#include "support/file_tree.h"

namespace {

using file_testing::FileTree;
using file_testing::LogLines;
using file_testing::Utf8;

// Collects every token; `on_token` runs after each one is taken.
class TokenList : public CTextLoader {
public:
    TokenList() { name_ = "CTokenList"; }
    ~TokenList() override = default;

    bool ParseTokens(char* first) override {
        // The token is stored before on_token runs, so a token that the callback pushes back
        // appears twice. Load returns this function's result.
        for (char* token = first; token; token = GetToken()) {
            tokens.push_back(token);
            if (on_token)
                on_token(*this, token);
        }
        return result;
    }

    void PushBack() { push_back_ = 1; }

    std::vector<std::string> tokens;
    std::function<void(TokenList&, const char*)> on_token;
    bool result = true;
};

std::vector<std::string> Tokens(const std::string& text) {
    TokenList loader;
    loader.ParseText(text.data(), text.size());
    return loader.tokens;
}

// Sets the process's ANSI code page for the calling thread while it lives.
class ThreadCodePage {
public:
    explicit ThreadCodePage(unsigned code_page) : old_(platform::ansi_code_page()) {
        platform::set_ansi_code_page(code_page);
        // The code page is also kept per thread, so that copy has to be cleared after each switch
        // for the new one to be used.
        TRANS_CODE::ClearThreadAnsiCodePage();
    }
    ~ThreadCodePage() {
        platform::set_ansi_code_page(old_);
        TRANS_CODE::ClearThreadAnsiCodePage();
    }

private:
    unsigned old_;
};

using Strings = std::vector<std::string>;

TEST(TextLoader, SplitsTokensHonoursQuotesAndSkipsComments) {
    // A quoted empty text is a token, while a run of delimiters yields none. An open quote takes
    // the rest of the text. Two slashes inside a token, as in a//b, start no comment, but a quoted
    // token that begins with them still hides the rest of its line, e included.
    const std::vector<std::pair<std::string, Strings>> cases = {
        {"a,b \"c d\" //x y\ne", {"a", "b", "c d", "e"}},
        {"\"\"", {""}},
        {"x \"abc, def", {"x", "abc, def"}},
        {"a\n// last line", {"a"}},
        {"// only\r\n//two\rb\t\tc,,d", {"b", "c", "d"}},
        {"a//b \"//q\" e", {"a//b"}},
        {"\"q\"r s", {"q", "r", "s"}},
        {"", {}},
        {" ,\r\n", {}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(Tokens(text), tokens) << text;
}

TEST(TextLoader, EachLoaderKeepsItsOwnScanPosition) {
    const std::string outer = "a b c";
    const std::string inner = "x y";
    TokenList first;
    TokenList second;
    // The second scan runs to its end while the first stands at a; a position shared between
    // loaders would lose b and c.
    first.on_token = [&](TokenList&, const char* token) {
        if (std::string(token) == "a")
            second.ParseText(inner.data(), inner.size());
    };
    first.ParseText(outer.data(), outer.size());
    EXPECT_EQ(first.tokens, (Strings{"a", "b", "c"}));
    EXPECT_EQ(second.tokens, (Strings{"x", "y"}));
}

TEST(TextLoader, PushedBackTokenComesAgain) {
    const std::string text = "1 2 @end";
    TokenList loader;
    bool pushed = false;
    loader.on_token = [&](TokenList& self, const char* token) {
        // Without the flag, @end would be pushed back each time it returns and the scan would not
        // end.
        if (self.IsDirective(token) && !pushed) {
            pushed = true;
            self.PushBack();
        }
    };
    loader.ParseText(text.data(), text.size());
    EXPECT_EQ(loader.tokens, (Strings{"1", "2", "@end", "@end"}));
}

TEST(TextLoader, ClassifiesTokensByTheirFirstCharacters) {
    TokenList loader;
    struct Case {
        const char* token;
        bool comment, directive, number_start, number_char;
    };
    const std::vector<Case> cases = {
        {"//x", true, false, false, false},  {"/x", false, false, false, false},
        {"@fog", false, true, false, false}, {"12", false, false, true, true},
        {"+1", false, false, true, true},    {"-0.5", false, false, true, true},
        {".5", false, false, false, true},   {"x1", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(loader.IsComment(c.token), c.comment) << c.token;
        EXPECT_EQ(loader.IsDirective(c.token), c.directive) << c.token;
        EXPECT_EQ(loader.IsNumberStart(c.token), c.number_start) << c.token;
        EXPECT_EQ(loader.IsNumberChar(c.token), c.number_char) << c.token;
    }
    EXPECT_STREQ(loader.GetDelimiters(), ", \t\r\n");
}

// Reports an error at the token "bad".
class ErrorAtBad : public TokenList {
public:
    ErrorAtBad() {
        // Errorf is called while bad is the current token, since the line it reports follows the
        // scan position.
        on_token = [](TokenList& self, const char* token) {
            if (std::string(token) == "bad")
                self.Errorf("unexpected %s (%d)", token, 7);
        };
    }
};

TEST(TextLoader, ErrorNamesTheLineOfTheCurrentToken) {
    FileTree tree;
    const std::vector<std::string> texts = {
        "a,\r\nb //c\r\n  bad\r\nd",
        "a,\nb //c\n  bad\nd",
        "a,\rb //c\r  bad\rd",
    };
    for (const std::string& text : texts) {
        LogLines log;
        ErrorAtBad loader;
        loader.ParseText(text.data(), text.size());
        EXPECT_EQ(log.Lines(), Strings{"CTokenList: error: file(*): line(3): unexpected bad (7)"});
    }
}

TEST(TextLoader, ErrorAfterTheLastTokenNamesTheLastLine) {
    FileTree tree;
    LogLines log;
    const std::string text = "a\nb\n\nc";
    TokenList loader;
    loader.ParseText(text.data(), text.size());
    loader.ReportError(u"late");
    loader.ReportError(nullptr);
    EXPECT_EQ(log.Lines(), (Strings{"CTokenList: error: file(*): line(4): late",
                                    "CTokenList: error: file(*): line(4): "}));
}

TEST(TextLoader, LoadReadsTheLanguageFileAndNamesItInErrors) {
    FileTree tree;
    tree.Write("lang_ja-JP/data/field.txt", "@fog 1\nbad\n");
    const std::u16string localized = tree.Program() + kLocalizePoint + u"data\\field.txt";
    LogLines log;
    ErrorAtBad loader;
    EXPECT_TRUE(loader.Load(localized.c_str()));
    EXPECT_EQ(loader.tokens, (Strings{"@fog", "1", "bad"}));
    EXPECT_EQ(Utf8(loader.FileName()), Utf8(localized));
    // The error names the path as it was given, placeholder included, not the file in lang_ja-JP
    // that was read.
    EXPECT_EQ(log.Lines(), Strings{"CTokenList: error: file(" + Utf8(localized) +
                                   "): line(2): unexpected bad (7)"});
    // Load passes on what ParseTokens returns, so false can also mean that the file was read but
    // refused.
    loader.result = false;
    EXPECT_FALSE(loader.Load(localized.c_str()));
}

TEST(TextLoader, MissingOrEmptyFileLoadsNothing) {
    FileTree tree;
    tree.Write("empty.txt", "");
    TokenList loader;
    EXPECT_FALSE(loader.Load((tree.Program() + u"missing.txt").c_str()));
    EXPECT_FALSE(loader.Load((tree.Program() + u"empty.txt").c_str()));
    EXPECT_EQ(Utf8(loader.FileName()), "*");
    EXPECT_TRUE(loader.tokens.empty());
}

TEST(TextLoader, EmptyLogMessageWritesAnEmptyLine) {
    FileTree tree;
    LogLines log;
    TokenList loader;
    loader.Log(u"");
    loader.Log(u"x");
    EXPECT_EQ(log.Lines(), (Strings{"", "x"}));
}

// Backslash as a delimiter, as a format may choose.
class BackslashTokens : public TokenList {
public:
    const char* GetDelimiters() override { return ", \\"; }
};

TEST(TextLoader, DoubleByteCharacterKeepsATrailByteEqualToADelimiter) {
    ThreadCodePage code_page(932);
    // 0x81 leads a two-byte character whatever follows it.
    EXPECT_EQ(Tokens(" ,\x81,a,b"), (Strings{"\x81,a", "b"}));
    EXPECT_EQ(Tokens("\"\x81\"x\" y"), (Strings{"\x81\"x", "y"}));
    // "ソ" is 83 5C in code page 932.
    const std::string text = "\\\x83\x5C\\\x83\x5Cz\\w";
    // Of the five 5C bytes in the text, three are delimiters and two are second bytes of a
    // character, which stay in their tokens.
    BackslashTokens loader;
    loader.ParseText(text.data(), text.size());
    EXPECT_EQ(loader.tokens, (Strings{"\x83\x5C", "\x83\x5Cz", "w"}));
    // A lead byte at the very end is a character of its own.
    EXPECT_EQ(Tokens("a \x81"), (Strings{"a", "\x81"}));
}

TEST(TextLoader, SingleByteCodePageSplitsAtEveryDelimiterByte) {
    // In code page 1252 the byte 81 stands alone, so the comma after it splits, while in 932 the
    // same two bytes stay together.
    ThreadCodePage code_page(1252);
    EXPECT_EQ(Tokens("\x81,a"), (Strings{"\x81", "a"}));
}

TEST(LeadBytes, FollowTheDoubleByteCodePages) {
    struct Case {
        unsigned code_page;
        unsigned char byte;
        bool lead;
    };
    // Code page 932 has two ranges, 81 to 9F and E0 to FC, and the bytes between them do not lead.
    // E3 begins a multi-byte character in UTF-8 yet is no lead byte here.
    const std::vector<Case> cases = {
        {932, 0x80, false},   {932, 0x81, true}, {932, 0x9F, true},  {932, 0xA0, false},
        {932, 0xDF, false},   {932, 0xE0, true}, {932, 0xFC, true},  {932, 0xFD, false},
        {936, 0x80, false},   {936, 0x81, true}, {936, 0xFE, true},  {936, 0xFF, false},
        {949, 0xA1, true},    {950, 0xA4, true}, {950, 0x7F, false}, {1252, 0x81, false},
        {65001, 0xE3, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::is_lead_byte(c.code_page, c.byte), c.lead)
            << c.code_page << " " << static_cast<int>(c.byte);
    }
    const char text[] = "\x82\xA0x\x82";
    // The step is 2 over 82 A0 and 1 over x. The last 82 has only the terminator after it and
    // counts as one byte; at the terminator the pointer stays put, so a scan cannot step past the
    // end.
    EXPECT_EQ(platform::char_next(932, text), text + 2);
    EXPECT_EQ(platform::char_next(932, text + 2), text + 3);
    EXPECT_EQ(platform::char_next(932, text + 3), text + 4);
    EXPECT_EQ(platform::char_next(932, text + 4), text + 4);
    EXPECT_EQ(platform::char_next(1252, text), text + 1);
}

}  // namespace

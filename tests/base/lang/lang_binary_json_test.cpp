// Reading the CBOR language files, and the English texts of error codes.

#include "base/lang/binary_json.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "base/error_text.h"
#include "platform/path.h"
#include "support/lang_tree.h"
#include "support/temp_dir.h"

namespace {

using nlohmann::json;

// A document that parsed although an error was expected comes back as "<parsed ...>", so the
// comparison fails and shows the content, where std::get on the wrong alternative would throw.
std::string ErrorOf(const JsonOrError& result) {
    const std::string* error = std::get_if<std::string>(&result);
    return error ? *error : "<parsed " + std::get<json>(result).dump() + ">";
}

class BinaryJsonFile : public ::testing::Test {
protected:
    std::u16string Write(const std::string& name, const std::string& bytes) {
        dir_.write(name, bytes);
        // The file was created behind the platform layer's back, so paths cached before the write
        // must be dropped for the lookup to see it.
        platform::invalidate_path_cache();
        return Path(name);
    }
    std::u16string Path(const std::string& name) const {
        return platform::from_native((dir_.path() / name).string());
    }

    testing_support::temp_dir dir_;
};

TEST_F(BinaryJsonFile, ReadsAWholeDocument) {
    const json document = {{"settings", {{"1033", {{"caption", "English"}}}}}, {"n", -3}};
    const std::vector<std::uint8_t> cbor = json::to_cbor(document);
    const JsonOrError result =
        ReadBinaryJsonFile(Write("a.bin", {cbor.begin(), cbor.end()}).c_str());
    ASSERT_TRUE(std::holds_alternative<json>(result)) << ErrorOf(result);
    EXPECT_EQ(std::get<json>(result), document);
}

TEST_F(BinaryJsonFile, FindsTheFileUnderAnotherSpellingOfItsCase) {
    const std::vector<std::uint8_t> cbor = json::to_cbor(json{{"k", 1}});
    // The returned path is ignored on purpose: the next line asks for the same file in lower case,
    // which on a case-sensitive file system needs a search for the real spelling.
    Write("Lang_X.BIN", {cbor.begin(), cbor.end()});
    EXPECT_TRUE(std::holds_alternative<json>(ReadBinaryJsonFile(Path("lang_x.bin").c_str())));
}

TEST_F(BinaryJsonFile, FailuresGiveTheirTexts) {
    const std::vector<std::uint8_t> tagged = {0xC1, 0x01};  // tag 1 (epoch time) on 1
    struct Case {
        std::string name;
        std::string bytes;
        std::string expected;
    };
    // The hex escape ends before the X, which is no hex digit, so the string has two bytes.
    const std::string trailing = "\xA0X";  // an empty map, then one more byte
    // The reader's messages are obtained from CborReaderMessage instead of being spelled out. In
    // "intkey.bin" the bytes are a map of one pair with the integer 1 as key, while JSON objects
    // need strings. In "deep.bin" each 0x81 opens an array of one element, 100,000 levels deep,
    // and the refusal has a text of its own.
    const Case cases[] = {
        {"empty.bin", "", lang_testing::CborReaderMessage("")},
        {"trailing.bin", trailing, lang_testing::CborReaderMessage(trailing)},
        {"tagged.bin", std::string(tagged.begin(), tagged.end()),
         lang_testing::CborReaderMessage(std::string(tagged.begin(), tagged.end()))},
        {"intkey.bin", "\xA1\x01\x02", lang_testing::CborReaderMessage("\xA1\x01\x02")},
        {"deep.bin", std::string(100000, '\x81') + '\x00', "The data is nested too deeply."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(ReadBinaryJsonFile(Write(c.name, c.bytes).c_str())), c.expected)
            << c.name;
    }
    // Two fixed phrases tie the helper to real reader messages; without them the table would also
    // pass if both sides gave the same useless text.
    EXPECT_NE(lang_testing::CborReaderMessage(trailing).find("expected end of input"),
              std::string::npos);
    EXPECT_NE(lang_testing::CborReaderMessage("").find("unexpected end of input"),
              std::string::npos);
}

TEST_F(BinaryJsonFile, NestingUpToTheLimitIsRead) {
    // Exactly the permitted number of one-element arrays around the integer 0, so the limit itself
    // is still accepted. The zero is added as a char because a string literal of it would append
    // nothing.
    const std::string bytes = std::string(kMaxBinaryJsonDepth, '\x81') + '\x00';
    EXPECT_TRUE(std::holds_alternative<json>(
        ParseBinaryJson(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

TEST_F(BinaryJsonFile, MissingOrUnnamedFilesGiveTheSystemTexts) {
    // A missing file in an existing folder and a missing folder have different texts, so the
    // failed open must be told apart by whether the parent exists.
    EXPECT_EQ(ErrorOf(ReadBinaryJsonFile(Path("missing.bin").c_str())),
              "The system cannot find the file specified.");
    EXPECT_EQ(ErrorOf(ReadBinaryJsonFile(Path("no_folder/x.bin").c_str())),
              "The system cannot find the path specified.");
    // An empty name and a null pointer count as the same bad parameter, and neither reaches the
    // point of a file not found.
    EXPECT_EQ(ErrorOf(ReadBinaryJsonFile(u"")), "The parameter is incorrect.");
    EXPECT_EQ(ErrorOf(ReadBinaryJsonFile(nullptr)), "The parameter is incorrect.");
}

TEST(FormatErrorText, GivesTheSystemsEnglishTexts) {
    struct Case {
        HRESULT code;
        const char* text;
    };
    // Error 2 gives the same text bare or wrapped as 0x80070002. Codes without a system text fall
    // back by sign, and that includes 0x88760868, which GetHResultText does name.
    const Case cases[] = {
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
        {static_cast<HRESULT>(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
        {E_FAIL, "Unspecified error"},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_ACCESSDENIED, "Access is denied."},
        {S_OK, "The operation completed successfully."},
        {MakeHResult(0x80071234), "Error"},  // no text: by sign
        {MakeHResult(0x88760868), "Error"},
        {0x00123456, "Success"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatErrorText(c.code), c.text) << std::hex << c.code;
}

}  // namespace

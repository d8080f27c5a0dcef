// Loading whole documents and the loaders' error reports.

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/log.h"
#include "platform/codepage.h"
#include "support/file_tree.h"
#include "support/temp_dir.h"
#include "tdl_test_util.h"
#include "tlib/tdl_document.h"

using namespace tdl_test;
using namespace tavrin::tdl;

namespace {

// Builds documents byte by byte, or as files in a temporary tree, loads them and checks the
// resulting tree, the buffer kept beside it and the texts of the errors. The in-memory cases pass
// through buffer_of, which copies bytes into a platform buffer, and thrown_text, which turns an
// exception into a string to compare. The later cases go through load_document, the error helpers
// and the log file. A loaded tree points into its buffer, so the two have to stay together.
platform::local_buffer buffer_of(const bytes_t& bytes) {
    platform::local_buffer buffer = platform::local_buffer::allocate(bytes.size());
    if (!bytes.empty()) {
        // An empty vector may return a null data(), which memcpy must not be given even for zero
        // bytes, hence the check around this copy.
        std::memcpy(buffer.data(), bytes.data(), bytes.size());
    }
    return buffer;
}

std::string thrown_text(const load_request_t& request, platform::local_buffer buffer,
                        std::size_t size) {
    try {
        load_document_from_buffer(request, std::move(buffer), size);
    } catch (const std::exception& e) {
        return e.what();
    }
    // Returned when the load succeeds, so a missing exception shows up as a readable text mismatch
    // in the caller's comparison.
    return "(nothing thrown)";
}

}  // namespace

TEST(ValueDocument, LoadedTreePointsIntoTheKeptBuffer) {
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 'A', 0x14, 0x05, 0x80});
    // The first flag asks for lowercased keys: the file holds the key "A", yet the lookup below
    // finds "a". The second marks the document as required.
    const loaded_document_t loaded =
        load_document_from_buffer({u"btConfig", true, true}, buffer_of(doc), doc.size());
    ASSERT_TRUE(loaded.root.is_object());
    const node_t* a = member(loaded.root, "a");
    ASSERT_NE(a, nullptr);
    const auto* first = reinterpret_cast<const std::uint8_t*>(loaded.buffer.data());
    // The value starts at its type byte 0x14, at offset 4 after the object byte and the three key
    // bytes. Its end is the limit of the document, offset 7, not the end of the number.
    EXPECT_EQ(a->value(), first + 4);
    EXPECT_EQ(a->end(), first + doc.size());
    EXPECT_EQ(dump(*a), "5");
}

TEST(ValueDocument, TerminatingZerosAfterTheFileAreNotRead) {
    // An unclosed root followed by the zeros a file read appends.
    const bytes_t file = bytes({0x08, 0x14, 0x01});
    // The buffer holds seven bytes but the size passed is 3, and that size has to bound the parse.
    // Otherwise the open array would go on into the zeros.
    const loaded_document_t loaded = load_document_from_buffer(
        {u"x", false, false}, buffer_of(concat(file, bytes({0, 0, 0, 0}))), file.size());
    EXPECT_EQ(dump(loaded.root), "[1]");
}

TEST(ValueDocument, RequiredDocumentThatCannotBeReadThrows) {
    EXPECT_EQ(thrown_text({u"btText", false, true}, platform::local_buffer(), 0),
              "can't load. btText");
    // A buffer that exists but holds no bytes is reported the same way as no buffer.
    EXPECT_EQ(thrown_text({u"btText", false, true}, buffer_of(bytes({})), 0), "can't load. btText");
}

TEST(ValueDocument, RequiredDocumentWithoutATreeThrows) {
    const bytes_t not_a_container = bytes({0x14, 0x01});
    // The bytes are a valid number, but a root has to be a container, so the failure comes from
    // deserializing and not from loading.
    EXPECT_EQ(thrown_text({u"btMotion", false, true}, buffer_of(not_a_container), 2),
              "can't deserialize. btMotion");
}

TEST(ValueDocument, OptionalDocumentGivesAnEmptyRootInstead) {
    const loaded_document_t missing =
        load_document_from_buffer({u"save", false, false}, platform::local_buffer(), 0);
    EXPECT_TRUE(missing.root.is_empty());
    const loaded_document_t scalar =
        load_document_from_buffer({u"save", false, false}, buffer_of(bytes({0x03})), 1);
    EXPECT_TRUE(scalar.root.is_empty());
    // The buffer was read successfully and is kept although its content gave no root. An empty
    // root therefore does not imply an empty buffer.
    EXPECT_TRUE(scalar.buffer);
}

TEST(ValueDocument, LoadDocumentReadsTheDataFileWithoutItsTerminatingZeros) {
    file_testing::FileTree tree("ja-JP");
    // An unclosed root: were the zeros after the file read, they would be
    // values of type 0 in the array.
    tree.Write("data/btParam.dat", "\x08\x14\x01");
    const loaded_document_t loaded = load_document({u"btParam", false, true});
    EXPECT_EQ(dump(loaded.root), "[1]");
    ASSERT_TRUE(loaded.buffer);
    // The first element sits one byte after the array's opening byte, inside the buffer that the
    // result owns.
    EXPECT_EQ(loaded.root.array()->front().value(),
              reinterpret_cast<const std::uint8_t*>(loaded.buffer.data()) + 1);

    // The language folder comes first.
    tree.Write("lang_ja-JP/data/btParam.dat", "\x08\x14\x02\x80");
    EXPECT_EQ(dump(load_document({u"btParam", false, true}).root), "[2]");
}

TEST(ValueDocument, RequiredDocumentOnDiskThatIsMissingOrNoTreeThrows) {
    file_testing::FileTree tree;
    const auto thrown = [](const load_request_t& request) -> std::string {
        try {
            load_document(request);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(nothing thrown)";
    };
    EXPECT_EQ(thrown({u"btMissing", false, true}), "can't load. btMissing");
    tree.Write("data/btEmpty.dat", "");
    EXPECT_EQ(thrown({u"btEmpty", false, true}), "can't load. btEmpty");
    tree.Write("data/btScalar.dat", "\x14\x01");
    EXPECT_EQ(thrown({u"btScalar", false, true}), "can't deserialize. btScalar");

    const loaded_document_t optional = load_document({u"btMissing", false, false});
    EXPECT_TRUE(optional.root.is_empty());
    // Nothing was read here, so there is no buffer either, unlike an optional document whose bytes
    // are present but form no tree.
    EXPECT_FALSE(optional.buffer);
}

TEST(ValueDocument, ThrowDeserializeErrorPrefixesTheLine) {
    try {
        ThrowDeserializeError(12, std::runtime_error("bad cell"));
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "12:bad cell");
    }
    try {
        ThrowDeserializeError(7, std::runtime_error(std::string(5000, 'x')));
        FAIL() << "nothing thrown";
    } catch (const std::exception& e) {
        // The text is cut to 4095 characters with the prefix counted in: "7:" and 4093 of the 5000
        // x's.
        EXPECT_EQ(std::strlen(e.what()), 4095u);
        EXPECT_EQ(std::string(e.what(), 2), "7:");
    }
}

TEST(ValueDocument, LogDeserializeErrorWritesOneLine) {
    testing_support::temp_dir dir;
    const std::filesystem::path log = dir.path() / "test.log";
    SetLogFilePath(platform::utf8_to_utf16(log.string()).value_or(u""));
    LogEnabled = 1;
    LogDeserializeError(u"btConfig", std::runtime_error("can't load. btConfig"));
    // The log path is global, so it is changed back before the temporary folder goes away and
    // before the file is read.
    SetLogFilePath(u"");

    std::ifstream in(log, std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::u16string text;
    // The log is UTF-16 with the low byte first. Casting through uint8_t keeps a byte of 0x80 or
    // more from being sign-extended into the high half, and the loop bound skips an odd last byte.
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<std::uint8_t>(raw[i]) |
                                      static_cast<std::uint8_t>(raw[i + 1]) << 8);
    }
    EXPECT_NE(text.find(u"tlib/tdlDeserialize(88): error: deserialize. can't load. btConfig "
                        u"\"btConfig\"\r\n"),
              std::u16string::npos);
}

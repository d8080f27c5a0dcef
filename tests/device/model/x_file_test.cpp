// The .x reader: the four forms of one file read alike, data laid out by
// the templates, references, and damaged input answered with a reason.

#include "device/model/x_file.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/model/x_file_writer.h"
#include "device/x_fixtures.h"

namespace {

using namespace x_fixtures;

// Feeds .x files to the reader as memory buffers and checks either the object tree that comes back
// or the error code and text. Fixture text is opened directly, turned into the binary form, or
// compressed, and the resulting documents are compared node by node through ExpectSameDocument.
// Layout tests read an object's packed bytes at hand-computed offsets. Refusal tests pair a small
// malformed file with an HRESULT or a fragment of the reason, while the truncation and damage
// tests accept either outcome but require a reason on failure.
std::uint32_t Dword(const std::vector<std::uint8_t>& b, std::size_t at) {
    std::uint32_t v;
    // Copying avoids a misaligned read: packed data puts values at offsets such as 5 and 9. There
    // is no bounds check, so tests assert the size of the bytes before reading.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

float Float(const std::vector<std::uint8_t>& b, std::size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Two documents hold the same objects: templates, names, data and children.
void ExpectSameObject(const XFileData& a, const XFileData& b, const std::string& where) {
    // An ASSERT leaves just this call, so after a mismatch here the caller still goes on to
    // compare the siblings. The path in where tells which node failed.
    ASSERT_EQ(a.Template().name, b.Template().name) << where;
    ASSERT_EQ(a.Name() != nullptr, b.Name() != nullptr) << where;
    if (a.Name()) {
        EXPECT_STREQ(a.Name(), b.Name()) << where;
    }
    EXPECT_EQ(a.IsReference(), b.IsReference()) << where;
    EXPECT_EQ(a.Bytes(), b.Bytes()) << where << " " << a.Template().name;
    // The loop below indexes both objects by the child count of a, so unequal counts must stop
    // here.
    ASSERT_EQ(a.ChildCount(), b.ChildCount()) << where;
    // For a reference the comparison ends with the child count; its children are not walked.
    if (a.IsReference())
        return;
    for (std::size_t i = 0; i < a.ChildCount(); ++i)
        ExpectSameObject(*a.Child(i), *b.Child(i), where + "/" + a.Child(i)->Template().name);
}

void ExpectSameDocument(const XFileDocument& a, const XFileDocument& b) {
    ASSERT_EQ(a.Objects().size(), b.Objects().size());
    for (std::size_t i = 0; i < a.Objects().size(); ++i)
        ExpectSameObject(*a.Objects()[i], *b.Objects()[i], std::to_string(i));
}

// The document is destroyed on return, so this suits tests that look at the result code and the
// error alone.
HRESULT OpenText(const std::string& text, XFileError* error) {
    std::unique_ptr<XFileDocument> doc;
    return StandardReader().Open(text.data(), text.size(), &doc, error);
}

TEST(XFileReader, LaysOutTheProgramsOwnDataByItsTemplates) {
    const std::string text = ReadFixture("two_bone_bar.x");
    XFileError error;
    const auto doc = Open(text.data(), text.size(), &error);
    ASSERT_TRUE(doc) << error.text;
    ASSERT_EQ(doc->Objects().size(), 6u);
    EXPECT_EQ(doc->Format(), "txt ");

    const XFileData& placement = *doc->Objects()[0];
    EXPECT_EQ(placement.Template().name, "Placement");
    EXPECT_EQ(FormatXGuid(placement.Type()), "DC2BED6E-02A4-41C5-98E9-A38269DE0459");
    ASSERT_EQ(placement.Bytes().size(), 36u);
    EXPECT_EQ(Float(placement.Bytes(), 0), 1.0f);

    // A NUL-terminated name, then playback, count and 12-byte events.
    const XFileData& events = *doc->Objects()[5];
    const std::vector<std::uint8_t>& e = events.Bytes();
    // "walk" and its NUL take 5 bytes, so the total is 5 + 4 + 4 + 24 = 37.
    ASSERT_EQ(e.size(), 5u + 4 + 4 + 2 * 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data())), "walk");
    // Nothing pads the five-byte name: playback is at 5, the count at 9, the first event fills 13
    // to 24 and the second starts at 25.
    EXPECT_EQ(Dword(e, 5), 0u);
    EXPECT_EQ(Dword(e, 9), 2u);
    EXPECT_EQ(Dword(e, 13), 1200u);
    EXPECT_EQ(Dword(e, 17), 1u);
    EXPECT_EQ(Dword(e, 21), 7u);
    EXPECT_EQ(Dword(e, 25), 2400u);
}

TEST(XFileReader, ResolvesReferencesToTheNamedObject) {
    const std::string text = ReadFixture("two_bone_bar.x");
    const auto doc = Open(text.data(), text.size());
    ASSERT_TRUE(doc);
    const XFileData& walk = *doc->Objects()[3];
    ASSERT_STREQ(walk.Name(), "walk");
    const XFileData& animation = *walk.Child(0);
    const XFileData& ref = *animation.Child(0);
    EXPECT_TRUE(ref.IsReference());
    EXPECT_STREQ(ref.Name(), "Bone1");
    // A reference reports the type of the object it names, yet carries no data of its own.
    EXPECT_EQ(ref.Type(), xguid::kFrame);
    EXPECT_EQ(ref.Bytes().size(), 0u);
}

TEST(XFileReader, ReadsTheBinaryFormAsTheText) {
    const std::string text = ReadFixture("two_bone_bar.x");
    const std::vector<std::uint8_t> binary = BinaryOf(text);
    // Guards the next line, which builds a string from the first 16 bytes and would run past a
    // shorter buffer.
    ASSERT_GT(binary.size(), 16u);
    EXPECT_EQ(std::string(binary.begin(), binary.begin() + 16), "xof 0303bin 0032");
    XFileError error;
    const auto from_text = Open(text.data(), text.size());
    const auto from_binary = Open(binary.data(), binary.size(), &error);
    ASSERT_TRUE(from_binary) << error.text;
    EXPECT_EQ(from_binary->Format(), "bin ");
    ExpectSameDocument(*from_text, *from_binary);
}

TEST(XFileReader, ReadsBothCompressedForms) {
    const std::string text = ReadFixture("two_bone_bar.x");
    const auto plain = Open(text.data(), text.size());
    const std::vector<std::uint8_t> tzip = XCompressFile(text.data(), text.size());
    const std::vector<std::uint8_t> binary = BinaryOf(text);
    // Compressing the binary form gives "bzip" and compressing the text gives "tzip", so the two
    // files differ in what is packed inside.
    const std::vector<std::uint8_t> bzip = XCompressFile(binary.data(), binary.size());
    for (const auto* file : {&tzip, &bzip}) {
        XFileError error;
        const auto doc = Open(file->data(), file->size(), &error);
        ASSERT_TRUE(doc) << error.text;
        ExpectSameDocument(*plain, *doc);
    }
    EXPECT_EQ(Open(tzip.data(), tzip.size())->Format(), "tzip");
    EXPECT_EQ(Open(bzip.data(), bzip.size())->Format(), "bzip");
}

TEST(XFileReader, CompressedBlocksCarryTheirDictionaryAcrossBlocks) {
    // Over 32 KB of text: several blocks, each referring back to the last.
    std::string text = "xof 0303txt 0032\n";
    // Each line is 17 characters plus the digits of its number, 61,890 characters for the 3000
    // lines, nearly twice 32 KB. A wrong dictionary in a later block would spoil the names near
    // the end, hence the check of the last one.
    for (int i = 0; i < 3000; ++i)
        text += "Frame frame_" + std::to_string(i) + " { }\n";
    const std::vector<std::uint8_t> tzip = XCompressFile(text.data(), text.size());
    XFileError error;
    const auto doc = Open(tzip.data(), tzip.size(), &error);
    ASSERT_TRUE(doc) << error.text;
    ASSERT_EQ(doc->Objects().size(), 3000u);
    EXPECT_STREQ(doc->Objects()[2999]->Name(), "frame_2999");
}

TEST(XFileReader, ReadsCommentsNumbersAndNamesOfEveryShape) {
    // The header differs from the other tests in version (0302) and float size (0064). FLOAT
    // members of a text file still take 4 bytes each, as the size check below shows.
    const std::string text =
        "xof 0302txt 0064\n"
        "# a comment\n"
        "template T { <11111111-2222-3333-4444-555555555555> FLOAT f; SDWORD s; WORD w;"
        " STRING name; array FLOAT v[2]; }\n"
        "T 01_first { 1.5e2; -7; 65535; \"x y\"; .5, -2; } // trailing\n";
    XFileError error;
    const auto doc = Open(text.data(), text.size(), &error);
    ASSERT_TRUE(doc) << error.text;
    const XFileData& t = *doc->Objects()[0];
    // A word that starts with digits is still taken as a name when it stands where a name belongs.
    EXPECT_STREQ(t.Name(), "01_first");
    const std::vector<std::uint8_t>& b = t.Bytes();
    // Members are packed in template order: f at 0, s at 4, w at 8, the string with its NUL at 10
    // to 13, then v at 14 and 18, 22 bytes in all.
    ASSERT_EQ(b.size(), 4u + 4 + 2 + 4 + 8);
    EXPECT_EQ(Float(b, 0), 150.0f);
    EXPECT_EQ(static_cast<std::int32_t>(Dword(b, 4)), -7);
    // The WORD is put together from two bytes, low byte first; Dword here would also take in the
    // first two bytes of the string.
    EXPECT_EQ(b[8] | (b[9] << 8), 65535);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 10)), "x y");
    EXPECT_EQ(Float(b, 14), 0.5f);
    EXPECT_EQ(Float(b, 18), -2.0f);
}

TEST(XFileReader, ParsesGuidsInTheirTextForm) {
    XGuid g;
    // Angle brackets and lower-case digits are accepted on input, while FormatXGuid below returns
    // upper case without brackets.
    ASSERT_TRUE(ParseXGuid("<dc475f64-b932-4f21-95d2-9254b8d0157d>", &g));
    EXPECT_EQ(g.data1, 0xDC475F64u);
    EXPECT_EQ(g.data2, 0xB932u);
    EXPECT_EQ(g.data3, 0x4F21u);
    // The last two groups fill data4 byte by byte in written order, so 95 comes first and 7D last.
    EXPECT_EQ(g.data4[0], 0x95u);
    EXPECT_EQ(g.data4[7], 0x7Du);
    EXPECT_EQ(FormatXGuid(g), "DC475F64-B932-4F21-95D2-9254B8D0157D");
    // In turn: empty text, no hyphens, one digit short, and a character that is not hexadecimal.
    for (const char* bad :
         {"", "DC475F64B9324F2195D29254B8D0157D", "DC475F64-B932-4F21-95D2-9254B8D0157",
          "XC475F64-B932-4F21-95D2-9254B8D0157D"})
        EXPECT_FALSE(ParseXGuid(bad, &g)) << bad;
}

// One malformed file and the refusal it must get. The code has to match exactly, while reason need
// only occur somewhere in the error text.
struct BadFile {
    const char* what;
    std::string text;
    HRESULT code;
    const char* reason;  // a part of the reason
};

// GoogleTest prints a parameter through this operator; without it a failing case would show up as
// raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const BadFile& b) {
    return out << b.what;
}

class XFileRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(XFileRefuses, WithACodeAndAReason) {
    XFileError error;
    EXPECT_EQ(OpenText(GetParam().text, &error), GetParam().code);
    EXPECT_NE(error.text.find(GetParam().reason), std::string::npos) << error.text;
}

const std::string kHeader = "xof 0303txt 0032\n";

// Each case aims at one stage of reading: the header fields first, then objects, values and
// templates. In the unclosed object the one closing brace ends B, so the text runs out inside A.
// The Mesh promises 100 vertices but gives the numbers of one, so the reader meets punctuation
// where the next number should be. In the array size case n is declared after d, so its value is
// not yet known when d is laid out.
INSTANTIATE_TEST_SUITE_P(
    Damage, XFileRefuses,
    ::testing::Values(
        BadFile{"no header", "hello world, this is text", D3DXFERR_BADFILETYPE, "xof"},
        BadFile{"old version", "xof 0201txt 0032\n", D3DXFERR_BADFILEVERSION, "version"},
        BadFile{"odd float size", "xof 0303txt 0016\n", D3DXFERR_BADFILEFLOATSIZE, "float size"},
        BadFile{"unknown form", "xof 0303abc 0032\n", D3DXFERR_BADFILETYPE, "format"},
        BadFile{"unknown template", kHeader + "\n\nGizmo { 1; }", D3DXFERR_BADOBJECT,
                "line 4: unknown template Gizmo"},
        BadFile{"unresolved reference", kHeader + "Frame A { { Missing } }",
                D3DXFERR_BADDATAREFERENCE, "Missing"},
        BadFile{"unclosed object", kHeader + "Frame A { Frame B { }", D3DXFERR_PARSEERROR,
                "ends inside"},
        BadFile{"text for a number", kHeader + "AnimTicksPerSecond { \"many\"; }",
                D3DXFERR_BADVALUE, "number expected"},
        BadFile{"array longer than its data", kHeader + "Mesh { 100; 1;2;3;; }", D3DXFERR_BADVALUE,
                "number expected"},
        BadFile{"unclosed string", kHeader + "TextureFilename { \"abc; }", D3DXFERR_PARSEERROR,
                "quote"},
        BadFile{"bad GUID", kHeader + "template X { <1234> }", D3DXFERR_PARSEERROR, "GUID"},
        BadFile{"unknown member type",
                kHeader + "template X { <11111111-2222-3333-4444-555555555555> Gadget g; }",
                D3DXFERR_BADTYPE, "unknown type Gadget"},
        BadFile{
            "array size of a later member",
            kHeader +
                "template X { <11111111-2222-3333-4444-555555555555> array DWORD d[n]; DWORD n; }",
            D3DXFERR_BADARRAYSIZE, "array size n"},
        BadFile{"stray character", kHeader + "Frame A { @ }", D3DXFERR_PARSEERROR,
                "unexpected character"}));

TEST(XFileReader, RefusesObjectsNestedBeyondItsLimit) {
    // The braces balance, so depth is the one thing wrong with these 300 nested frames, and the
    // expected code is D3DXFERR_BADFILE rather than a parse error.
    std::string text = kHeader;
    for (int i = 0; i < 300; ++i)
        text += "Frame {";
    for (int i = 0; i < 300; ++i)
        text += "}";
    XFileError error;
    EXPECT_EQ(OpenText(text, &error), D3DXFERR_BADFILE);
    EXPECT_NE(error.text.find("nested too deep"), std::string::npos);
}

TEST(XFileReader, HugeCountsOfEmptyElementsEndAtOnce) {
    // E has no members, so four billion of them take no bytes and no input, and the file is valid.
    // The count still fits in 32 bits. A reader that stepped through the elements one by one would
    // stall here.
    const std::string text = kHeader +
                             "template E { <11111111-2222-3333-4444-555555555555> }\n"
                             "template H { <11111111-2222-3333-4444-666666666666> DWORD n;"
                             " array E items[n]; }\n"
                             "H { 4000000000; }\n";
    XFileError error;
    EXPECT_EQ(OpenText(text, &error), S_OK) << error.text;
}

TEST(XFileReader, TemplatesNestedToHugeLayoutsAreRefusedAtOnce) {
    // Each level holds 100 of the one below: 100^4 members for one object.
    std::string text = kHeader + "template L0 { <11111111-2222-3333-4444-000000000000> }\n";
    // L0 is empty, so a limit on bytes alone would not catch this: L4 expands to 100,000,000
    // members of size zero from just 400 written ones. The level is also the last digit of the
    // GUID, which keeps the GUIDs distinct.
    for (int level = 1; level <= 4; ++level) {
        text += "template L" + std::to_string(level) + " { <11111111-2222-3333-4444-00000000000" +
                std::to_string(level) + "> ";
        for (int i = 0; i < 100; ++i)
            text += "L" + std::to_string(level - 1) + " m" + std::to_string(i) + "; ";
        text += "}\n";
    }
    text += "L4 { }\n";
    XFileError error;
    EXPECT_EQ(OpenText(text, &error), D3DXFERR_BADFILE);
    EXPECT_NE(error.text.find("too large"), std::string::npos) << error.text;
}

TEST(XFileReader, RefusesABinaryListThatRunsPastTheEnd) {
    // AnimTicksPerSecond { <a list promising 2^30 integers, holding one> }
    std::string binary = "xof 0303bin 0032";
    auto word = [&](std::uint16_t v) { binary.append(reinterpret_cast<const char*>(&v), 2); };
    auto dword = [&](std::uint32_t v) { binary.append(reinterpret_cast<const char*>(&v), 4); };
    const std::string name = "AnimTicksPerSecond";
    // Tokens here are 1 for a name, 10 for the opening brace, 6 for an integer list and 11 for the
    // closing brace. The header takes 16 bytes and the name token 2 + 4 + 18, so the brace is at
    // 40 and the list at 42, the offset expected in the message.
    word(1);
    dword(static_cast<std::uint32_t>(name.size()));
    binary += name;
    word(10);
    word(6);
    // At 4 bytes each, 2^30 integers need 2^32 bytes, which wraps to 0 in 32 bits. A size check
    // done in that width would let the list through.
    dword(0x40000000u);
    dword(4800);
    word(11);
    XFileError error;
    EXPECT_FALSE(Open(binary.data(), binary.size(), &error));
    EXPECT_NE(error.text.find("offset 42: a list of 1073741824 values runs past the end"),
              std::string::npos)
        << error.text;
}

TEST(XFileReader, RefusesCompressedDataWithoutItsMark) {
    const std::string text = ReadFixture("two_bone_bar.x");
    std::vector<std::uint8_t> tzip = XCompressFile(text.data(), text.size());
    // Eight bytes stand between the 16-byte header and the mark, so index 24 is the "C". The
    // length of the file stays the same, leaving the mark as the one thing damaged.
    tzip[16 + 4 + 4] = 'X';  // the first block's "CK"
    XFileError error;
    EXPECT_EQ(Open(tzip.data(), tzip.size(), &error), nullptr);
    EXPECT_EQ(error.code, D3DXFERR_BADFILE);
    EXPECT_NE(error.text.find("CK"), std::string::npos) << error.text;
}

// Every cut of every form either reads or fails with a reason: never a
// crash, a hang or a read past the end (the sanitizers watch).
TEST(XFileReader, SurvivesEveryTruncation) {
    const std::string text = ReadFixture("two_bone_bar.x");
    const std::vector<std::uint8_t> binary = BinaryOf(text);
    const std::vector<std::vector<std::uint8_t>> forms = {
        Bytes(text), binary, XCompressFile(text.data(), text.size()),
        XCompressFile(binary.data(), binary.size())};
    for (const auto& form : forms) {
        for (std::size_t n = 0; n < form.size(); ++n) {
            // The copy is exactly n bytes long, so a read past the cut leaves the allocation and
            // the address sanitizer can see it. Passing the full buffer with a smaller size would
            // hide such a read.
            std::vector<std::uint8_t> cut(form.begin(), form.begin() + static_cast<long>(n));
            XFileError error;
            const auto doc = Open(cut.data(), cut.size(), &error);
            // A cut may leave a readable file, for instance one that ends between two objects, so
            // success is allowed and just a failure must explain itself.
            if (!doc) {
                EXPECT_FALSE(error.text.empty()) << n;
            }
        }
    }
}

TEST(XFileReader, SurvivesDamagedBytes) {
    const std::string text = ReadFixture("two_bone_bar.x");
    const std::vector<std::uint8_t> binary = BinaryOf(text);
    const std::vector<std::vector<std::uint8_t>> forms = {
        Bytes(text), binary, XCompressFile(binary.data(), binary.size())};
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated. It must not
    // be zero, since the shifts and XORs below would then yield zero forever.
    std::uint32_t state = 0x12345678u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (const auto& form : forms) {
        for (int round = 0; round < 1500; ++round) {
            std::vector<std::uint8_t> damaged = form;
            // One to four bytes are overwritten per round. A drawn value may equal the byte
            // already there, so a round can leave the file unchanged.
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int k = 0; k < flips; ++k) {
                // Position and value are drawn in separate statements, which fixes their order in
                // the sequence and keeps the damage repeatable.
                const std::uint32_t at = next() % static_cast<std::uint32_t>(damaged.size());
                const std::uint32_t value = next();
                damaged[at] = static_cast<std::uint8_t>(value);
            }
            XFileError error;
            const auto doc = Open(damaged.data(), damaged.size(), &error);
            if (!doc) {
                EXPECT_FALSE(error.text.empty());
            }
        }
    }
}

// A name no template has in its exact spelling finds the template spelled
// in another case ("TextureFileName" for TextureFilename), in both forms; a
// template of the exact spelling always wins.
TEST(XFileReader, TemplateNamesInAnotherCaseFindTheTemplate) {
    // The file adds its own texturefilename, which differs from the standard template just in case
    // and holds a DWORD instead of a string. The first two objects each have an exact match and
    // must not be mixed up; the last two have none and fall back to the other spelling.
    const std::string text = kHeader +
                             "template texturefilename {\n"
                             " <11111111-2222-3333-4444-555555555555>\n DWORD n;\n}\n"
                             "template Gizmo {\n"
                             " <11111111-2222-3333-4444-666666666666>\n WORD w;\n}\n"
                             "TextureFilename { \"a.png\"; }\n"
                             "texturefilename { 7; }\n"
                             "ANIMTICKSPERSECOND { 30; }\n"
                             "GIZMO { 5; }\n";
    XFileError error;
    const auto doc = Open(text.data(), text.size(), &error);
    ASSERT_TRUE(doc) << error.text;
    ASSERT_EQ(doc->Objects().size(), 4u);
    EXPECT_EQ(doc->Objects()[0]->Type(), xguid::kTextureFilename);
    // The length 6 takes in the NUL after the five characters of "a.png", which the object data
    // also holds.
    EXPECT_EQ(doc->Objects()[0]->Bytes(), Bytes(std::string("a.png", 6)));
    EXPECT_EQ(doc->Objects()[1]->Template().name, "texturefilename");
    EXPECT_EQ(Dword(doc->Objects()[1]->Bytes(), 0), 7u);
    EXPECT_EQ(doc->Objects()[2]->Type(), xguid::kAnimTicksPerSecond);
    EXPECT_EQ(doc->Objects()[3]->Template().name, "Gizmo");
    EXPECT_EQ(doc->Objects()[3]->Bytes().size(), 2u);

    // The binary form is made from the same text, so the same choice of templates has to come out
    // of it.
    const std::vector<std::uint8_t> binary = BinaryOf(text);
    const auto from_binary = Open(binary.data(), binary.size(), &error);
    ASSERT_TRUE(from_binary) << error.text;
    ExpectSameDocument(*doc, *from_binary);
}

TEST(XFileReader, RegistersTemplatesForLaterFiles) {
    XFile file;
    ASSERT_EQ(file.RegisterStandardTemplates(), S_OK);
    const std::string extra =
        kHeader +
        "template MeshMaterialName {\n <DC475F64-B932-4f21-95D2-9254B8D0157D>\n"
        " DWORD nMaterials;\n array STRING names[nMaterials];\n}";
    // The templates stay with this XFile, so the data opened next can use MeshMaterialName without
    // declaring it.
    ASSERT_EQ(file.RegisterTemplates(extra.data(), extra.size()), S_OK);
    const std::string data = kHeader + "MeshMaterialName { 2; \"a\"; \"bc\"; }";
    std::unique_ptr<XFileDocument> doc;
    ASSERT_EQ(file.Open(data.data(), data.size(), &doc), S_OK);
    // The count takes 4 bytes, "a" with its NUL 2 and "bc" with its NUL 3. Strings lie inline at
    // their own lengths, so a later name is found by walking past the earlier ones.
    EXPECT_EQ(doc->Objects()[0]->Bytes().size(), 4u + 2 + 3);
}

}  // namespace

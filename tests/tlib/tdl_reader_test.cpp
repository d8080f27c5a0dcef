// Building value trees from documents, and what the nodes give.

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "base/trans_code.h"
#include "platform/codepage.h"
#include "tdl_test_util.h"
#include "tlib/tdl_convert.h"
#include "tlib/tdl_reader.h"
#include "tlib/tdl_writer.h"

using namespace tdl_test;
using namespace tavrin::tdl;

// A node keeps the encoded bytes of its value, and conversion happens on request: the same member,
// stored as 14 01, is read as the integer 1 and as the text "1". Each conversion reports success
// separately from its result.
TEST(ValueReader, MemberConvertsToIntegerAndText) {
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 0x61, 0x14, 0x01, 0x80});
    const node_t root = parse(doc);
    const node_t* a = member(root, "a");
    ASSERT_NE(a, nullptr);
    const auto i = to_int32(a->value(), a->end(), a->table().get());
    EXPECT_TRUE(i.ok);
    EXPECT_EQ(i.value, 1);
    bool ok = false;
    EXPECT_EQ(a->to_ansi(&ok).view(), "1");
    EXPECT_TRUE(ok);
}

TEST(ValueReader, LowercaseFlagLowersKeys) {
    const bytes_t doc = bytes({0x09, 0x17, 0x04, 'N', 'a', 'm', 'e', 0x14, 0x01, 0x80});
    // The tree is a temporary that dies at the end of this statement, so the member pointer is
    // compared with null here and not kept.
    EXPECT_NE(member(parse(doc, true), "name"), nullptr);
    // Lowering changes the stored key, while the lookup itself stays case-sensitive, so the
    // original spelling no longer matches.
    EXPECT_EQ(member(parse(doc, true), "Name"), nullptr);
    EXPECT_NE(member(parse(doc, false), "Name"), nullptr);
}

TEST(ValueReader, LowercaseKeepsMultibyteCharactersWhole) {
    // "\u00c9T\u00c9" in code page 1252: every character is one byte and lowers.
    const bytes_t latin = bytes({0x09, 0x17, 0x05, 0xC3, 0x89, 'T', 0xC3, 0x89, 0x03, 0x80});
    // The key C3 89 54 C3 89 is UTF-8. It is converted to the code page first, giving C9 54 C9,
    // and then lowered to E9 74 E9; lowering before the conversion would work on halves of
    // characters.
    EXPECT_NE(member(parse(latin, true), "\xE9t\xE9"), nullptr);

    // "\u30A2B" in code page 932: the katakana is the two bytes 83 41, whose
    // second byte is an ASCII "A" that must not be lowered; B lowers.
    platform::set_ansi_code_page(932);
    // Paired with both changes of the code page in this test; keep the two calls together when
    // editing.
    TRANS_CODE::ClearThreadAnsiCodePage();
    const bytes_t japanese = bytes({0x09, 0x17, 0x04, 0xE3, 0x82, 0xA2, 'B', 0x03, 0x80});
    const node_t root = parse(japanese, true);
    // Put back straight after the parse, so later tests run under 1252. The check below does not
    // depend on it, as the tree already holds the key in code page 932 bytes.
    platform::set_ansi_code_page(1252);
    TRANS_CODE::ClearThreadAnsiCodePage();
    // The expected key is split into two literals because a hex escape takes as many digits as
    // follow: "\x41b" would be read as one escape.
    EXPECT_NE(member(root,
                     "\x83\x41"
                     "b"),
              nullptr);
}

TEST(ValueReader, NonTextKeysBecomeTheirText) {
    // Keys 12 (integer), true and a table reference.
    const bytes_t doc =
        bytes({0x00, 0x01, 'k', 0x00, 0x09, 0x14, 0x0C, 0x01, 0x03, 0x02, 0x0B, 0x03, 0x80});
    // After the table 00 01 6B 00 the object holds 14 0C with null, 03 with false, and 0B with
    // true. The keys become "12", "true" and, through table entry 0, "k".
    const node_t root = parse(doc);
    ASSERT_TRUE(root.is_object());
    EXPECT_EQ(root.object()->size(), 3u);
    ASSERT_NE(member(root, "12"), nullptr);
    EXPECT_EQ(dump(*member(root, "12")), "null");
    EXPECT_EQ(dump(*member(root, "true")), "false");
    EXPECT_EQ(dump(*member(root, "k")), "true");
}

TEST(ValueReader, InnerCloseWithRootStillOpenKeepsWhatWasRead) {
    std::size_t stopped = 0;
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 0x61, 0x09, 0x80});
    const node_t root = parse(doc, false, &stopped);
    ASSERT_TRUE(root.is_object());
    // The single 80 closes the inner object, and the bytes end while the root is open. Both
    // containers are kept as if they had been closed.
    EXPECT_EQ(dump(root), R"({"a":{}})");
    EXPECT_EQ(stopped, doc.size());
}

TEST(ValueReader, UnclosedRootIsKept) {
    const bytes_t doc = bytes({0x08, 0x14, 0x01, 0x08, 0x14, 0x02});
    const node_t root = parse(doc);
    // Two containers are open at the end, and the inner one must still be attached to its parent.
    EXPECT_EQ(dump(root), "[1,[2]]");
}

TEST(ValueReader, DocumentCutInsideAValueKeepsTheValueWhichFailsToConvert) {
    const bytes_t doc = bytes({0x08, 0x14, 0x01, 0x27, 0x2C});
    const node_t root = parse(doc);
    ASSERT_TRUE(root.is_array());
    // The second element is 27, a string with a two-byte length of which one byte is left. The
    // reader stores it without checking; the failure shows up when it is converted.
    ASSERT_EQ(root.array()->size(), 2u);
    const node_t& cut = (*root.array())[1];
    EXPECT_FALSE(to_text(cut.value(), cut.end(), nullptr).ok);
}

TEST(ValueReader, RepeatedKeyKeepsTheFirstValue) {
    // {"a": 1, "a": [5], "b": 7}: the second "a" is read but not stored.
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 'a', 0x14, 0x01, 0x17, 0x01, 'a', 0x08, 0x14, 0x05,
                               0x97, 0x01, 'b', 0x14, 0x07, 0x80});
    // The array under the second "a" must be parsed although it is thrown away. Its close is the
    // top bit of 97, the type byte of the key "b"; if the array were not tracked, that bit would
    // close the object and "b" would be lost.
    const node_t root = parse(doc);
    EXPECT_EQ(root.object()->size(), 2u);
    EXPECT_EQ(dump(*member(root, "a")), "1");
    EXPECT_EQ(dump(*member(root, "b")), "7");
}

TEST(ValueReader, RootThatIsNotAContainerGivesAnEmptyTree) {
    std::size_t stopped = 99;
    EXPECT_TRUE(parse(bytes({0x14, 0x01}), false, &stopped).is_empty());
    // The cursor stays at the start when the root is a scalar, so a caller can see that nothing
    // was consumed.
    EXPECT_EQ(stopped, 0u);
    EXPECT_TRUE(parse(bytes({})).is_empty());
}

TEST(ValueReader, SecondTopLevelValueIsNotRead) {
    std::size_t stopped = 0;
    const bytes_t doc = bytes({0x08, 0x14, 0x01, 0x80, 0x08, 0x14, 0x02, 0x80});
    const node_t root = parse(doc, false, &stopped);
    EXPECT_EQ(dump(root), "[1]");
    // 08 14 01 80 is four bytes; the cursor rests on the 08 of the second array.
    EXPECT_EQ(stopped, 4u);
}

TEST(ValueReader, CloseBitOnAMemberValueIsNotAClose) {
    // The value of "a" is 0x94 0x01: an integer 1 whose close bit is ignored.
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 'a', 0x94, 0x01, 0x17, 0x01, 'b', 0x03, 0x80});
    const node_t root = parse(doc);
    // If the top bit of 94 counted as a close, the object would end before "b" and have one
    // member.
    EXPECT_EQ(root.object()->size(), 2u);
    EXPECT_EQ(dump(*member(root, "a")), "1");
    EXPECT_EQ(dump(*member(root, "b")), "true");
}

TEST(ValueReader, InvalidValuesAreStoredAndFailOnConversion) {
    // A class-5 integer (16 field bytes), an unknown type 13, then 1.
    bytes_t doc = bytes({0x08, 0x54});
    // Size class 5 means 16 field bytes. The reader has to step over all of them, otherwise some
    // AB would be taken for a type byte and the elements after it would be misread.
    doc.insert(doc.end(), 16, 0xAB);
    doc = concat(doc, bytes({0x0D, 0x14, 0x01, 0x80}));
    const node_t root = parse(doc);
    ASSERT_EQ(root.array()->size(), 3u);
    const node_t& invalid = (*root.array())[0];
    EXPECT_FALSE(to_int32(invalid.value(), invalid.end(), nullptr).ok);
    // The invalid integer prints as 0 although its conversion reports failure, so the dump alone
    // does not show whether a number was valid. The unknown type prints as an error, and the
    // element after both is still read correctly.
    EXPECT_EQ(dump(root), "[0,(error),1]");
}

TEST(ValueReader, StringTableEntryCutByTheEndKeepsItsBytes) {
    const bytes_t doc = bytes({0x00, 0x02, 'a', 'b', 0x05, 'c', 'd'});
    const std::uint8_t* cursor = doc.data();
    // The second entry claims five bytes with two left, and no 00 ends the table. The entry is
    // shortened to "cd" and the cursor, passed by reference, stops exactly at the end.
    const string_table_ptr table = read_string_table(cursor, doc.data() + doc.size());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->size(), 2u);
    EXPECT_EQ((*table)[0], u8"ab");
    EXPECT_EQ((*table)[1], u8"cd");
    EXPECT_EQ(cursor, doc.data() + doc.size());
}

TEST(ValueReader, NoTableMarkerLeavesTheCursor) {
    const bytes_t doc = bytes({0x09, 0x80});
    const std::uint8_t* cursor = doc.data();
    // A table is recognised by a leading 00. Without it the result is null and the cursor must not
    // move, since the same byte is the root's type byte.
    EXPECT_EQ(read_string_table(cursor, doc.data() + doc.size()), nullptr);
    EXPECT_EQ(cursor, doc.data());
}

TEST(ValueReader, SkipValueStepsOverFieldsAndPayloadsButNeverPastTheEnd) {
    struct row {
        bytes_t value;
        // How far the cursor must move: type byte, field and payload, cut at the end of the
        // buffer.
        std::size_t step;
    };
    // For 2A 01 00 07 the step is one type byte, a two-byte length of 1 and one payload byte, 4 in
    // all. The trailing FF in the first rows belongs to whatever follows and must not be stepped
    // over.
    const row rows[] = {
        {bytes({0x03, 0xFF}), 1},
        {bytes({0x24, 0x2C, 0x01, 0xFF}), 3},
        {bytes({0x17, 0x02, 'x', 'y', 0xFF}), 4},
        {bytes({0x2A, 0x01, 0x00, 0x07, 0xFF}), 4},
        {bytes({0x08, 0x14}), 1},        // a container's type byte alone
        {bytes({0x17, 0x09, 'x'}), 3},   // length past the end: stops at the end
        {bytes({0x34, 0x01}), 2},        // field past the end
        {bytes({0x54, 0x01, 0x02}), 3},  // class 5: 16 field bytes, cut at the end
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.value));
        const std::uint8_t* cursor = r.value.data();
        skip_value(cursor, r.value.data() + r.value.size(), nullptr);
        EXPECT_EQ(cursor - r.value.data(), static_cast<std::ptrdiff_t>(r.step));
    }
}

// How many containers nest from `root` down along first children.
std::size_t depth_of(const node_t& root) {
    std::size_t depth = 0;
    // The depth grows in the loop's increment, so the break on a scalar leaves it uncounted, while
    // an empty container sets n to null and is still counted. [[]] gives 2 and [[1]] gives 2 as
    // well.
    for (const node_t* n = &root; n != nullptr; ++depth) {
        if (const array_t* elements = n->array()) {
            n = elements->empty() ? nullptr : &elements->front();
        } else if (const object_t* members = n->object()) {
            n = members->empty() ? nullptr : &members->begin()->second;
        } else {
            break;
        }
    }
    return depth;
}

// A document of `depth` containers, each the only child of the one before:
// level i is an array when kind(i) is 'a', else an object holding it under
// "k". The innermost is empty. Also the dump it gives.
struct nested_t {
    bytes_t doc;
    std::string dump;
};
// Builds the document and its expected dump in plain loops, since recursion would defeat the
// purpose at large depths. For depth 2 with objects only, the bytes are 09 17 01 6B 09 80 80 and
// the dump is {"k":{}}.
template <class Kind>
nested_t nested(std::size_t depth, const Kind& kind) {
    nested_t n;
    for (std::size_t i = 0; i < depth; ++i) {
        const bool array = kind(i) == 'a';
        const bool innermost = i + 1 == depth;
        n.doc.push_back(array ? 0x08 : 0x09);
        // The innermost object has no child, and a key without a value would not make an empty
        // object.
        if (!array && !innermost) {
            n.doc.insert(n.doc.end(), {0x17, 0x01, 'k'});
        }
        n.dump += array ? "[" : innermost ? "{" : "{\"k\":";
    }
    // The closing byte is the same for arrays and objects, so one 80 per level is enough.
    n.doc.insert(n.doc.end(), depth, 0x80);
    // Brackets close from the inside out. The index is unsigned, so it is compared before it is
    // decremented; the last pass runs with i equal to 0.
    for (std::size_t i = depth; i-- > 0;) {
        n.dump += kind(i) == 'a' ? "]" : "}";
    }
    return n;
}

// Far deeper than a recursive walk could go on a call stack (the sanitized
// build runs it on the default stack): the tree is read whole, then copied,
// dumped and freed.
TEST(ValueReader, DeeplyNestedDocumentsAreReadWholeAndWalkedWithoutRecursion) {
    constexpr std::size_t depth = 100000;
    const nested_t shapes[] = {
        nested(depth, [](std::size_t) { return 'a'; }),
        nested(depth, [](std::size_t) { return 'o'; }),
        nested(depth, [](std::size_t i) { return i % 2 == 0 ? 'o' : 'a'; }),
    };
    for (const nested_t& shape : shapes) {
        // A full dump runs to at least 200000 characters, so the trace shows just enough to tell
        // the three shapes apart.
        SCOPED_TRACE(shape.dump.substr(0, 12));
        std::size_t stopped = 0;
        node_t root = parse(shape.doc, false, &stopped);
        EXPECT_EQ(stopped, shape.doc.size());
        EXPECT_EQ(depth_of(root), depth);

        const node_t copy = root;
        root = node_t();  // freed while the copy lives
        EXPECT_EQ(depth_of(copy), depth);
        // The copy must be complete by itself, as the tree it was made from no longer exists at
        // this point.
        EXPECT_EQ(dump(copy), shape.dump);
    }
}

TEST(ValueNode, DumpWritesEveryKindOfValue) {
    auto w = writer_t::open_array();
    w.put_null();
    w.put_bool(false);
    w.put_int(-5);
    // The largest 64-bit value, 2^64 - 1; printed through a signed type it would come out as -1.
    w.put_uint64(18446744073709551615u);
    w.put_double(2.5);
    w.put_string(u8"h\u00e9");
    const std::uint8_t blob[] = {1, 2, 3};
    // The range is half-open: the second pointer is one past the last byte, and the dump shows the
    // resulting size, 3, in place of the content.
    w.put_binary(blob, blob + 3);
    { auto empty_object = w.begin_object(); }
    const bytes_t doc = w.finish();
    EXPECT_EQ(dump(parse(doc)),
              "[null,false,-5,18446744073709551615,2.5,\"h\u00e9\",(binary:3),{}]");
}

TEST(ValueNode, DumpWritesTableEntriesThroughTheAnsiCodePage) {
    const bytes_t doc = bytes({0x00, 0x02, 'h', 'i', 0x00, 0x08, 0x0B, 0x80});
    EXPECT_EQ(dump(parse(doc)), "[\"hi\"]");
}

TEST(ValueNode, ContainerTypeMetAsAScalarDumpsAsAQuestion) {
    const bytes_t doc = bytes({0x08, 0x09});
    // Built by hand, because the reader turns 08 and 09 into containers and would not give a
    // scalar node that points at such a byte. The dump must name the type without trying to read
    // children.
    const node_t array_byte(doc.data(), doc.data() + doc.size(), nullptr);
    const node_t object_byte(doc.data() + 1, doc.data() + doc.size(), nullptr);
    EXPECT_EQ(dump(array_byte), "(array?)");
    EXPECT_EQ(dump(object_byte), "(object?)");
    EXPECT_EQ(dump(node_t()), "(empty)");
}

TEST(ValueNode, BinaryNodeGivesItsRangeAndNoText) {
    const bytes_t doc = bytes({0x08, 0x1A, 0x03, 4, 5, 6, 0x17, 0x01, 'x', 0x80});
    const node_t root = parse(doc);
    const node_t& binary = (*root.array())[0];
    // Offsets 0 to 2 hold the array byte, the type byte 1A and the length, so the payload starts
    // at 3 and ends before 6. The range points into the document itself, which has to stay alive.
    EXPECT_EQ(binary.get_binary(), byte_range_t(doc.data() + 3, doc.data() + 6));
    EXPECT_FALSE(binary.is_text());
    // Starts as true, so the check below shows that the call resets it.
    bool ok = true;
    // The returned text is a description and not the content. Callers have to look at the flag,
    // because the text is not empty on this failure.
    EXPECT_EQ(binary.to_ansi(&ok).view(), "binary(size:3)");
    EXPECT_FALSE(ok);
    EXPECT_EQ(dump(binary), "(binary:3)");

    const node_t& text = (*root.array())[1];
    EXPECT_TRUE(text.is_text());
    EXPECT_EQ(text.get_binary(), byte_range_t());
    EXPECT_FALSE(root.is_text());
}

TEST(ValueNode, TextConvertsToAnsiAndWide) {
    const bytes_t doc = bytes({0x08, 0x17, 0x02, 0xC3, 0xA9, 0x80});  // "é"
    const node_t root = parse(doc);
    const node_t& e = root.array()->front();
    bool ok = false;
    // One character, U+00E9, is the two bytes C3 A9 in the document, one UTF-16 unit here and the
    // single byte E9 in the code page below.
    EXPECT_EQ(e.to_wide(&ok).view(), u"\u00e9");
    EXPECT_TRUE(ok);
    EXPECT_EQ(e.to_ansi(&ok).view(), "\xE9");  // code page 1252
    EXPECT_TRUE(ok);
    EXPECT_TRUE(node_t().to_wide(&ok).empty());
    EXPECT_FALSE(ok);
}

TEST(ValueNode, CopyIsDeepForContainersAndSharesScalars) {
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 'a', 0x08, 0x14, 0x01, 0x80, 0x80});
    node_t root = parse(doc);
    node_t copy = root;
    // Changes the original two levels down, which would reach the copy if the containers were
    // shared.
    root.object()->begin()->second.array()->clear();
    EXPECT_EQ(dump(copy), R"({"a":[1]})");
    EXPECT_EQ(dump(root), R"({"a":[]})");
    // The copied scalar still points at the 14 at offset 5 of the document. Copies do not
    // duplicate value bytes, so the document must outlive them as well as the original.
    EXPECT_EQ((*copy.object()->begin()->second.array())[0].value(), doc.data() + 5);

    node_t moved = std::move(copy);
    // A moved-from node is defined to be empty, and reading it afterwards is part of what is
    // tested.
    EXPECT_TRUE(copy.is_empty());
    EXPECT_EQ(dump(moved), R"({"a":[1]})");
}

TEST(ValueNode, ValueRefSeesOnlyScalars) {
    const bytes_t doc = bytes({0x08, 0x14, 0x07, 0x80});
    const node_t root = parse(doc);
    const value_ref_t ref = root.array()->front();
    EXPECT_EQ(to_int32(ref.value, ref.end, ref.table).value, 7);
    // A container converts to a reference without complaint, but the reference has no value to
    // offer, so the conversion reports failure instead of reading the container's bytes.
    const value_ref_t container = root;
    EXPECT_FALSE(to_int32(container.value, container.end, container.table).ok);
}

TEST(ValueObject, ManyMembersAreAllFoundAndRepeatsKeepTheFirst) {
    auto w = writer_t::open_object();
    for (int i = 0; i < 500; ++i) {
        const std::string key = "key" + std::to_string(i);
        w.put_string(key.c_str());
        w.put_int(i);
    }
    // Repeats, now that the map is indexed, and a key that differs only in
    // case.
    w.put_string("key7");
    w.put_int(-1);
    w.put_string("KEY8");
    w.put_int(-1);
    const bytes_t doc = w.finish();

    const node_t root = parse(doc);
    // 500 distinct keys plus "KEY8", which differs from "key8" when case is kept; the repeated
    // "key7" adds nothing, and the loop below confirms that it still holds 7 and not -1.
    ASSERT_EQ(root.object()->size(), 501u);
    for (int i = 0; i < 500; ++i) {
        const std::string key = "key" + std::to_string(i);
        const node_t* n = member(root, key.c_str());
        ASSERT_NE(n, nullptr) << key;
        EXPECT_EQ(dump(*n), std::to_string(i));
    }
    // One past the last key written, so an absent key is also tried against a large map.
    EXPECT_EQ(member(root, "key500"), nullptr);
    EXPECT_EQ(dump(*member(root, "KEY8")), "-1");

    const node_t lowered = parse(doc, true);
    // With lowering, "KEY8" becomes a repeat of "key8" and is dropped, which leaves 500 members
    // and the first value, 8.
    ASSERT_EQ(lowered.object()->size(), 500u);
    EXPECT_EQ(dump(*member(lowered, "key8")), "8");

    // A copy has its own index.
    node_t copy = root;
    EXPECT_EQ(dump(*member(copy, "key499")), "499");
    EXPECT_TRUE(copy.object()->contains(tavrin::basic_string_t<char>("key0")));
}

TEST(ValueObject, IterationVisitsEveryMemberOnce) {
    const bytes_t doc = bytes({0x09, 0x17, 0x01, 'x', 0x14, 0x01, 0x17, 0x01, 'y', 0x14, 0x02, 0x17,
                               0x01, 'z', 0x14, 0x03, 0x80});
    const node_t root = parse(doc);
    std::string keys;
    for (const auto& [key, value] : *root.object()) {
        keys += key.view();
        keys += dump(value);
    }
    // The test does not fix an order of iteration, so the characters are sorted. Keys and values
    // are one character each, and a member visited twice or left out would change the string.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, "123xyz");
}

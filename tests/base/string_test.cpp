/*
 * Tests a string whose handle is a single pointer to a shared block carrying a reference count, a
 * cached hash and the units, for char16_t, char8_t and char. Sharing can't be seen in the text, so
 * many checks compare block pointers and counts: a copy adds a reference, a move hands it over,
 * and truncate or make_upper on a shared string works on a new block. Empty strings have no block
 * at all. The hash is computed on first use and kept in the block until the text is changed
 * through the string. An allocation hook makes block requests fail, to show that a failed
 * operation leaves its target as it was.
 */
#include "base/string.h"

#include <climits>
#include <cstdlib>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

namespace tavrin {

// Prints a string as its units, so a failure shows what differed.
template <class C>
void PrintTo(const basic_string_t<C>& s, std::ostream* os) {
    *os << "\"";
    // Walks the whole view, so an embedded NUL is printed as \x0 and doesn't end the output.
    for (C c : s.view()) {
        // Made unsigned in its own width first: where char is signed, 0xE9 would otherwise widen
        // to 0xFFFFFFE9 and print that way.
        const auto u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<C>>(c));
        if (u >= 0x20 && u < 0x7F) {
            *os << static_cast<char>(u);
        } else {
            *os << "\\x" << std::hex << u << std::dec;
        }
    }
    *os << "\" (" << s.size() << " units)";
}

}  // namespace tavrin

namespace {

using wstring_t = tavrin::basic_string_t<char16_t>;
using u8string_t = tavrin::basic_string_t<char8_t>;
using nstring_t = tavrin::basic_string_t<char>;

// With a handle of exactly one pointer, the length, count and hash have to live in the block.
static_assert(sizeof(wstring_t) == sizeof(void*));
static_assert(sizeof(nstring_t) == sizeof(void*));
static_assert(sizeof(wstring_t::block_t) == 12);

// Makes every block allocation fail while it lives.
class failing_allocations {
public:
    // Installing the hook returns the one before it, which is kept for the destructor. The
    // replacement answers each request with null, as malloc does when memory runs out.
    failing_allocations()
        : previous_(tavrin::string_detail::set_block_malloc(
              [](std::size_t) -> void* { return nullptr; })) {}
    // Runs also when a test leaves the scope early. Objects must end in reverse order of creation,
    // since each puts back the hook it found.
    ~failing_allocations() { tavrin::string_detail::set_block_malloc(previous_); }

private:
    tavrin::string_detail::block_malloc_t previous_;
};

// Only for strings with text: an empty one has a null block and nothing to read.
std::int32_t refs_of(const wstring_t& s) {
    return s.block()->refs.load();
}

// However an empty string comes about, it must end up with no block. A null pointer gives one
// whatever the count, and adopt accepts the null that make_block returns for empty text.
TEST(SharedString, EmptyInputsGiveTheNullString) {
    const wstring_t cases[] = {
        wstring_t(),
        wstring_t(nullptr),
        wstring_t(u""),
        wstring_t(u"abc", 0),
        wstring_t(nullptr, 5),
        wstring_t(nullptr, -1),
        wstring_t(std::u16string()),
        wstring_t::adopt(wstring_t::make_block(u"", -1)),
    };
    for (const wstring_t& s : cases) {
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.block(), nullptr);
        EXPECT_EQ(s.size(), 0u);
        // Even without a block, c_str has to point at a terminator, so callers needn't test for
        // null.
        ASSERT_NE(s.c_str(), nullptr);
        EXPECT_EQ(s.c_str()[0], u'\0');
    }
}

// The X after the counted units shows that the terminator at index 3 is written by the string and
// not copied from the source.
TEST(SharedString, CountCopiesEmbeddedNulsAndTerminates) {
    const char16_t units[] = {u'a', u'\0', u'b', u'X'};
    const wstring_t s(units, 3);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s.view(), std::u16string_view(units, 3));
    EXPECT_EQ(s.c_str()[3], u'\0');
    EXPECT_EQ(s.block()->refs.load(), 1);
    // 0 in the hash field means that no hash has been computed yet.
    EXPECT_EQ(s.block()->hash.load(), 0u);
}

TEST(SharedString, NegativeCountMeasuresUpToTheNul) {
    // -1 is the documented "NUL-terminated" count; other negative counts are
    // taken the same way rather than as a huge length.
    for (int count : {-1, -2, INT_MIN}) {
        const wstring_t s(u"abc\0def", count);
        EXPECT_EQ(s, u"abc") << "count " << count;
    }
}

// Standard strings and views bring their own length, so a NUL inside is kept. Size counts units,
// not characters: in UTF-8 the accented letter takes two, which makes 3 with the h.
TEST(SharedString, StandardStringKeepsAllItsUnits) {
    const std::u16string text(u"x\0y", 3);
    EXPECT_EQ(wstring_t(text).view(), text);
    EXPECT_EQ(wstring_t::from_wstring(text).size(), 3u);
    EXPECT_EQ(u8string_t(std::u8string_view(u8"h\u00e9")).size(), 3u);
}

// make_block returns a raw block that already holds one reference. adopt takes that reference over
// without adding another, so the count must read 1 afterwards.
TEST(SharedString, MakeBlockMeasuresNegativeCountsAndNullText) {
    EXPECT_EQ(wstring_t::make_block(nullptr, 4), nullptr);
    EXPECT_EQ(wstring_t::make_block(u"abc", 0), nullptr);
    const wstring_t measured = wstring_t::adopt(wstring_t::make_block(u"abc", -1));
    EXPECT_EQ(measured, u"abc");
    const wstring_t counted = wstring_t::adopt(wstring_t::make_block(u"abcdef", 2));
    EXPECT_EQ(counted, u"ab");
    EXPECT_EQ(refs_of(counted), 1);
}

TEST(SharedString, AllocatedBlockIsFilledByItsOwner) {
    EXPECT_EQ(u8string_t::allocate(0), nullptr);

    // The string writer's road: allocate, fill part of it, trim.
    wstring_t s = wstring_t::adopt(wstring_t::allocate(8));
    // The size is the full 8 that were asked for until truncate cuts it.
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(refs_of(s), 1);
    EXPECT_EQ(s.block()->hash.load(), 0u);
    const std::u16string_view hello = u"hello";
    std::char_traits<char16_t>::copy(s.block()->chars(), hello.data(), hello.size());
    // truncate(-1) looks for the first NUL, so the writer must place one behind its text. Here it
    // stands at index 5 and cuts the size from 8 to 5.
    s.block()->chars()[hello.size()] = u'\0';
    s.truncate(-1);
    EXPECT_EQ(s, u"hello");
    EXPECT_EQ(s.c_str()[5], u'\0');
}

// The count is followed step by step: copies to b and c bring it to 3, moving b into d leaves it
// there, and releasing d brings it back to 2, for a and c.
TEST(SharedString, CopiesShareOneBlockAndMovesEmptyTheSource) {
    wstring_t a(u"shared");
    wstring_t b = a;
    EXPECT_EQ(a.block(), b.block());
    EXPECT_EQ(refs_of(a), 2);

    wstring_t c(u"other");
    c = a;
    EXPECT_EQ(refs_of(a), 3);
    c = c;  // self-assignment keeps the reference
    EXPECT_EQ(refs_of(a), 3);

    wstring_t d = std::move(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(refs_of(a), 3);
    d.release();
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(refs_of(a), 2);
    EXPECT_EQ(c, u"shared");
}

struct truncate_case {
    std::u16string text;
    int n;
    std::u16string expected;
};

// -1 cuts at the first NUL. Any other length is compared as unsigned, so -2 counts as 4294967294,
// is longer than the text and cuts nothing.
TEST(SharedString, TruncateFollowsUnsignedComparison) {
    const truncate_case cases[] = {
        {std::u16string(u"ab\0cd", 5), -1, u"ab"},
        {u"abcde", -1, u"abcde"},
        {u"abc", 5, u"abc"},
        {u"abc", 3, u"abc"},
        {u"abc", 2, u"ab"},
        {u"abc", 0, u""},
        {std::u16string(u"\0bc", 3), -1, u""},
        {u"abc", -2, u"abc"},
        {u"abc", INT_MIN, u"abc"},
        {u"", 3, u""},
        {u"", -1, u""},
    };
    for (const truncate_case& c : cases) {
        wstring_t s(c.text);
        s.truncate(c.n);
        EXPECT_EQ(s.view(), c.expected) << "n " << c.n;
        // The terminator must follow the new end; for a string cut to nothing this reads the one
        // that c_str supplies without a block.
        EXPECT_EQ(s.c_str()[s.size()], u'\0');
        EXPECT_EQ(s.empty(), c.expected.empty());
    }
}

// Cutting in place would shorten the text for both owners. The cut string moves to a block of its
// own, which gives the original its count of 1 back.
TEST(SharedString, TruncatingASharedStringLeavesTheOtherOwners) {
    const wstring_t original(u"abcdef");
    wstring_t cut = original;
    cut.truncate(3);
    EXPECT_EQ(cut, u"abc");
    EXPECT_EQ(original, u"abcdef");
    EXPECT_EQ(refs_of(original), 1);
}

TEST(SharedString, TruncateForgetsTheCachedHash) {
    wstring_t s(u"abcdef");
    // Asking for the hash fills the cache; without this call the test would pass even if truncate
    // left an old value behind.
    const std::uint32_t before = s.hash();
    s.truncate(3);
    EXPECT_EQ(s.hash(), wstring_t(u"abc").hash());
    EXPECT_NE(s.hash(), before);
}

// No unit is mixed in, so the result is the bare FNV starting value, the same for every unit type.
TEST(SharedStringHash, EmptyStringIsTheOffsetBasis) {
    EXPECT_EQ(wstring_t().hash(), 2166136261u);
    EXPECT_EQ(nstring_t("").hash(), 2166136261u);
    EXPECT_EQ(u8string_t().hash(), 2166136261u);
}

// One round multiplies the starting value by the prime and then applies xor with the unit: the
// product wraps to 0x050C5D1F, and xor with 0x61 gives 0x050C5D7E, which is 84696446.
TEST(SharedStringHash, SingleCharacterMatchesKnownValue) {
    EXPECT_EQ(wstring_t(u"a").hash(), 84696446u);
    EXPECT_EQ(u8string_t(u8"a").hash(), 84696446u);
    EXPECT_EQ(nstring_t("a").hash(), 84696446u);
}

TEST(SharedStringHash, IsCachedInTheBlock) {
    wstring_t s(u"cached");
    const std::uint32_t h = s.hash();
    EXPECT_EQ(s.block()->hash.load(), h);
    // The owner writes behind the cache's back: the cached value stands.
    s.block()->chars()[0] = u'C';
    EXPECT_EQ(s.hash(), h);
    // Shows that the overwritten unit does count in the hash, so the equality above comes from the
    // cache and not from a unit that was skipped.
    EXPECT_NE(wstring_t(u"Cached").hash(), h);
}

struct sampling_case {
    std::size_t length;
    std::size_t step;
};

// For length 25 the step is 25 / 10 + 1 = 3 and positions 0, 3, up to 24 are read, nine in all.
// Lengths 9 and 10 stand on either side of the change from step 1 to 2.
TEST(SharedStringHash, SamplesEveryStepthCharacter) {
    // step = length / 10 + 1; a changed character alters the hash exactly
    // when it sits on a sampled position.
    const sampling_case cases[] = {{1, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {25, 3}, {100, 11}};
    for (const sampling_case& c : cases) {
        std::u16string text;
        for (std::size_t i = 0; i < c.length; ++i) {
            text.push_back(static_cast<char16_t>(u'a' + i % 26));
        }
        const std::uint32_t base = wstring_t(text).hash();
        for (std::size_t p = 0; p < c.length; ++p) {
            std::u16string changed = text;
            // The base text holds only the letters a to z, so # is a real change at each position.
            changed[p] = u'#';
            const bool sampled = p % c.step == 0;
            // A round is a multiplication by an odd prime and an xor, both reversible in 32 bits,
            // so later rounds can't cancel a single changed unit. Texts that differ only between
            // the samples do share a hash, and equality must therefore never be judged by hash
            // alone.
            EXPECT_EQ(wstring_t(changed).hash() != base, sampled)
                << "length " << c.length << " position " << p;
        }
    }
}

// A narrow char is widened with its sign, so 0xE9 enters the hash as 0xFFFFFFE9, while the same
// byte as char8_t enters as 0xE9. Below 0x80 there is no difference, so ASCII text hashes alike in
// all three types.
TEST(SharedStringHash, NarrowBytesAboveAsciiAreSignExtended) {
    const char bytes[] = "\xE9t\xE9";
    const char8_t utf8_bytes[] = u8"\u00e9";  // 0xC3 0xA9
    EXPECT_NE(nstring_t(bytes).hash(), u8string_t(reinterpret_cast<const char8_t*>(bytes)).hash());
    EXPECT_NE(nstring_t(reinterpret_cast<const char*>(utf8_bytes)).hash(),
              u8string_t(utf8_bytes).hash());
    EXPECT_EQ(nstring_t("Ascii text 0123").hash(), u8string_t(u8"Ascii text 0123").hash());
    EXPECT_EQ(nstring_t("Ascii text 0123").hash(), wstring_t(u"Ascii text 0123").hash());
}

// Three units whose hash comes out as 0 before the replacement: for any two
// leading units the third must equal h * prime (h the hash so far), which a
// UTF-16 unit can hold about once per 65536 tries.
std::u16string text_hashing_to_zero() {
    // A text of three units has step 3 / 10 + 1 = 1, so all three count and the rounds can be
    // repeated here by hand.
    const std::uint32_t basis = 2166136261u;
    const std::uint32_t prime = 16777619u;
    for (std::uint32_t c1 = 1; c1 < 0x10000; ++c1) {
        const std::uint32_t h1 = (basis * prime) ^ c1;
        for (std::uint32_t c2 = 1; c2 < 0x10000; ++c2) {
            const std::uint32_t h2 = (h1 * prime) ^ c2;
            const std::uint32_t c3 = h2 * prime;
            // The last xor gives 0 exactly when the third unit equals the product. It must fit 16
            // bits, and 0 is passed over so that the text holds no NUL.
            if (c3 != 0 && c3 < 0x10000) {
                return {static_cast<char16_t>(c1), static_cast<char16_t>(c2),
                        static_cast<char16_t>(c3)};
            }
        }
    }
    // Reached only if no such text exists; the caller's check for size 3 then reports it.
    return {};
}

// 0 is the mark for a hash not yet computed. Stored as it is, it would make each call start over,
// so 1 takes its place.
TEST(SharedStringHash, ComputedZeroIsStoredAsOne) {
    const std::u16string text = text_hashing_to_zero();
    ASSERT_EQ(text.size(), 3u);
    const wstring_t s(text);
    EXPECT_EQ(s.hash(), 1u);
    EXPECT_EQ(s.block()->hash.load(), 1u);
    EXPECT_EQ(s.hash(), 1u);
}

TEST(SharedStringHash, ThreadsHashingOneBlockAgree) {
    const wstring_t shared(u"one block hashed by several threads at once");
    // Computed from a separate block, so the shared one still has an empty cache when the threads
    // start.
    const std::uint32_t expected = wstring_t(shared.view()).hash();
    std::vector<std::uint32_t> results(4);
    std::vector<std::thread> threads;
    // The vector has its final size before any thread starts, so the references stay valid, and
    // each thread writes to its own element.
    for (std::uint32_t& r : results) {
        // Each thread holds its own handle to the one block. Several may compute the hash at once,
        // but they store the same number, so their order doesn't matter.
        threads.emplace_back([copy = shared, &r] { r = copy.hash(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (std::uint32_t r : results) {
        EXPECT_EQ(r, expected);
    }
    EXPECT_EQ(shared.block()->hash.load(), expected);
}

// Lookup with a newly built key needs the hash and equality to go by text and not by block. Case
// counts here: se001 is another key.
TEST(SharedStringHash, StandardHashUsesTheStringHash) {
    const wstring_t key(u"SE001");
    EXPECT_EQ(std::hash<wstring_t>()(key), key.hash());
    std::unordered_map<wstring_t, int> map;
    map[key] = 1;
    map[wstring_t(u"SE002")] = 2;
    EXPECT_EQ(map.at(wstring_t(u"SE001")), 1);
    EXPECT_EQ(map.count(wstring_t(u"se001")), 0u);
}

// Both handles share a block until the change, which must go to a new one. The original is then
// the sole owner again.
TEST(SharedString, MakeUpperChangesOnlyItsOwnObject) {
    const wstring_t original(u"sound_a");
    wstring_t upper = original;
    upper.make_upper();
    EXPECT_EQ(upper, u"SOUND_A");
    EXPECT_EQ(original, u"sound_a");
    EXPECT_NE(upper.block(), original.block());
    EXPECT_EQ(refs_of(original), 1);
}

// Each unit maps to exactly one unit, so size and terminator stay where they are, and a NUL inside
// is passed over like any unit without an upper case.
TEST(SharedString, MakeUpperMapsEachUnitAndKeepsTheLength) {
    struct upper_case {
        std::u16string text;
        std::u16string expected;
    };
    const upper_case cases[] = {
        {u"abc_xyz 09", u"ABC_XYZ 09"},
        {u"\u00e9t\u00e9", u"\u00c9T\u00c9"},
        {u"\u00ff", u"\u0178"},
        {u"\u03b1\u03b2", u"\u0391\u0392"},
        {u"\u0131", u"I"},
        {u"stra\u00dfe", u"STRA\u00dfE"},    // no one-to-many mapping
        {u"\u3042\uff41", u"\u3042\uff21"},  // kana kept, fullwidth a upper-cased
        {u"\U00010428", u"\U00010428"},      // units of a pair are kept as they are
        {std::u16string(u"a\0b", 3), std::u16string(u"A\0B", 3)},
    };
    for (const upper_case& c : cases) {
        wstring_t s(c.text);
        s.make_upper();
        EXPECT_EQ(s.view(), c.expected);
        EXPECT_EQ(s.c_str()[s.size()], u'\0');
    }
    wstring_t empty;
    empty.make_upper();
    EXPECT_TRUE(empty.empty());
}

TEST(SharedString, LastCopyReleasedOnAnotherThreadIsFreedOnce) {
    // Under the address sanitizer a double free or a leaked block fails the run.
    constexpr int rounds = 2000;
    // Each text ends up with two owners, one per vector, so the two clears compete for the last
    // release of each block.
    std::vector<wstring_t> mine;
    std::vector<wstring_t> theirs;
    for (int i = 0; i < rounds; ++i) {
        mine.emplace_back(u"a string released by two threads at once");
        theirs.push_back(mine.back());
    }
    std::thread other([&theirs] { theirs.clear(); });
    mine.clear();
    other.join();

    wstring_t last(u"released elsewhere");
    // The handle is moved into the thread, which therefore drops the only reference, on a thread
    // that didn't allocate the block. The lambda is mutable because release changes its captured
    // copy.
    std::thread([s = std::move(last)]() mutable { s.release(); }).join();
    EXPECT_TRUE(last.empty());
}

TEST(SharedString, FailedAllocationKeepsTheTarget) {
    wstring_t target(u"keep");
    wstring_t shared = target;
    {
        // The hook lasts until the closing brace, so the checks after it run with normal
        // allocation.
        failing_allocations failing;
        // The right side is built before the assignment begins, so the exception comes while
        // target still holds its old block.
        EXPECT_THROW(target = wstring_t(u"new text"), std::bad_alloc);
        // Target shares its block, so the change needs a new one first; failing there must leave
        // both text and count alone.
        EXPECT_THROW(target.make_upper(), std::bad_alloc);
        EXPECT_THROW(target.truncate(2), std::bad_alloc);  // shared: needs a copy
        EXPECT_THROW(target = target + u"!", std::bad_alloc);
        EXPECT_THROW(wstring_t::allocate(4), std::bad_alloc);
        // No allocation is needed for these.
        EXPECT_NO_THROW(target = wstring_t(u""));
        // The line above emptied target. Copying a handle only adds a reference, so the old text
        // can be taken back even now.
        target = shared;
    }
    EXPECT_EQ(target, u"keep");
    EXPECT_EQ(target.block(), shared.block());
}

// One unit above the limit throws length_error, which a caller can tell from the bad_alloc of a
// failed allocation.
TEST(SharedString, LengthBeyondTheLimitIsRefused) {
    EXPECT_THROW(wstring_t::allocate(wstring_t::max_size() + 1), std::length_error);
}

TEST(SharedString, ComparesByText) {
    const wstring_t a1(u"alpha");
    const wstring_t a2(u"alpha");
    // Two separate blocks, so the equality below can only come from the text.
    EXPECT_NE(a1.block(), a2.block());
    EXPECT_EQ(a1, a2);
    EXPECT_EQ(a1, u"alpha");
    EXPECT_EQ(u"alpha", a1);
    EXPECT_NE(a1, u"alph");
    // A null pointer counts as empty text in comparisons, just as in the constructors.
    EXPECT_EQ(wstring_t(), static_cast<const char16_t*>(nullptr));
    EXPECT_EQ(wstring_t(), u"");
    EXPECT_EQ(a1, std::u16string(u"alpha"));
    // Embedded NULs take part.
    EXPECT_NE(wstring_t(u"a\0b", 3), u"a");
    EXPECT_NE(wstring_t(u"a\0b", 3), wstring_t(u"a\0c", 3));

    // The empty string sorts first and a prefix comes before the longer text. Beyond that the unit
    // values decide, not a language's alphabet, so U+00E9 comes after z.
    EXPECT_LT(wstring_t(), wstring_t(u"a"));
    EXPECT_LT(wstring_t(u"ab"), wstring_t(u"abc"));
    EXPECT_LT(wstring_t(u"abc"), wstring_t(u"abd"));
    EXPECT_GT(wstring_t(u"\u00e9"), wstring_t(u"z"));
    EXPECT_GT(nstring_t("\xE9"), nstring_t("z"));  // bytes order as unsigned
}

TEST(SharedString, ConcatenationMakesANewText) {
    const wstring_t a(u"foo");
    const wstring_t b(u"bar");
    EXPECT_EQ(a + b, u"foobar");
    EXPECT_EQ(a + u"!", u"foo!");
    EXPECT_EQ(u"<" + a, u"<foo");
    // The view brings its own length, so the NUL is joined in and the result has 5 units.
    EXPECT_EQ(a + std::u16string_view(u"\0x", 2), std::u16string_view(u"foo\0x", 5));
    // Adding nothing returns the same block: no allocation, only one more reference.
    EXPECT_EQ((a + wstring_t()).block(), a.block());
    EXPECT_TRUE((wstring_t() + u"").empty());
    EXPECT_EQ(nstring_t("x") + "y", "xy");
    EXPECT_EQ(u8string_t(u8"x") + u8"y", u8"xy");
}

}  // namespace

/*
 * Builds condition entries from the game tables and stores them in buckets whose layout decides
 * the iteration order. make_condition_entry fixes an entry's key; insert grows the table if needed
 * and then places the entry by that key. Iterators are plain bucket and index positions, so after
 * an insert, erase or clear a held iterator may name another entry or none.
 */
#include "gamedata/condition_table.h"

namespace tavrin::data {
namespace {

// The passive row's kind (byte 12) and word 1 (byte 4).
constexpr std::size_t passive_kind_offset = 12;
constexpr std::size_t passive_word1_offset = 4;

}  // namespace

std::uint32_t fnv1a_32(std::uint32_t key) {
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < 4; ++i) {
        h ^= (key >> (8 * i)) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}

condition_entry_t make_condition_entry(std::int32_t id, std::int32_t variant, double value) {
    condition_entry_t entry;
    entry.id = id;
    entry.variant = variant;
    entry.value = value;
    for (const info::passiveinf_t& row : info::equal_range_passiveinf(id)) {
        if (row.i32_at(passive_word1_offset) == variant) {
            entry.passive = &row;
            break;
        }
    }
    entry.condition = info::find_conditioninf(id);
    // The key comes from the row found above, so this follows the loop. It must not change once
    // the entry is inserted, since lookups search just the bucket the key hashes to.
    entry.key = entry.passive != nullptr ? entry.passive->i32_at(passive_kind_offset) : 0;
    return entry;
}

std::size_t condition_table_t::place(const condition_entry_t& entry) {
    bucket_t& bucket = buckets_[bucket_of(entry.key)];
    std::size_t at = bucket.size();
    for (std::size_t i = bucket.size(); i-- > 0;) {
        if (bucket[i].key == entry.key) {
            at = i + 1;
            break;
        }
    }
    // With keys 5, 5, 9 in the bucket, a new 5 goes to index 2 and a new 7 to index 3.
    bucket.insert(bucket.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return at;
}

condition_table_t::iterator condition_table_t::insert(const condition_entry_t& entry) {
    if (size_ + 1 > buckets_.size()) {
        // Both factors keep the size a power of two, as the mask in bucket_of needs. The ninth
        // entry takes 8 buckets to 64, the 65th to 512 and the 513th to 1024.
        const std::size_t grown = buckets_.size() < 512 ? buckets_.size() * 8 : buckets_.size() * 2;
        std::vector<bucket_t> old(grown);
        old.swap(buckets_);
        for (const bucket_t& bucket : old) {
            for (const condition_entry_t& moved : bucket) {
                place(moved);
            }
        }
    }
    const std::size_t bucket = bucket_of(entry.key);
    const std::size_t index = place(entry);
    ++size_;
    return {this, bucket, index};
}

condition_table_t::iterator condition_table_t::erase(const_iterator it) {
    bucket_t& bucket = buckets_[it.bucket_];
    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(it.index_));
    --size_;
    iterator next{this, it.bucket_, it.index_};
    next.settle();
    return next;
}

void condition_table_t::clear() {
    // The bucket count goes back to 8 as well, because it affects the order of entries inserted
    // later.
    buckets_.assign(min_buckets, bucket_t{});
    size_ = 0;
}

std::pair<condition_table_t::iterator, condition_table_t::iterator> condition_table_t::equal_range(
    std::int32_t key) {
    const std::size_t b = bucket_of(key);
    const bucket_t& bucket = buckets_[b];
    std::size_t first = 0;
    while (first < bucket.size() && bucket[first].key != key) {
        ++first;
    }
    if (first == bucket.size()) {
        return {end(), end()};
    }
    std::size_t last = first;
    while (last < bucket.size() && bucket[last].key == key) {
        ++last;
    }
    iterator stop{this, b, last};
    // Settling makes the end of the range the position that ++ reaches from its last entry;
    // otherwise a loop over a range that ends its bucket would run past it.
    stop.settle();
    return {iterator{this, b, first}, stop};
}

std::pair<condition_table_t::const_iterator, condition_table_t::const_iterator>
condition_table_t::equal_range(std::int32_t key) const {
    auto [first, last] = const_cast<condition_table_t*>(this)->equal_range(key);
    return {first, last};
}

std::size_t condition_table_t::count(std::int32_t key) const {
    std::size_t n = 0;
    for (const condition_entry_t& entry : buckets_[bucket_of(key)]) {
        n += entry.key == key ? 1 : 0;
    }
    return n;
}

}  // namespace tavrin::data

#pragma once

// The condition table of a unit: a hash multimap of condition entries keyed
// by the kind of each entry's passive row (0 without a row), hashed with
// 32-bit FNV-1a over the key's four bytes, lowest first.
//
// Its iteration order reaches saved data, so it is this container's own and
// deterministic: the buckets in ascending order, and inside a bucket the
// entries in insertion order, except that an entry whose key is already in
// the bucket goes right after the last entry of that key (the entries of one
// key stay together). The table keeps a maximum load factor of 1 and grows as
// the standard unordered containers do: from 8 buckets, eight times as many
// while below 512, else twice as many; growing re-inserts every entry in the
// old iteration order.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "gamedata/tables.h"

namespace tavrin::data {

struct condition_entry_t {
    std::int32_t id = 0;
    std::int32_t variant = 0;
    // The passive row of `id` whose word 1 equals `variant`, or null.
    const info::passiveinf_t* passive = nullptr;
    // The condition's record, or null.
    const info::conditioninf_t* condition = nullptr;
    // The remaining duration in turns.
    double value = 0.0;
    // The passive row's kind, or 0 without a row.
    std::int32_t key = 0;
};

// An entry for a condition, its rows looked up in the passive and condition
// tables (which load on first use).
condition_entry_t make_condition_entry(std::int32_t id, std::int32_t variant, double value);

// 32-bit FNV-1a over the four bytes of `key`, lowest first.
std::uint32_t fnv1a_32(std::uint32_t key);

class condition_table_t {
    using bucket_t = std::vector<condition_entry_t>;

    template <class Table, class Entry>
    class iterator_base {
    public:
        iterator_base() = default;
        Entry& operator*() const { return table_->buckets_[bucket_][index_]; }
        Entry* operator->() const { return &**this; }
        iterator_base& operator++() {
            ++index_;
            settle();
            return *this;
        }
        friend bool operator==(const iterator_base& a, const iterator_base& b) {
            return a.bucket_ == b.bucket_ && a.index_ == b.index_;
        }
        // A mutable iterator converts to a constant one.
        operator iterator_base<const condition_table_t, const condition_entry_t>() const {
            return {table_, bucket_, index_};
        }

    private:
        friend class condition_table_t;
        template <class, class>
        friend class iterator_base;
        iterator_base(Table* table, std::size_t bucket, std::size_t index)
            : table_(table), bucket_(bucket), index_(index) {}
        // Moves past the ends of buckets to the next entry or to end().
        void settle() {
            while (bucket_ < table_->buckets_.size() &&
                   index_ >= table_->buckets_[bucket_].size()) {
                ++bucket_;
                index_ = 0;
            }
        }

        Table* table_ = nullptr;
        std::size_t bucket_ = 0;
        std::size_t index_ = 0;
    };

public:
    using value_type = condition_entry_t;
    using iterator = iterator_base<condition_table_t, condition_entry_t>;
    using const_iterator = iterator_base<const condition_table_t, const condition_entry_t>;

    condition_table_t() : buckets_(min_buckets) {}

    iterator begin() { return first_from(0); }
    iterator end() { return {this, buckets_.size(), 0}; }
    const_iterator begin() const { return const_cast<condition_table_t*>(this)->begin(); }
    const_iterator end() const { return const_cast<condition_table_t*>(this)->end(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t bucket_count() const { return buckets_.size(); }

    // Inserts the entry under entry.key; returns its position.
    iterator insert(const condition_entry_t& entry);
    // Erases the entry at `it`; returns the position of the next entry.
    iterator erase(const_iterator it);
    void clear();

    // The entries of `key`: a range of consecutive positions.
    std::pair<iterator, iterator> equal_range(std::int32_t key);
    std::pair<const_iterator, const_iterator> equal_range(std::int32_t key) const;
    std::size_t count(std::int32_t key) const;

private:
    static constexpr std::size_t min_buckets = 8;

    std::size_t bucket_of(std::int32_t key) const {
        return fnv1a_32(static_cast<std::uint32_t>(key)) & (buckets_.size() - 1);
    }
    iterator first_from(std::size_t bucket) {
        iterator it{this, bucket, 0};
        it.settle();
        return it;
    }
    // Places the entry into its bucket without growing; returns its index.
    std::size_t place(const condition_entry_t& entry);

    std::vector<bucket_t> buckets_;
    std::size_t size_ = 0;
};

}  // namespace tavrin::data

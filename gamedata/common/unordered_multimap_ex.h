#pragma once

// The deterministic hash multimap of the game data: elements hashed by the
// 32-bit FNV-1a of their key's four bytes, lowest first.
//
// Its iteration order reaches saved data, so it is this container's own
// (never a standard unordered container): the buckets in ascending order, and
// inside a bucket the elements in insertion order, except that an element
// whose key is already in the bucket goes right after the last element of
// that key (the elements of one key stay together). The container keeps a
// maximum load factor of 1 and grows as the standard unordered containers
// do: from 8 buckets, eight times as many while below 512, else twice as
// many; growing re-inserts every element in the old iteration order. One
// insert sequence thus always gives one iteration order.
//
// `hash_multimap_t<Element, KeyOf>` stores whole elements whose key KeyOf
// reads (the condition table keeps the key inside its entries);
// `unordered_multimap_ex<Key, T>` stores pairs {key, value}.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavrin::data {

// 32-bit FNV-1a over the four bytes of `key`, lowest first.
std::uint32_t fnv1a_32(std::uint32_t key);

template <class Element, class KeyOf>
class hash_multimap_t {
    using bucket_t = std::vector<Element>;

    template <class Table, class Entry>
    class iterator_base {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<Entry>;
        using difference_type = std::ptrdiff_t;
        using pointer = Entry*;
        using reference = Entry&;

        iterator_base() = default;
        Entry& operator*() const { return table_->buckets_[bucket_][index_]; }
        Entry* operator->() const { return &**this; }
        iterator_base& operator++() {
            ++index_;
            settle();
            return *this;
        }
        iterator_base operator++(int) {
            iterator_base before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const iterator_base& a, const iterator_base& b) {
            return a.bucket_ == b.bucket_ && a.index_ == b.index_;
        }
        // A mutable iterator converts to a constant one.
        operator iterator_base<const hash_multimap_t, const Element>() const {
            return {table_, bucket_, index_};
        }

    private:
        friend class hash_multimap_t;
        template <class, class>
        friend class iterator_base;
        iterator_base(Table* table, std::size_t bucket, std::size_t index)
            : table_(table), bucket_(bucket), index_(index) {}
        // Moves past the ends of buckets to the next element or to end().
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
    using value_type = Element;
    using key_type = std::remove_cvref_t<decltype(KeyOf{}(std::declval<const Element&>()))>;
    using iterator = iterator_base<hash_multimap_t, Element>;
    using const_iterator = iterator_base<const hash_multimap_t, const Element>;

    hash_multimap_t() : buckets_(min_buckets) {}

    iterator begin() { return first_from(0); }
    iterator end() { return {this, buckets_.size(), 0}; }
    const_iterator begin() const { return const_cast<hash_multimap_t*>(this)->begin(); }
    const_iterator end() const { return const_cast<hash_multimap_t*>(this)->end(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t bucket_count() const { return buckets_.size(); }

    // Inserts the element under its key; returns its position. Taken by
    // value, so an element of this container may be inserted again.
    iterator insert(Element element) {
        if (size_ + 1 > buckets_.size()) {
            const std::size_t grown =
                buckets_.size() < 512 ? buckets_.size() * 8 : buckets_.size() * 2;
            std::vector<bucket_t> old(grown);
            old.swap(buckets_);
            for (bucket_t& bucket : old) {
                for (Element& moved : bucket) {
                    place(std::move(moved));
                }
            }
        }
        const std::size_t bucket = bucket_of(KeyOf{}(element));
        const std::size_t index = place(std::move(element));
        ++size_;
        return {this, bucket, index};
    }
    // Erases the element at `it`; returns the position of the next element.
    iterator erase(const_iterator it) {
        bucket_t& bucket = buckets_[it.bucket_];
        bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(it.index_));
        --size_;
        iterator next{this, it.bucket_, it.index_};
        next.settle();
        return next;
    }
    void clear() {
        buckets_.assign(min_buckets, bucket_t{});
        size_ = 0;
    }

    // The elements of `key`: a range of consecutive positions.
    std::pair<iterator, iterator> equal_range(const key_type& key) {
        const std::size_t b = bucket_of(key);
        const bucket_t& bucket = buckets_[b];
        std::size_t first = 0;
        while (first < bucket.size() && !(KeyOf{}(bucket[first]) == key)) {
            ++first;
        }
        if (first == bucket.size()) {
            return {end(), end()};
        }
        std::size_t last = first;
        while (last < bucket.size() && KeyOf{}(bucket[last]) == key) {
            ++last;
        }
        iterator stop{this, b, last};
        stop.settle();
        return {iterator{this, b, first}, stop};
    }
    std::pair<const_iterator, const_iterator> equal_range(const key_type& key) const {
        auto [first, last] = const_cast<hash_multimap_t*>(this)->equal_range(key);
        return {first, last};
    }
    std::size_t count(const key_type& key) const {
        std::size_t n = 0;
        for (const Element& element : buckets_[bucket_of(key)]) {
            n += KeyOf{}(element) == key ? 1 : 0;
        }
        return n;
    }
    bool contains(const key_type& key) const {
        for (const Element& element : buckets_[bucket_of(key)]) {
            if (KeyOf{}(element) == key) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr std::size_t min_buckets = 8;

    std::size_t bucket_of(const key_type& key) const {
        return fnv1a_32(static_cast<std::uint32_t>(key)) & (buckets_.size() - 1);
    }
    iterator first_from(std::size_t bucket) {
        iterator it{this, bucket, 0};
        it.settle();
        return it;
    }
    // Places the element into its bucket without growing; returns its index.
    template <class E>
    std::size_t place(E&& element) {
        bucket_t& bucket = buckets_[bucket_of(KeyOf{}(element))];
        std::size_t at = bucket.size();
        for (std::size_t i = bucket.size(); i-- > 0;) {
            if (KeyOf{}(bucket[i]) == KeyOf{}(element)) {
                at = i + 1;
                break;
            }
        }
        bucket.insert(bucket.begin() + static_cast<std::ptrdiff_t>(at), std::forward<E>(element));
        return at;
    }

    std::vector<bucket_t> buckets_;
    std::size_t size_ = 0;
};

// The key of a pair element.
struct pair_key_t {
    template <class Pair>
    const typename Pair::first_type& operator()(const Pair& element) const {
        return element.first;
    }
};

// A hash multimap from Key (an integer or a 32-bit enumeration) to T.
template <class Key, class T>
using unordered_multimap_ex = hash_multimap_t<std::pair<Key, T>, pair_key_t>;

}  // namespace tavrin::data

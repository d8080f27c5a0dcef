#pragma once

// tavrin::fld_t: a typed game-data table over one table file (tlib/fld_file.h).
//
// A table loads its file on first use, runs its post-load hook over the
// records in file order, stable-sorts them by its ordering, and keeps the
// file image, handing out pointers to records inside it. It drops the image
// when the game data is reset (invalidate) and loads again on the next use.
//
//   Record  a record type of tlib/fld_record.h; its size is the table's
//           record size.
//   Less    a strict ordering of records (bool operator()(const Record&,
//           const Record&) const), usually Record::fld_less;
//           fld_detail::no_operate keeps file order.
//   Hook    the post-load step (void operator()(Record* first, Record* last)
//           const), run before the sort; fld_detail::no_operate for none.
//           A hook that also takes the table's name (a third argument,
//           const char16_t*) is given it, for its log lines.
//
// Every table derives from the abstract fld_t<void>. Tables are process-wide
// objects, dirty and empty when made (the constructor is constexpr, so a
// table can be constant-initialised).
//
// Threads: loading and unloading run under the table's mutex. A loaded table
// is read without locking: ensure_loaded (which every range accessor runs)
// returns only once the records are in place, and the records stay until the
// next invalidate, which the game calls only while nothing reads the tables.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
#include <type_traits>

#include "platform/local_buffer.h"

namespace tavrin {

namespace fld_detail {

// No ordering (the table keeps file order) or no post-load hook.
struct no_operate {};

// Stable-sorts the records [first, last) by `less`: records with equal keys
// keep their order. A range already in order costs one pass and moves no
// record.
template <class Record, class Less>
void stable_sort_records(Record* first, Record* last, const Less& less) {
    if (std::is_sorted(first, last, less)) {
        return;
    }
    std::stable_sort(first, last, less);
}

}  // namespace fld_detail

template <class Record, class Less = fld_detail::no_operate, class Hook = fld_detail::no_operate>
class fld_t;

// The abstract table: its name, lock, flags, file image and record range.
template <>
class fld_t<void, fld_detail::no_operate, fld_detail::no_operate> {
public:
    // `name`: the table file's name without folder and extension ("btUnit"),
    // a constant that outlives the table. `has_header` false would take the
    // whole file as records; every table of the game has a header.
    constexpr explicit fld_t(const char16_t* name, bool has_header = true) noexcept
        : name_(name), has_header_(has_header) {}
    virtual ~fld_t() = default;
    fld_t(const fld_t&) = delete;
    fld_t& operator=(const fld_t&) = delete;

    // Loads the table when it is dirty. Cannot fail: a missing or rejected
    // file leaves the table empty, and it is not read again until the next
    // invalidate. Every user calls it before reading the records.
    void ensure_loaded();

    // Marks the table dirty and drops its records (pointers into them are
    // invalid from then on); the next ensure_loaded loads the file again.
    void invalidate();

    const char16_t* name() const noexcept { return name_; }
    bool has_header() const noexcept { return has_header_; }
    bool is_dirty() const noexcept { return dirty_.load(std::memory_order_acquire); }
    // Whether records are held now, without loading (a dirty or empty table
    // holds none).
    bool holds_records() const noexcept { return begin_ != nullptr; }

protected:
    // Called under the mutex: load reads the file and sets the records;
    // unload drops them.
    virtual void load() = 0;
    virtual void unload() = 0;

    // Load for records of `record_size` bytes, with `prepare` run over the
    // records [first, last) before they are kept (the hook and the sort).
    template <class Prepare>
    void load_records(std::size_t record_size, const Prepare& prepare);
    void release_records() noexcept;

    std::byte* begin_bytes() const noexcept { return begin_; }
    std::byte* end_bytes() const noexcept { return end_; }

private:
    // Keeps `buffer` with the records [begin, end) in it, freeing the image
    // held before.
    void keep(platform::local_buffer&& buffer, std::byte* begin, std::byte* end) noexcept;
    // The table file's image and record range, or nulls (tlib/fld_file.h).
    void read_file(std::size_t record_size, platform::local_buffer& buffer, std::byte*& begin,
                   std::byte*& end) const;

    const char16_t* name_;
    std::mutex mutex_;
    bool has_header_;
    std::atomic<bool> dirty_{true};
    platform::local_buffer buffer_;
    std::byte* begin_ = nullptr;
    std::byte* end_ = nullptr;
};

template <class Prepare>
void fld_t<void, fld_detail::no_operate, fld_detail::no_operate>::load_records(
    std::size_t record_size, const Prepare& prepare) {
    platform::local_buffer buffer;
    std::byte* begin = nullptr;
    std::byte* end = nullptr;
    read_file(record_size, buffer, begin, end);
    if (begin == nullptr) {
        // Frees the image of a rejected file together with the old one.
        release_records();
        return;
    }
    prepare(begin, end);
    keep(std::move(buffer), begin, end);
}

// A table of `Record`s.
template <class Record, class Less, class Hook>
class fld_t : public fld_t<void, fld_detail::no_operate, fld_detail::no_operate> {
    using base_t = fld_t<void, fld_detail::no_operate, fld_detail::no_operate>;

public:
    static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1,
                  "table records are byte layouts (tlib/fld_record.h)");
    static constexpr std::size_t record_size = sizeof(Record);

    using base_t::base_t;

    // The records as a half-open range, in the table's order; both null
    // while the table is empty. Each accessor loads the table first
    // (ensure_loaded), so a table is usable without a separate load.
    const Record* begin() {
        ensure_loaded();
        return reinterpret_cast<const Record*>(begin_bytes());
    }
    const Record* end() {
        ensure_loaded();
        return reinterpret_cast<const Record*>(end_bytes());
    }
    std::size_t size() {
        ensure_loaded();
        return static_cast<std::size_t>(end_bytes() - begin_bytes()) / record_size;
    }
    bool empty() { return size() == 0; }

    // The records, writable, for the few rules that change a loaded table in
    // place; a change lasts until the table is next loaded. Loads the table
    // first; empty while the table is empty.
    std::span<Record> mutable_records() {
        ensure_loaded();
        return {reinterpret_cast<Record*>(begin_bytes()),
                static_cast<std::size_t>(end_bytes() - begin_bytes()) / record_size};
    }

protected:
    void load() override {
        load_records(record_size, [&](std::byte* first_byte, std::byte* last_byte) {
            Record* first = reinterpret_cast<Record*>(first_byte);
            Record* last = reinterpret_cast<Record*>(last_byte);
            if constexpr (std::is_invocable_v<const Hook&, Record*, Record*, const char16_t*>) {
                Hook{}(first, last, this->name());
            } else if constexpr (!std::is_same_v<Hook, fld_detail::no_operate>) {
                Hook{}(first, last);
            }
            if constexpr (!std::is_same_v<Less, fld_detail::no_operate>) {
                fld_detail::stable_sort_records(first, last, Less{});
            }
        });
    }
    void unload() override { release_records(); }
};

}  // namespace tavrin

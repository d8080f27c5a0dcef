#include "tlib/fld_table.h"

#include <utility>

#include "tlib/fld_file.h"

namespace tavrin {

using abstract_table_t = fld_t<void, fld_detail::no_operate, fld_detail::no_operate>;

void abstract_table_t::ensure_loaded() {
    if (!dirty_.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dirty_.load(std::memory_order_relaxed)) {
        return;
    }
    load();
    // Cleared only once the records are in place: a reader that sees the
    // table clean without taking the lock must find them. (Cleared before the
    // load, a second thread would use a table still being read.) A load that
    // throws leaves the table dirty, to be tried again.
    dirty_.store(false, std::memory_order_release);
}

void abstract_table_t::invalidate() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (dirty_.load(std::memory_order_relaxed)) {
        return;
    }
    dirty_.store(true, std::memory_order_release);
    unload();
}

void abstract_table_t::release_records() noexcept {
    keep(platform::local_buffer(), nullptr, nullptr);
}

void abstract_table_t::keep(platform::local_buffer&& buffer, std::byte* begin,
                            std::byte* end) noexcept {
    buffer_ = std::move(buffer);
    begin_ = begin;
    end_ = end;
}

void abstract_table_t::read_file(std::size_t record_size, platform::local_buffer& buffer,
                                 std::byte*& begin, std::byte*& end) const {
    fld::loaded_file_t loaded = fld::load_file(name_ ? name_ : u"", has_header_, record_size);
    buffer = std::move(loaded.buffer);
    begin = loaded.begin;
    end = loaded.end;
}

}  // namespace tavrin

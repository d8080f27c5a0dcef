#pragma once

// The base of both menu containers: a double-ended queue of entries with the
// walk machinery that keeps every item visited at most once per walk even
// when the callbacks add, remove or reorder items.

#include <cstddef>
#include <cstdint>
#include <deque>

namespace menu2 {

// The next value of a counter that others compare against: 0 is skipped,
// so it wraps from 4294967295 to 1.
inline std::uint32_t NextSerial(std::uint32_t value) {
    ++value;
    return value == 0 ? 1 : value;
}

// The comparator of a container that is never reordered.
struct no_operate_t {
    template <class T>
    bool operator()(const T&, const T&) const {
        return false;
    }
};

template <class T, class SortFunc>
class CBaseContainer {
public:
    struct Entry {
        T item;
        std::uint32_t passSerial = 0;  // the last walk that visited the entry
    };

    virtual ~CBaseContainer() = default;
    // After an entry was added.
    virtual void OnChanged() {}
    virtual void Refresh() {}
    virtual void OnReordered() {}
    // Brings the order up to date when `dirty` is set.
    virtual void SortIfDirty() { dirty = false; }

    SortFunc comparator;
    std::deque<Entry> entries;
    std::uint32_t walkSerial = 0;
    std::uint32_t changeCounter = 1;
    bool dirty = false;

    void NoteChange() { changeCounter = NextSerial(changeCounter); }

    // Index of `item`, or -1.
    std::ptrdiff_t IndexOf(const T& item) const {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].item == item)
                return static_cast<std::ptrdiff_t>(i);
        }
        return -1;
    }

    // A walk from the front (or from the back) calling `visit(item)` for
    // each entry not yet visited by this walk; `visit` returns true to stop.
    // After each call the order is brought up to date, and when the
    // container changed the walk starts again from its first entry.
    template <class Visit>
    void Walk(bool front_to_back, Visit&& visit) {
        walkSerial = NextSerial(walkSerial);
        const std::uint32_t serial = walkSerial;
        bool again = true;
        while (again) {
            again = false;
            const std::uint32_t start = changeCounter;
            for (std::size_t k = 0; k < entries.size(); ++k) {
                Entry& e = entries[front_to_back ? k : entries.size() - 1 - k];
                if (!e.item || e.passSerial == serial)
                    continue;
                e.passSerial = serial;
                T item = e.item;
                const bool stop = visit(item);
                SortIfDirty();
                if (stop)
                    return;
                if (changeCounter != start) {
                    again = true;
                    break;
                }
            }
        }
    }
};

}  // namespace menu2

#pragma once

// Sinks for the writer conversions of TRANS_CODE: the conversion asks the
// writer for a buffer (Reserve), converts into it, and then either keeps the
// first `count` units (Commit) or drops everything (Fail). A writer lets a
// result land directly in a standard string, a tavrin::basic_string_t or a
// plain array.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace TRANS_CODE {

template <class C>
struct WriterBuffer {
    C* data;
    int capacity;  // units
};

template <class C>
class Writer {
public:
    // A buffer for `n` units; may throw std::bad_alloc (the conversion catches
    // it and calls Fail).
    virtual WriterBuffer<C> Reserve(int n) = 0;
    // The result is the first `count` units of the buffer.
    virtual void Commit(int count) = 0;
    // The conversion failed: the contents are dropped.
    virtual void Fail() = 0;

protected:
    Writer() = default;
    Writer(const Writer&) = default;
    Writer& operator=(const Writer&) = default;
    ~Writer() = default;
};

// Into a standard string: Reserve clears it and resizes it to n zeros, Commit
// cuts it to the count, Fail clears it.
template <class C>
class StringWriter final : public Writer<C> {
public:
    explicit StringWriter(std::basic_string<C>& target) : target_(target) {}

    WriterBuffer<C> Reserve(int n) override {
        target_.clear();
        target_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return {target_.data(), static_cast<int>(target_.size())};
    }
    void Commit(int count) override {
        target_.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    }
    void Fail() override { target_.clear(); }

private:
    std::basic_string<C>& target_;
};

// Lets a converter that writes narrow units fill a writer of UTF-8 units.
class Writer8 final : public Writer<char> {
public:
    explicit Writer8(Writer<char8_t>& inner) : inner_(inner) {}

    WriterBuffer<char> Reserve(int n) override {
        const WriterBuffer<char8_t> b = inner_.Reserve(n);
        return {reinterpret_cast<char*>(b.data), b.capacity};
    }
    void Commit(int count) override { inner_.Commit(count); }
    void Fail() override { inner_.Fail(); }

private:
    Writer<char8_t>& inner_;
};

// Into a caller-owned wide array: Reserve replaces the array by one of n + 1
// characters (the extra one for the terminator), Commit terminates the text,
// Fail frees the array.
class WideArrayWriter final : public Writer<char16_t> {
public:
    explicit WideArrayWriter(std::unique_ptr<char16_t[]>& target) : target_(target) {}

    WriterBuffer<char16_t> Reserve(int n) override {
        const std::size_t units = n > 0 ? static_cast<std::size_t>(n) : 0;
        if (units + 1 > std::numeric_limits<std::size_t>::max() / sizeof(char16_t)) {
            throw std::bad_alloc();
        }
        target_.reset();
        target_.reset(new char16_t[units + 1]);
        target_[0] = u'\0';
        return {target_.get(), static_cast<int>(units)};
    }
    void Commit(int count) override {
        if (target_)
            target_[count > 0 ? count : 0] = u'\0';
    }
    void Fail() override { target_.reset(); }

private:
    std::unique_ptr<char16_t[]>& target_;
};

}  // namespace TRANS_CODE

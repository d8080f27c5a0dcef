#pragma once

// A base for objects that have an identity: neither copied nor moved.

namespace tavrin {

class noncopyable {
protected:
    noncopyable() = default;
    ~noncopyable() = default;

public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

}  // namespace tavrin

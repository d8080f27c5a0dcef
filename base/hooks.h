#pragma once

// The two kinds of hook through which a lower part reaches bodies that
// parts above it bring: a HookList, which several parts may fill (each
// added function runs, in the order added; none replaces another), and a
// HookSlot, whose one answer belongs to one part (a second filler is a
// wiring fault, base/wiring_fault.h). The shell's hooks (app/shell_hooks.h)
// and the battle's (battle/state/data/hooks.h) are made of them. A table of
// slots that names each slot's filling library is checked with the ports
// (base/hook_tables.h).

#include <cstddef>
#include <deque>
#include <functional>
#include <utility>

// Functions run in the order they were added.
template <class... Args>
class HookList {
public:
    using Function = std::function<void(Args...)>;

    // An empty function is not added.
    void Add(Function function) {
        if (function)
            functions_.push_back(std::move(function));
    }
    // Runs every function; one added while they run waits for the next run
    // (a deque keeps the running function in place while another is added).
    void operator()(Args... args) const {
        const std::size_t count = functions_.size();
        for (std::size_t i = 0; i < count && i < functions_.size(); ++i)
            functions_[i](args...);
    }
    bool empty() const { return functions_.empty(); }
    std::size_t size() const { return functions_.size(); }
    void Clear() { functions_.clear(); }

private:
    std::deque<Function> functions_;
};

// Reports a second filler of the slot `name` (base/wiring_fault.h).
void ReportHookReplaced(const char* name);

template <class Signature>
class HookSlot;

// One function that answers; empty until set.
template <class R, class... Args>
class HookSlot<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    // `filler`: the library whose installation file fills the slot (null
    // for a slot whose table is not checked).
    explicit HookSlot(const char* name, const char* filler = nullptr)
        : name_(name), filler_(filler) {}

    // Setting a slot that holds a function already is a wiring fault; Clear
    // first to change it on purpose.
    void Set(Function function) {
        if (function_ && function)
            ReportHookReplaced(name_);
        function_ = std::move(function);
    }
    void Clear() { function_ = nullptr; }
    explicit operator bool() const { return static_cast<bool>(function_); }
    // The name the slot was made with.
    const char* Name() const { return name_; }
    // The library that fills the slot; null when not named.
    const char* Filler() const { return filler_; }
    // Only when set.
    R operator()(Args... args) const { return function_(std::forward<Args>(args)...); }

private:
    const char* name_;
    const char* filler_;
    Function function_;
};

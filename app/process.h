#pragma once

// Game modes as processes on the one process-wide stack. A process puts
// itself on top of the stack when it is constructed and takes itself off when
// it is destroyed, so pushing a mode is creating its process and popping it
// is destroying it. The stack holds no ownership: whoever created a process
// deletes it (the script host for "Script" processes, the mode owners for the
// others).
//
// Names compare byte for byte, case-sensitive; two processes with one name
// are told apart only by their place on the stack.

#include <cstdint>
#include <string>
#include <vector>

class CProcess {
public:
    using Stack = std::vector<CProcess*>;  // bottom first; the top is the last element
    using Position = Stack::iterator;

    // Copies the name; reference count 1, active and visible; then the process
    // becomes the top of the stack.
    explicit CProcess(const char* name);
    // Removes the first occurrence of this process, searched from the bottom;
    // the others keep their order. A process not on the stack is left alone.
    virtual ~CProcess();
    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // One step of the mode. The "SystemMenu" process's result matters: nonzero
    // lets the process below it run in the same frame.
    virtual int Update(double seconds);
    // The result is not read by the frame function.
    virtual int Draw();
    // 1: not consumed; 0 consumes the message.
    virtual int HandleMessage(void* window, std::uint32_t message, std::uintptr_t wparam,
                              std::intptr_t lparam);
    // No mode overrides it.
    virtual void Idle();

    // Searches from the top down for the first process named `name` and
    // returns the position just above it (the found process is the element
    // before it); the begin position when none matches or the stack is empty.
    static Position Find(const char* name);
    // The top process; null for an empty stack.
    static CProcess* Top();
    // Moves `process` to the top, the others keeping their order, and returns
    // it; null when it is null or not on the stack.
    static CProcess* BringToTop(CProcess* process);
    // True when the stack is not empty and the top process is named `name`.
    static bool IsTop(const char* name);

    bool IsName(const char* name) const;
    const std::string& Name() const { return name_; }

    // The process-wide stack, for the frame function and the tests.
    static Stack& GetStack();

    std::int32_t ref_count = 1;  // managed by the owners
    std::uint8_t active = 1;     // 0: the frame function does not update the process
    std::uint8_t visible = 1;    // 0: the frame function does not draw the process

private:
    std::string name_;
};

/*
 * Keeps the process-wide stack of game modes and gives the default behaviour of a mode.
 * Constructing a process pushes it and destroying it removes it from wherever it stands; the
 * static methods search or reorder the same stack without owning its entries.
 */
#include "app/process.h"

#include <algorithm>
#include <cstring>

CProcess::Stack& CProcess::GetStack() {
    static Stack stack;
    return stack;
}

CProcess::CProcess(const char* name) : name_(name ? name : "") {
    GetStack().push_back(this);
}

CProcess::~CProcess() {
    Stack& stack = GetStack();
    const auto it = std::find(stack.begin(), stack.end(), this);
    if (it != stack.end())
        stack.erase(it);
}

int CProcess::Update(double) {
    return 1;
}

int CProcess::Draw() {
    return 1;
}

int CProcess::HandleMessage(void*, std::uint32_t, std::uintptr_t, std::intptr_t) {
    return 1;
}

void CProcess::Idle() {}

CProcess::Position CProcess::Find(const char* name) {
    Stack& stack = GetStack();
    // `it` stays one past the element tested, so a match on the bottom process gives begin() + 1
    // and begin() itself can only mean "not found".
    for (auto it = stack.end(); it != stack.begin(); --it) {
        if ((*(it - 1))->IsName(name))
            return it;
    }
    return stack.begin();
}

CProcess* CProcess::Top() {
    const Stack& stack = GetStack();
    return stack.empty() ? nullptr : stack.back();
}

CProcess* CProcess::BringToTop(CProcess* process) {
    if (!process)
        return nullptr;
    Stack& stack = GetStack();
    const auto found = std::find(stack.rbegin(), stack.rend(), process);
    if (found == stack.rend())
        return nullptr;
    // base() points one past the element found, hence the step back. The rotation then moves only
    // that element: raising A in A B C gives B C A.
    const auto it = std::prev(found.base());
    std::rotate(it, it + 1, stack.end());
    return stack.back();
}

bool CProcess::IsTop(const char* name) {
    const CProcess* top = Top();
    return top && top->IsName(name);
}

bool CProcess::IsName(const char* name) const {
    return name && name_ == name;
}

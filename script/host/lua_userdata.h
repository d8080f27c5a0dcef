#pragma once

// Native objects that Lua holds as full userdata with shared ownership: the
// userdata keeps a shared pointer to the object, so the object lives at least
// until Lua collects the userdata. Objects of one dynamic type share one
// metatable, named after the type, whose "__index" is the metatable itself
// and whose methods the first push of that type fills in.

#include <memory>

#include "base/noncopyable.h"

struct lua_State;

namespace tavrin::lua {

class full_userdata_t : public std::enable_shared_from_this<full_userdata_t>,
                        public tavrin::noncopyable {
public:
    // Fills the method table of this dynamic type, once per state: `index`
    // is the absolute index of the "__index" table, `metatable` that of the
    // metatable, `top` the stack top plus 3.
    virtual void fill_method_table(lua_State* state, int index, int metatable, int top) = 0;
    virtual ~full_userdata_t() = default;

    // Pushes the object as userdata. The object must be owned by a shared
    // pointer (otherwise std::bad_weak_ptr is thrown); nil is pushed when the
    // userdata cannot be made.
    void push(lua_State* state);
};

}  // namespace tavrin::lua

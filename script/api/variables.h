#pragma once

// Script variables, global variables and memory variables as script
// functions: `GetVar` ... `_RedefinitionMemoryVar`. Names are the argument's
// bytes up to the first zero byte (nil is the empty name), compared byte by
// byte. The global-variable table is written only here and emptied only by
// `InitGlobalVar`.

namespace tavrin::api {

class binding_call_t;

void getvar_body(binding_call_t& call);
void getvarf_body(binding_call_t& call);
void getvarb1st_body(binding_call_t& call);
void getvarb2nd_body(binding_call_t& call);
void setvar_body(binding_call_t& call);
void setvarf_body(binding_call_t& call);
void setvarb_body(binding_call_t& call);
void hasvar_body(binding_call_t& call);
void erasevar_body(binding_call_t& call);
void initglobalvar_body(binding_call_t& call);
void getglobalvar_body(binding_call_t& call);
void setglobalvar_body(binding_call_t& call);
void hasglobalvar_body(binding_call_t& call);
void addmemoryvername_body(binding_call_t& call);
void redefinitionmemoryvar_body(binding_call_t& call);

// What `_RedefinitionMemoryVar` hands the stored game data: null (every
// memory variable) for a name beginning with "*", else the name itself.
const char* memory_variable_target(const char* name);

}  // namespace tavrin::api

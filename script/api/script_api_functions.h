#pragma once

// The signature table of the script API: every published function as one row,
// in registration order. A family adds its functions as rows at their places
// in the order; tolua_script_api_open publishes the rows run by run.

#include <span>

#include "script/api/binding_frame.h"

namespace tavrin::api {

std::span<const function_row_t> script_api_functions();

}  // namespace tavrin::api

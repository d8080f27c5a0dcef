#include "effect/runtime/call_record.h"

#include <utility>

namespace tavrin::effect::call_detail {

void append(call_log_t& log, const void* object, std::string_view name,
            std::vector<call_arg_t> args) {
    // A base class's constructor recorded the same object first: the class
    // the case made takes the entry over.
    if (object != nullptr && !log.calls.empty() && log.calls.back().object == object) {
        log.calls.back().name.assign(name);
        log.calls.back().args = std::move(args);
        return;
    }
    log.calls.push_back(call_entry_t{std::string(name), object, std::move(args)});
}

void append_field(call_log_t& log, std::string_view name, std::vector<call_arg_t> args) {
    log.calls.push_back(call_entry_t{std::string(name), nullptr, std::move(args), true});
}

}  // namespace tavrin::effect::call_detail

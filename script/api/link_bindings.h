#pragma once

// Links: the bodies of `_haslink`, `_clearlink`, `_setlink` and `_startlink`
// over the scenario's links (script/scenario_links.h). A nil text is the
// empty text; the five state texts of `_setlink` are sprite animation names
// taken as the bytes they are.

namespace tavrin::api {

class binding_call_t;

void haslink_body(binding_call_t& call);
void clearlink_body(binding_call_t& call);
void setlink_body(binding_call_t& call);
void startlink_body(binding_call_t& call);

}  // namespace tavrin::api

#pragma once

// The scenario's choice menu as script functions: `_newmenu`, `_clearmenu`,
// `_param`, `_select`, `_branch`, the look of the choice menus made later
// (`_SetMenuPos`, `_SetMenuColor`, `_SetMenuDefaultFrame`) and the cancel
// label of the top scenario process (`_SetCancelLabel`, `_GetCancelLabel`,
// `_IsCancelInput`).

namespace tavrin::api {

class binding_call_t;

void newmenu_body(binding_call_t& call);
void clearmenu_body(binding_call_t& call);
void select_body(binding_call_t& call);
void param_body(binding_call_t& call);
void branch_body(binding_call_t& call);
void set_menu_pos_body(binding_call_t& call);
void set_menu_color_body(binding_call_t& call);
void set_menu_default_frame_body(binding_call_t& call);
void set_cancel_label_body(binding_call_t& call);
void get_cancel_label_body(binding_call_t& call);
void is_cancel_input_body(binding_call_t& call);

}  // namespace tavrin::api

#pragma once

// The user icon sheet as script functions: the image whose grid of equal
// cells the text renderer draws as inline icons ("{05}"), loaded, released
// and described. The sheet is the font layer's default one
// (device/text/d3d_font.h), kept under the font lock; at start and after a
// release it has no texture and the grid 16, 16, 16.

namespace tavrin::api {

class binding_call_t;

// _LoadUserIcon(path, div_x, div_y, size): nil or "" releases the sheet and
// answers false; a relative path names a picture of kind 17 ("bmp\" with
// ".png", then ".jpg"), an absolute one is used as it is. The loaded texture
// (none when the load failed) and the grid, kept as given, replace the
// sheet. The answer, whether the texture loaded, is a new "BOOL" object
// that Lua owns.
void load_user_icon_body(binding_call_t& call);
void release_user_icon_body(binding_call_t& call);
// The sheet texture's path in UTF-8; "" without a sheet or a path, nil when
// the path does not convert.
void get_user_icon_path_body(binding_call_t& call);
// A new USERICONINF {div_x, div_y, size} that Lua owns.
void get_user_icon_info_body(binding_call_t& call);

}  // namespace tavrin::api

#pragma once

// System flags and scenario control as script functions: `_ResetSystemFlag`,
// `_SetSystemFlag`, `_GetSystemFlag`, `_InitVar`, `_QuitGame`,
// `_FromStartScript`, `_curtain` and the movie commands, which play nothing.

namespace tavrin::api {

class binding_call_t;

void resetsystemflag_body(binding_call_t& call);
void setsystemflag_body(binding_call_t& call);
void getsystemflag_body(binding_call_t& call);
void initvar_body(binding_call_t& call);
void quitgame_body(binding_call_t& call);
void fromstartscript_body(binding_call_t& call);
void curtain_body(binding_call_t& call);
void playmovie_body(binding_call_t& call);
void waitmovie_body(binding_call_t& call);
void stopmovie_body(binding_call_t& call);

// The curtain's duration for the seconds a script passes: negative or NaN
// seconds give 0.5.
double curtain_seconds(double seconds);

}  // namespace tavrin::api

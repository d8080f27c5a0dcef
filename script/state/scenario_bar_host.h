#pragma once

// The scenario's side of the window bar: the bar's questions answered from
// the scenario state, the frame's input, the button sprites and the
// scenario's neighbours.

class WindowBarHost;

// The one host of the scenario's window bar.
WindowBarHost& ScenarioBarHost();

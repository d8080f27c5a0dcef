#pragma once

// The frame overlay: frame rate, screen mode, formats and pointer, in the
// top-left corner of the game's content, while the overlay flag is set.

#include <string>

// The overlay's four lines for the current state.
std::u16string FrameOverlayText();
// The overlay font's height for a screen `width` pixels wide: the whole part
// of 13 x max(1, sqrt(width / 1280)).
int FrameOverlayFontHeight(int width);
// Draws the overlay (only while Shell.OverlayFlag is set).
void DrawFrameOverlay();
// Releases the overlay's font (shut-down).
void ReleaseFrameOverlay();

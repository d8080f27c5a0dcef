#pragma once

// What the window frame asks of the button bar when it builds the frame.

#include <cstdint>
#include <string>

class ISprite;
struct ButtonBar;

// The back buffer's width (the screen width before the device exists).
std::int32_t BackBufferWidth();

// Forgets the cached button rectangles, their union and the bar's side.
void ResetButtonBarCaches(ButtonBar& bar);

// Makes the eight button sprites again from the frame's sprite file `name`,
// scaled and filtered like `frame`, with the pictures of their states; then
// measures the bar and places it.
void CreateWindowButtons(const std::u16string& name, const ISprite& frame);

#pragma once

// The click-wait icon: the "dibo" sprite that waits at the end of a complete
// page, with its mode animations (STANDARD, AUTO and SKIP with their begin
// and end sequences). Without the sprite file the language's icon glyph is
// drawn with the message font instead, bobbing.

// Makes the icon from "dibo" at the current slot's click-wait position; the
// flag word becomes 3. False only when the sprite could not be made.
bool CreateClickWaitIcon();
// Places (and without the sprite, draws) the icon; a disabled or suppressed
// icon is released.
void DrawClickWaitIcon();
// Sets or clears bit 1 of the flag word and the sprite's shown bit.
void SetClickWaitShown(bool shown);
// Gives the icon bit 0 of its sprite flags and bit 1 of its flag word
// (`shown`), or clears both.
void SetClickWaitReady(bool ready);
// The icon follows the auto and skip modes.
void SyncModeIndicator();
// Starts the icon's animation for the current mode: the AUTO or SKIP
// sequence when auto mode or skip is on, else STANDARD.
void StartModeAnimation();
void ReleaseClickWaitIcon();

// Forgets whether "dibo" exists (it is looked up once per run). For tests.
void ResetClickWaitIconForTesting();

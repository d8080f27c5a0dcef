#pragma once

// Screenshots of the game's screen.

#include <cstdint>
#include <ctime>
#include <string>

// Saves the back buffer as it was last presented to `path` (native) as a
// PNG, creating the folder. False, with a log line, when there is no device
// or the picture cannot be read or written.
bool SaveBackBufferPng(const std::string& path);

// The file format and extension of a "CaptureFormat" value: 0 ".bmp", 1
// ".jpg", 3 ".png", 4 ".dds", 6 ".dib"; any other value is saved as PNG
// (".png"), the value itself is kept.
struct ScreenshotFormat {
    std::int32_t format = 3;
    const char16_t* extension = u".png";
};
ScreenshotFormat ScreenshotFormatFor(std::int32_t capture_format);

// The name of a screenshot taken at `local` below `folder`: "\YYMMDD_hhmmss"
// and the extension, with "(n)" before the extension for n >= 1.
std::u16string ScreenshotName(const std::u16string& folder, const std::tm& local,
                              const char16_t* extension, std::int32_t n);

// Saves the content rectangle of the back buffer in the "CaptureFormat"
// format. With a non-empty `*path`, to that path plus the extension;
// otherwise to the folder "ss" of the user's game folder under the local
// date and time (`local`, null: now), with "(1)", "(2)", ... when the name is
// taken; the folder is created. An empty `*path` receives the saved file's
// path. False, with a log line, when the picture cannot be read or written.
bool SaveScreenshot(std::u16string* path, const std::tm* local = nullptr);

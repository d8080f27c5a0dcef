#pragma once

#include <string>

// Saves the back buffer as it was last presented to `path` (native) as a
// PNG, creating the folder. False, with a log line, when there is no device
// or the picture cannot be read or written.
bool SaveBackBufferPng(const std::string& path);

#pragma once

// The environment file of a 3D field: a flat sequence of items in any order
// ("@camera 0 0 0 30 40 120", "@fog 100 900 64 64 80", "@light ...") that
// CFieldExtend reads over an SFieldEnvironment (core/field_port.h), item by
// item. Angles are written in degrees and stored in radians.
//
// Errors are logged as "CFieldExtend: error: file(NAME): line(N): MESSAGE"
// with the line of the offending token; the parse stops at the first one
// and what was stored before it stays.

#include "core/field_port.h"
#include "field/map/field_text_loader.h"

class CFieldExtend : public tavrin::field::CFieldTextLoader {
public:
    // A loader that fills `record`; a "@perspective" without its own aspect
    // takes `screen_aspect` (the game screen's width / height).
    CFieldExtend(SFieldEnvironment& record, float screen_aspect);
    ~CFieldExtend() override;

    // The parse hook: every item from the first token on (null for an empty
    // text). True when the whole file was read.
    bool Parse(char* first);
    bool ParseTokens(char* first) override { return Parse(first); }

    // Reads `path` (language folders and archives included) and parses it.
    // False when the file cannot be read; an empty file is an environment
    // with no items and parses successfully.
    bool Load(const char16_t* path) override;

private:
    bool ParseItem(const char* token);
    bool ParseTitle();
    bool ParseBackground(const char* keyword);
    bool ParseCamera(const char* keyword);
    bool ParsePerspective();
    bool ParseLight(const char* keyword);
    bool ParseFog();
    bool ParseShadow(const char* keyword);
    bool ParseGlare();
    // Three integers r, g, b read as the colour 0xFF000000 + (r & 255) *
    // 65536 + (g & 255) * 256 + (b & 255).
    bool RequireColor(std::uint32_t& color, const char16_t* message);
    // Three integers read as a light colour (r / 255, g / 255, b / 255),
    // unclamped; the fourth component is left as it is.
    bool RequireLightColor(D3DCOLORVALUE& color, const char16_t* message);
    // Two reals, azimuth and elevation in degrees, as light 0's direction.
    bool RequireLightDirection(const char16_t* message);
    // A real in degrees, stored in radians.
    bool RequireAngle(float& radians, const char16_t* message);

    SFieldEnvironment& record_;
    float screen_aspect_;
};

#pragma once

// The 53-bit floating-point precision that every frame and every call into
// scripts runs under. On x86-64 all double arithmetic is SSE2 with 53-bit
// mantissas already, so the scope only marks the places.
class FpuPrecisionScope {
public:
    FpuPrecisionScope() {}
    ~FpuPrecisionScope() {}
    FpuPrecisionScope(const FpuPrecisionScope&) = delete;
    FpuPrecisionScope& operator=(const FpuPrecisionScope&) = delete;
};

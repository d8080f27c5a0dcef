#pragma once

// The x87 precision control. Script calls and frames run with the floating-
// point unit at 53-bit (double) precision and put back the caller's setting
// afterwards, so that scripts compute the same numbers whatever the caller
// left behind. Where the processor has no such control (SSE arithmetic alone,
// other architectures) nothing is switched and `switched` answers false.

namespace platform {

class fpu_precision_53 {
public:
    fpu_precision_53();
    ~fpu_precision_53();
    fpu_precision_53(const fpu_precision_53&) = delete;
    fpu_precision_53& operator=(const fpu_precision_53&) = delete;

    // True when the precision was switched and will be restored.
    bool switched() const { return switched_; }

private:
    unsigned short previous_ = 0;
    bool switched_ = false;
};

}  // namespace platform

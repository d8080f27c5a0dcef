/*
 * Construction saves the x87 control word and switches to 53-bit precision; destruction restores
 * the saved word, and elsewhere both do nothing.
 */
#include "platform/fpu_precision.h"

#if defined(__i386__) || defined(__x86_64__)
#include <fpu_control.h>
#endif

namespace platform {

#if defined(__i386__) || defined(__x86_64__)

fpu_precision_53::fpu_precision_53() {
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    previous_ = static_cast<unsigned short>(word);
    // _FPU_EXTENDED has both precision bits set, so it doubles as the mask that clears the field.
    const fpu_control_t wanted = (word & ~static_cast<fpu_control_t>(_FPU_EXTENDED)) | _FPU_DOUBLE;
    _FPU_SETCW(wanted);
    switched_ = true;
}

fpu_precision_53::~fpu_precision_53() {
    if (switched_) {
        fpu_control_t word = previous_;
        _FPU_SETCW(word);
    }
}

#else

fpu_precision_53::fpu_precision_53() = default;
fpu_precision_53::~fpu_precision_53() = default;

#endif

}  // namespace platform

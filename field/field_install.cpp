// The one file of the field library that reads the process-wide state.

#include "field/field_install.h"

#include "app/shell_state.h"
#include "field/field_owner.h"

namespace tavrin::field {

owner_t& program_field() {
    static owner_t& owner =
        *new owner_t(Shell.ScreenHeight > 0 ? static_cast<float>(Shell.ScreenWidth) /
                                                  static_cast<float>(Shell.ScreenHeight)
                                            : 1280.0f / 720.0f);
    return owner;
}

void install_field() {
    program_field();
}

}  // namespace tavrin::field

// Password provider on Linux: the screen locker that runs the saver owns the
// password, so there is no change-password dialog to show.
#pragma once

#include "platform/PasswordProvider.h"

namespace nimbolo {

class LinuxPasswordProvider final : public PasswordProvider {
public:
    // Raises error 453: the system has no such function.
    void ChangePassword(std::int32_t owner) override;
};

} // namespace nimbolo

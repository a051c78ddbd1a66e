// The screen-saver password provider of the system. Linux leaves locking the
// screen to the screen locker that runs the saver, so its provider has no
// change-password dialog.
#pragma once

#include <cstdint>

namespace nimbolo {

class PasswordProvider {
public:
    virtual ~PasswordProvider() = default;

    // Shows the provider's change-password dialog for the screen saver, owned
    // by `owner`, and returns when the user closes it. Raises error 453 where
    // the system has no such dialog.
    virtual void ChangePassword(std::int32_t owner) = 0;
};

} // namespace nimbolo

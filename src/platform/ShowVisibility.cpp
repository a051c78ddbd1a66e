// The rule that decides whether a show's frame can be seen.
#include "platform/ShowVisibility.h"

namespace nimbolo {

bool ShowVisibility::CanBeSeen() const {
    return viewable_ && !fullyObscured_ && power_ == DisplayPower::On;
}

} // namespace nimbolo

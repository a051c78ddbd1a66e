// The rule that decides whether a show's frame can be seen.
#include "platform/ShowVisibility.h"

#include <limits>

namespace nimbolo {

bool ShowVisibility::CanBeSeen() const {
    return viewable_ && !fullyObscured_ && power_ == DisplayPower::On;
}

namespace {

class SeenWatch final : public VisibilityWatch {
public:
    bool CanBeSeen(double) override { return true; }
    double NextCheck() const override { return std::numeric_limits<double>::infinity(); }
};

} // namespace

VisibilityWatch& AlwaysSeen() {
    // Stateless, so one is shared by every show.
    static SeenWatch watch;
    return watch;
}

} // namespace nimbolo

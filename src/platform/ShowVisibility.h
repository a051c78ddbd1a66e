// Whether anybody can see a show's window: a show draws only then and
// otherwise waits, using no CPU. No Qt, no X11: the X11 side feeds the
// state, the show loop asks the seam.
#pragma once

namespace nimbolo {

// The display's power state (DPMS). A display without power management is On.
enum class DisplayPower { On, Standby, Suspend, Off };

// The facts that decide whether a frame can be seen. A new state can be seen:
// the window is taken as mapped and not covered until told otherwise.
class ShowVisibility {
public:
    // Mapped and viewable (every ancestor mapped too).
    void SetViewable(bool viewable) { viewable_ = viewable; }
    // Every pixel of the window covered by other windows.
    void SetFullyObscured(bool obscured) { fullyObscured_ = obscured; }
    void SetDisplayPower(DisplayPower power) { power_ = power; }

    bool CanBeSeen() const;

private:
    bool viewable_ = true;
    bool fullyObscured_ = false;
    DisplayPower power_ = DisplayPower::On;
};

// What the show loop asks before each frame.
class VisibilityWatch {
public:
    virtual ~VisibilityWatch() = default;
    // Whether a frame drawn now can be seen. `now` is on the clock of
    // SystemServices::MonotonicSeconds; facts the server does not announce
    // (the display's power) are asked again when due.
    virtual bool CanBeSeen(double now) = 0;
    // While nothing can be seen, the loop waits for events until this time
    // at the latest, then asks again.
    virtual double NextCheck() const = 0;
};

// The watch of a show that is always seen (a dialog's panel, the tests).
VisibilityWatch& AlwaysSeen();

} // namespace nimbolo

// Xlib's key, button and motion events translated for the form.
#include "windows/X11ShowInput.h"

#include "windows/ShowForm.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace nimbolo {
namespace {

// Xlib's event names clash with the form's handlers of the same names.
constexpr int XKeyPressEvent = KeyPress;
#undef KeyPress

// X numbers the middle button 2 and the right 3, while the form wants 4 and 2. Wheel turns arrive
// as buttons 4 and 5 and map to 0.
int FormButton(unsigned xButton) {
    switch (xButton) {
    case Button1:
        return 1;
    case Button2:
        return 4;
    case Button3:
        return 2;
    default:
        return 0;
    }
}

// The buttons held during a move, added up: left and middle held give 1 | 4 = 5.
int FormButtons(unsigned state) {
    return ((state & Button1Mask) != 0 ? 1 : 0) | ((state & Button3Mask) != 0 ? 2 : 0) |
           ((state & Button2Mask) != 0 ? 4 : 0);
}

// Mod1 is taken as alt, and control with shift gives 2 | 1 = 3.
int FormShift(unsigned state) {
    return ((state & ShiftMask) != 0 ? 1 : 0) | ((state & ControlMask) != 0 ? 2 : 0) |
           ((state & Mod1Mask) != 0 ? 4 : 0);
}

} // namespace

void DeliverShowInput(const XEvent& event, ShowForm& form) {
    if (event.type == XKeyPressEvent) {
        // A copy, since XLookupString takes a non-const event.
        XKeyEvent key = event.xkey;
        form.KeyDown(static_cast<int>(key.keycode), FormShift(key.state));
        char text[8];
        KeySym symbol = 0;
        // Keys such as arrows or shift alone yield no bytes and so no KeyPress. Of a longer
        // result, only the first byte goes to the form.
        if (XLookupString(&key, text, sizeof text, &symbol, nullptr) > 0) {
            form.KeyPress(static_cast<unsigned char>(text[0]));
        }
    } else if (event.type == ButtonPress) {
        // Wheel turns are not clicks.
        const int button = FormButton(event.xbutton.button);
        if (button != 0) {
            form.MouseDown(button, FormShift(event.xbutton.state), static_cast<float>(event.xbutton.x),
                           static_cast<float>(event.xbutton.y));
        }
    } else if (event.type == MotionNotify) {
        form.MouseMove(FormButtons(event.xmotion.state), FormShift(event.xmotion.state),
                       static_cast<float>(event.xmotion.x), static_cast<float>(event.xmotion.y));
    }
}

} // namespace nimbolo

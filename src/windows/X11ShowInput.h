// The full-screen show window's input as frmShow's events: a key press gives
// KeyDown (its key code and shift state) and, when it types a character,
// KeyPress; a click gives MouseDown, a move MouseMove, with the form's
// numbers for buttons (1 left, 2 right, 4 middle) and shift keys (1 shift,
// 2 control, 4 alt) and positions in the window's pixels.
#pragma once

union _XEvent;

namespace nimbolo {

class ShowForm;

// Hands `event` to `form` when it is input; other events are left alone.
void DeliverShowInput(const _XEvent& event, ShowForm& form);

} // namespace nimbolo

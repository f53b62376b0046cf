#pragma once
// Showing a window that the client brings up by itself (the alarm video
// pop-up, the e-map on an alarm, a tip): it never takes the keyboard from a
// window the operator is working in.
// - While the operator answers an application-modal dialog, the new window
//   must never cover that dialog, or the client looks frozen (every other
//   window ignores input until the dialog is answered, and the dialog can no
//   longer be seen).
// - While another window of the client is the active one (the operator may
//   be typing in it), the new window comes up above it without taking the
//   focus. Once it is up, the operator reaches it as any other window: the
//   window system's activation (Alt+Tab, a click) gives it the keyboard.
//
// GUI thread only; no locks.

class QWidget;

namespace modalstacking {

// Shows `window` and raises it.
// - While a modal dialog is open (one that is not `window` nor inside it),
//   `window` is shown without taking the focus, and every shown modal window
//   is raised above it again, the active one last, which keeps the input
//   focus.
// - Otherwise, while another window of the client is active, `window` is
//   shown (or, shown already, raised) without taking the focus: while it
//   comes up, until the window system has put it on the screen, it does not
//   accept the focus, and an activation then (the platform's doing on
//   showing it) goes back to the window that had the focus. Once up, an
//   activation by the window system gives it the focus, and so does a mouse
//   button pressed in it.
// - Otherwise (the client has no active window, or `window` is the active
//   one) it is shown and activated.
// From the first call on, `window` hands the focus back to the modal dialog
// whenever it becomes active while one waits.
void ShowBelowModalDialogs(QWidget *window);

// Shows, raises and activates `window`, which the operator asked for. A
// modal dialog that waits keeps its place: then the window comes up as
// ShowBelowModalDialogs brings it.
void ShowAskedFor(QWidget *window);

} // namespace modalstacking

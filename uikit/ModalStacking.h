#pragma once
// Showing a window that the client brings up by itself (the alarm video
// pop-up, the e-map on an alarm, a tip) while the operator may be answering
// an application-modal dialog: the new window must never cover that dialog,
// or the client looks frozen (every other window ignores input until the
// dialog is answered, and the dialog can no longer be seen).
//
// GUI thread only; no locks.

class QWidget;

namespace modalstacking {

// Shows `window` and raises it. While a modal dialog is open (one that is
// not `window` nor inside it), `window` is shown without taking the focus,
// and every shown modal window is raised above it again, the active one
// last, which keeps the input focus. From the first call on, `window`
// hands the focus back to the modal dialog whenever it becomes active
// while one waits (the platform's doing or a click on it).
void ShowBelowModalDialogs(QWidget *window);

} // namespace modalstacking

#pragma once
// Keeps the place the client gives a window it shows.
//
// Under a window manager that takes each window into a frame of its own, Qt
// can hold a wrong position for a window whose native window existed before
// the show and was placed then: the window system's note of that placing
// reaches Qt only after the manager has taken the window into its frame, and
// Qt then reads the position of a frame the manager has not yet put in its
// place (the screen's top-left corner, as a rule). The window stands where
// it was asked to, but Qt maps its points to the screen from the wrong
// position: its drop-down lists and menus, and windows placed over it, open
// at the screen's top-left.
//
// Watched here: every frameless top-level window the application shows in
// its normal state at a place the client gives it (drop-down lists, menus and
// tool tips are placed by Qt, and a window never placed by the window
// manager: both are left alone). From the show until the window system has
// put the window on the screen (its first exposure), the place the client
// gives it is noted; if Qt then holds another position for it, the place is
// asked for again, and Qt's position follows the window manager's answer.
//
// GUI thread only; no locks.

namespace windowplace {

// Starts the watch for the application (an event filter of its own, made
// once; later calls do nothing). Call after the application object exists.
void KeepPlacesOfShownWindows();

} // namespace windowplace

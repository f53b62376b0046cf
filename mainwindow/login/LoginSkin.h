#pragma once
// Faces of the command buttons of the log-in, password and lock dialogs,
// taken from the skin's buttons folder so they do not depend on the working
// directory. GUI thread.

#include <QString>

// The borderless picture style: sys_bdbtn_normal.png, sys_bdbtn_hover.png on
// hover and keyboard focus, sys_bdbtn_press.png while pressed.
QString DialogButtonStyle();

// The skin's buttons folder (without a trailing "/"); "../Resources/buttons"
// beside the application directory when the skin has none.
QString SkinButtonsFolder();
// The skin's resources folder, likewise.
QString SkinResourcesFolder();

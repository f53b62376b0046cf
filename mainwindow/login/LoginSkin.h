#pragma once
// Faces of the command buttons of the log-in, password and lock dialogs,
// taken from the skin's buttons folder so they do not depend on the working
// directory. GUI thread.

#include <QString>

class CPictureButton;
class QRect;
class QWidget;

// The borderless picture style: sys_bdbtn_normal.png, sys_bdbtn_hover.png on
// hover and keyboard focus, sys_bdbtn_press.png while pressed.
QString DialogButtonStyle();

// The right-aligned OK and Cancel row of the password and lock dialogs: a
// child "layoutWidget_2" of `parent` at `geometry` holding the buttons
// "m_OKBtn" and "m_CancelBtn" in that style, returned in `ok` and `cancel`.
void AddOkCancelRow(QWidget *parent, const QRect &geometry, CPictureButton **ok, CPictureButton **cancel);

// The skin's buttons folder (without a trailing "/"); "../Resources/buttons"
// beside the application directory when the skin has none.
QString SkinButtonsFolder();
// The skin's resources folder, likewise.
QString SkinResourcesFolder();

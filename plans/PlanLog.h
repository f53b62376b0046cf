#pragma once
// What the plan pages share: catalogue texts, the operation-log entry they
// post, and the prompt box they refuse or report with.
//
// GUI thread only.

#include "core/language/InitLanguage.h"

#include <QString>

#include <initializer_list>

class CPictureButton;
class QWidget;

namespace planpages {

// Posts an operation-log entry: the text (UTF-8, cut on a character
// boundary to the record's field) with the current time.
void PostOperationLog(const QString &text);
// The common prompt box with the catalogue text of `key` under the title
// of `titleKey`, Cancel hidden.
void Tell(const char *key, const char *titleKey = "System.Prompt");
// The same as a question with Cancel: 1 for OK, 0 otherwise.
int Ask(const char *key, const char *titleKey);
// The value of an OEMStyle.conf key (a style-sheet fragment).
QString OemValue(const char *key);
// A page region: a widget with that object name that paints its style
// sheet's background.
QWidget *Region(QWidget *parent, const char *objectName);
// The operation buttons' look: the picture group "MainWig_Operate_Btn" of
// PicSetting.Conf, with the group's size when it gives one.
void StyleOperateButtons(std::initializer_list<CPictureButton *> buttons);
// True for a task name of 1 to 63 bytes of UTF-8.
bool IsValidTaskName(const QString &name);

} // namespace planpages

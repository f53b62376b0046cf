#pragma once
// What the playback window's two search panels share: the day, start and end
// time, recordings-or-pictures and record-type controls with their two
// buttons, the prompt box, and the catalogue look-up.
//
// GUI thread only.

#include "core/language/InitLanguage.h"
#include "uikit/TipsDlg.h"

#include <QDateTime>
#include <QString>

class CAppContext;
class CPictureButton;
class QButtonGroup;
class QCalendarWidget;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTimeEdit;
class QVBoxLayout;
class QWidget;

struct SEARCH_PANEL_PARTS {
    QGroupBox *param = nullptr;          // day and times, at most 220 high
    QCalendarWidget *calendar = nullptr;
    QLabel *lbStartTime = nullptr;
    QTimeEdit *timeBeg = nullptr;        // 00:00:00
    QLabel *lbEndTime = nullptr;
    QTimeEdit *timeEnd = nullptr;        // 23:59:59
    QGroupBox *typeBox = nullptr;
    QRadioButton *radioRecord = nullptr; // id 0, checked
    QRadioButton *radioPicture = nullptr;// id 1
    QButtonGroup *radios = nullptr;
    QLabel *lbType = nullptr;
    QComboBox *types = nullptr;
    CPictureButton *search = nullptr;
    CPictureButton *result = nullptr;
};

// Makes the parts on `parent` and adds them to `layout` below what it holds.
void BuildSearchPanelParts(QWidget *parent, QVBoxLayout *layout, CAppContext *context, SEARCH_PANEL_PARTS *parts);
// Sets the parts' texts from the catalogue.
void RetranslateSearchPanelParts(const SEARCH_PANEL_PARTS &parts);
// The chosen day at the time of `edit`.
QDateTime SearchPanelTime(const SEARCH_PANEL_PARTS &parts, const QTimeEdit *edit);
// "yyyy.MM.dd hh:mm:ss-yyyy.MM.dd hh:mm:ss".
QString SearchSpanText(const QDateTime &begin, const QDateTime &end);
// The prompt box's picture: the warning sign, or the information sign for a
// note that reports a success.
enum PROMPT_PICTURE : int {
    PROMPT_WARNING = 0,
    PROMPT_INFORMATION = TipsDlg::kInformationIcon,
};
// The common prompt box, OK only, with catalogue texts.
void ShowPrompt(const char *titleKey, const char *key, PROMPT_PICTURE picture = PROMPT_WARNING);
// The panel width from the skin's playback side width and content margins.
void FitSearchPanelWidth(QWidget *panel, CAppContext *context);

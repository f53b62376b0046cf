/*
 * Builds and labels the controls both playback search panels share, and offers helpers that read
 * their day and times and show prompts. BuildSearchPanelParts fills a SEARCH_PANEL_PARTS with
 * widgets parented to the panel and lays them out as a day-and-time box, a type box and a button
 * row. It sets no texts, so RetranslateSearchPanelParts must follow. SearchPanelTime and
 * SearchSpanText turn the chosen day and times into the values and text a search reports.
 */
#include "playback/SearchPanelParts.h"

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

void ShowPrompt(const char *titleKey, const char *key, PROMPT_PICTURE picture)
{
    TipsDlg box;
    // Both the title and the message are catalogue keys, looked up when the box is shown.
    box.ShowMessage(CatalogueText(key), CatalogueText(titleKey), true, picture);
}

namespace {

// The calendar's type size against the panel's, and the room between the
// panel's parts.
constexpr qreal kCalendarScale = 0.65;
constexpr int kPartSpacing = 2;

} // namespace

void BuildSearchPanelParts(QWidget *parent, QVBoxLayout *layout, CAppContext *context, SEARCH_PANEL_PARTS *p)
{
    layout->setSpacing(kPartSpacing);
    p->param = new QGroupBox(parent);
    p->param->setObjectName(QStringLiteral("m_group2"));
    auto *param = new QGridLayout(p->param);
    param->setContentsMargins(2, 2, 2, 2);
    param->setVerticalSpacing(kPartSpacing);
    p->calendar = new QCalendarWidget(p->param);
    p->calendar->setObjectName(QStringLiteral("m_calendar"));
    p->calendar->setGridVisible(true);
    p->calendar->setSelectionMode(QCalendarWidget::SingleSelection);
    p->calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    p->calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    p->calendar->setNavigationBarVisible(true);
    p->calendar->setDateEditEnabled(true);
    // The calendar takes the catalogue's locale, so month and day names match the interface
    // language.
    p->calendar->setLocale(CInitLanguage::Instance()->GetLocale());
    p->calendar->setSelectedDate(QDate::currentDate());
    QTextCharFormat gray;
    gray.setBackground(QColor(200, 200, 200));
    // Today's date and the header row get the same gray background.
    p->calendar->setDateTextFormat(QDate::currentDate(), gray);
    p->calendar->setHeaderTextFormat(gray);
    // The month in a smaller type than the panel's texts: six weeks of day
    // numbers then leave the device tree above its rows at the window's
    // default height. (The calendar takes a style sheet, so the size is a
    // rule of it.)
    const QString dayType = QStringLiteral("font-size:%1pt;").arg(p->calendar->font().pointSizeF() * kCalendarScale, 0, 'f', 1);
    // The skin's background rule comes first and the size rule is appended; with no context only
    // the size rule applies.
    p->calendar->setStyleSheet(
        (context ? context->GetStyleValue(QStringLiteral("/MultiView/CALENDER_BKGround"), QStringLiteral("OEMStyle.conf"))
                 : QString())
        + dayType);
    param->addWidget(p->calendar, 0, 0, 1, 2);
    p->lbStartTime = new QLabel(p->param);
    p->lbStartTime->setObjectName(QStringLiteral("m_lbStartTime"));
    p->timeBeg = new QTimeEdit(QTime(0, 0, 0), p->param);
    p->timeBeg->setObjectName(QStringLiteral("m_timeBeg"));
    p->timeBeg->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    p->lbEndTime = new QLabel(p->param);
    p->lbEndTime->setObjectName(QStringLiteral("m_lbEndTime"));
    p->timeEnd = new QTimeEdit(QTime(23, 59, 59), p->param);
    p->timeEnd->setObjectName(QStringLiteral("m_timeEnd"));
    p->timeEnd->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    param->addWidget(p->lbStartTime, 1, 0);
    param->addWidget(p->timeBeg, 1, 1);
    param->addWidget(p->lbEndTime, 2, 0);
    param->addWidget(p->timeEnd, 2, 1);
    // Kept low so the device tree above gets the height, but never below
    // what the calendar needs to show all six weeks and the two times.
    p->param->setMaximumHeight(std::max(220, p->param->minimumSizeHint().height()));
    layout->addWidget(p->param);

    p->typeBox = new QGroupBox(parent);
    p->typeBox->setObjectName(QStringLiteral("groupBox"));
    auto *type = new QGridLayout(p->typeBox);
    type->setContentsMargins(2, 2, 2, 2);
    type->setVerticalSpacing(kPartSpacing);
    p->radioRecord = new QRadioButton(p->typeBox);
    p->radioRecord->setObjectName(QStringLiteral("m_radioRecord"));
    p->radioPicture = new QRadioButton(p->typeBox);
    p->radioPicture->setObjectName(QStringLiteral("m_radioPicture"));
    // The group is parented to the panel, not the box; ids 0 and 1 are what checkedId() reports
    // for recordings and pictures.
    p->radios = new QButtonGroup(parent);
    p->radios->addButton(p->radioRecord, 0);
    p->radios->addButton(p->radioPicture, 1);
    p->radioRecord->setChecked(true);
    p->lbType = new QLabel(p->typeBox);
    p->lbType->setObjectName(QStringLiteral("m_lbtype"));
    p->lbType->setMaximumWidth(80);
    p->types = new QComboBox(p->typeBox);
    p->types->setObjectName(QStringLiteral("m_cmbsearchtype"));
    p->types->setMinimumWidth(70);
    type->addWidget(p->radioRecord, 0, 0);
    type->addWidget(p->radioPicture, 0, 1);
    type->addWidget(p->lbType, 1, 0);
    type->addWidget(p->types, 1, 1);
    layout->addWidget(p->typeBox);

    auto *buttons = new QHBoxLayout;
    p->result = new CPictureButton(parent);
    p->result->setObjectName(QStringLiteral("m_btnSearchResult"));
    p->search = new CPictureButton(parent);
    p->search->setObjectName(QStringLiteral("m_btnSearch"));
    // Both buttons get the same minimum size and skin, and sit left to right as result, then
    // search.
    for (CPictureButton *b : {p->result, p->search}) {
        b->setMinimumSize(76, 20);
        if (context)
            context->SetPictureButtonStyle(b, QStringLiteral("UIInside_Operate_Chk"), QStringLiteral("PicSetting.Conf"));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
}

// Every part it labels must exist, so this is called only after BuildSearchPanelParts.
void RetranslateSearchPanelParts(const SEARCH_PANEL_PARTS &p)
{
    p.lbStartTime->setText(CatalogueText("Playback.StartTime"));
    p.lbEndTime->setText(CatalogueText("Playback.EndTime"));
    p.typeBox->setTitle(CatalogueText("Playback.Type"));
    p.radioRecord->setText(CatalogueText("Playback.Record"));
    p.radioPicture->setText(CatalogueText("Playback.Picture"));
    p.lbType->setText(CatalogueText("Playback.Search Type"));
    p.search->setText(CatalogueText("Playback.Query"));
    p.result->setText(CatalogueText("Playback.ShowSearchResult"));
}

QDateTime SearchPanelTime(const SEARCH_PANEL_PARTS &parts, const QTimeEdit *edit)
{
    // The calendar's date is combined with the edit's time, so a span read with timeBeg and
    // timeEnd lies within one day.
    return QDateTime(parts.calendar->selectedDate(), edit->time());
}

QString SearchSpanText(const QDateTime &begin, const QDateTime &end)
{
    const QString format = QStringLiteral("yyyy.MM.dd hh:mm:ss");
    // Both ends use the same format and are joined by a dash, with no spaces.
    return QStringLiteral("%1-%2").arg(begin.toString(format), end.toString(format));
}

void FitSearchPanelWidth(QWidget *panel, CAppContext *context)
{
    // No context, or a side width of zero or less, leaves the panel's width unchanged.
    if (!context || context->nPlaybackSideWidth <= 0)
        return;
    const auto &m = context->playbackSideMargins;
    // E.g., a side width of 240 with margins of 6 and 6 fixes the panel at 228; margins that use
    // up the whole width change nothing.
    const int width = context->nPlaybackSideWidth - m.left - m.right;
    if (width > 0)
        panel->setFixedWidth(width);
}

/*
 * Draws the storage plan's week grid and lets the operator edit it one day at a time. The
 * constructor loads the background and bar pictures, makes one button per day wired to that day's
 * slot, and clears the week table. EditDay runs the time-sections dialog on a copy of the whole
 * week. Only when the dialog is confirmed does it copy the week back and call SetPaintRect, which
 * turns each section into a bar rectangle. paintEvent then draws the background, the day names and
 * those rectangles. Bars follow a change made through GetSections only after SetPaintRect runs
 * again.
 */
#include "plans/StorePlanTable.h"

#include "core/appcontext/AppContext.h"
#include "plans/PlanLog.h"
#include "uikit/Buttons.h"

#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>


Q_LOGGING_CATEGORY(lcStorePlan, "ovx.plans.store", QtWarningMsg)


namespace {

// The axis maps 86400 seconds onto 539 pixels starting at x 36, so one pixel is about 160 seconds
// and an hour is about 22 pixels.
constexpr int kAxisX = 36;
constexpr int kAxisWidth = 539;
constexpr int kDaySeconds = 86400;
// The day names' colour: the picture's hour labels', dark enough to read on
// its white rows.
const QColor kDayNameColour(0x4A, 0x55, 0x63);

void CopyWeek(const WEEK_SECTIONS &from, WEEK_SECTIONS &to)
{
    // Copies every section of all seven days; EditDay uses it both to give the dialog a scratch
    // week and to take the confirmed result back.
    for (int d = 0; d < kWeekDays; ++d)
        for (int j = 0; j < kDaySections; ++j)
            to[d][j] = from[d][j];
}

const char *const kDayNames[kWeekDays] = {"Sys.Sun.", "Sys.Mon.", "Sys.Tue.", "Sys.Wed.",
                                          "Sys.Thur.", "Sys.Fri.", "Sys.Sat."};

} // namespace

CStorePlanTable::CStorePlanTable(QWidget *parent) : QWidget(parent)
{
    CAppContext *ctx = CAppContext::Instance();
    m_back.load(ctx->GetIconPath(QStringLiteral("storeplanback"), QStringLiteral("MainWnd")));
    m_bar.load(ctx->GetIconPath(QStringLiteral("color_Line"), QStringLiteral("MainWnd")));
    if (m_back.isNull())
        qCDebug(lcStorePlan) << "back picture error!";
    int w = 0;
    int h = 0;
    const QString style = ctx->GetToolButtonStyle(QStringLiteral("UIInside_Operate_MiniChk"), &w, &h, false, true,
                                                  QStringLiteral("PicSetting.Conf"));
    using Slot = void (CStorePlanTable::*)();
    // Listed Sunday first so that index d is both the day EditDay receives and the grid row the
    // button stands beside.
    const Slot handlers[kWeekDays] = {&CStorePlanTable::slot_OnSunClicked, &CStorePlanTable::slot_OnMonClicked,
                                   &CStorePlanTable::slot_OnTusClicked, &CStorePlanTable::slot_OnWedClicked,
                                   &CStorePlanTable::slot_OnThusClicked, &CStorePlanTable::slot_OnFriClicked,
                                   &CStorePlanTable::slot_OnSatClicked};
    for (int d = 0; d < kWeekDays; ++d) {
        m_buttons[d] = new CPictureButton(this);
        m_buttons[d]->setStyleSheet(style);
        // One button per 30-pixel day row, right of the axis, 8 pixels below the top of that row's
        // bars.
        m_buttons[d]->move(582, 35 + 30 * d);
        m_buttons[d]->setText(CatalogueText("Config.Set"));
        connect(m_buttons[d], &QToolButton::clicked, this, handlers[d]);
    }
    // Starts from an empty week; a section whose start is not before its end draws no bar.
    GetSections(true);
    setFixedSize(650, 265);
}

WEEK_SECTIONS &CStorePlanTable::GetSections(bool clear)
{
    if (clear) {
        for (auto &day : m_week)
            for (TIME_SECTION &section : day)
                section = TIME_SECTION();
    }
    return m_week;
}

void CStorePlanTable::SetPaintRect()
{
    for (int d = 0; d < kWeekDays; ++d) {
        for (int j = 0; j < kDaySections; ++j) {
            // Reset first so a section emptied since the last call leaves no old bar behind.
            m_bars[d][j] = QRect();
            const TIME_SECTION &s = m_week[d][j];
            const qint64 start = s.BeginSeconds();
            const qint64 end = s.EndSeconds();
            if (start >= end)
                continue;
            // Example: 06:00 to 12:00 is 21600 to 43200 seconds, so x = 36 + 21600*539/86400 = 36
            // + 134 = 170 and the width is also 134 pixels.
            const int x = int(kAxisX + start * kAxisWidth / kDaySeconds);
            int w = int((end - start) * kAxisWidth / kDaySeconds);
            // Any span under about 160 seconds gives width 0: 100 seconds is 53900/86400 = 0, so
            // it is widened to one pixel, while 59 seconds or less keeps no bar.
            if (w == 0) {
                // Shorter than a pixel: a bar of one pixel from a minute on,
                // none below; the table keeps the section as it is.
                if (end - start <= 59)
                    continue;
                w = 1;
            }
            m_bars[d][j] = QRect(x, 27 + 30 * d, w, 30);
        }
    }
    update();
}

void CStorePlanTable::EditDay(int day)
{
    if (day < 0 || day >= kWeekDays)
        return;
    CTimeSect dialog(this);
    dialog.SetSections(m_week[day]);
    WEEK_SECTIONS copy;
    CopyWeek(m_week, copy);
    dialog.SetWeek(&copy, day);
    // The dialog writes into the copy, so a cancelled edit leaves the table and its bars
    // untouched.
    const int result = m_runner ? m_runner(dialog) : dialog.exec();
    if (result == 1) {
        CopyWeek(copy, m_week);
        SetPaintRect();
    }
    update();
}

QRect CStorePlanTable::DayNameRect(int day)
{
    return QRect(1, 28 + 30 * day, 35, 30);
}

QFont CStorePlanTable::DayNameFont() const
{
    // The names column is the picture's: a smaller font, not a cut name.
    QFont f = font();
    auto widest = [&f] {
        const QFontMetrics metrics(f);
        int w = 0;
        for (const char *key : kDayNames)
            w = std::max(w, metrics.horizontalAdvance(CatalogueText(key)));
        return w;
    };
    // Two pixels of margin inside the 35-pixel name rectangle.
    const int room = DayNameRect(0).width() - 2;
    // Shrinks in half-point steps until the widest translated day name fits or the size is no
    // longer above 6; from 9 points that is at most six steps.
    while (widest() > room && f.pointSizeF() > 6)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    return f;
}

void CStorePlanTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_back.isNull())
        painter.drawPixmap(0, 0, m_back);
    painter.setPen(kDayNameColour);
    painter.setFont(DayNameFont());
    for (int d = 0; d < kWeekDays; ++d)
        painter.drawText(DayNameRect(d), Qt::AlignCenter, CatalogueText(kDayNames[d]));
    // Without the bar picture only the background and the day names are drawn.
    if (m_bar.isNull())
        return;
    for (const auto &day : m_bars)
        for (const QRect &bar : day)
            if (bar.width() > 0)
                painter.drawPixmap(bar, m_bar);
}

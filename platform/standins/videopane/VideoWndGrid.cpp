/*
 * Builds and runs the video grid: per-pane cells with a title bar, tool buttons, volume slider and
 * a CVideoPane surface, plus, for the playback type, a shared bar that shows the active pane's
 * state. The owner pushes state in through the setters, and the grid keeps it in each Pane record
 * and copies it onto the widgets through ApplyButtons, ApplyMode, ApplyPlaybackBar and
 * PlaceMessage. Mouse input flows the other way: a cell catches its own events and its video
 * surface's, passes them to OnPress, OnMove, OnRelease, OnDoubleClick or OnWheel with global
 * positions, and these turn gestures into the grid's signals. The split lives in m_shown and
 * m_alone, and Relayout turns it into cell geometry whenever it or the size changes.
 */
#include "platform/standins/videopane/VideoWndGrid.h"

#include "platform/standins/common/SimIni.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// A function-local static is built on first use, so it is ready before any grid reads it. Only
// grids built after SetLanguageFile see a new path, because each constructor reads it once.
QString &LanguageFile()
{
    static QString path;
    return path;
}

constexpr int kTitleHeight = 22;
// The tool buttons of a pane's title bar, in bar order.
constexpr Btn_type_EX kToolButtons[] = {BTN_RECORD, BTN_SNAPSHOT, BTN_SOUND, BTN_CLOSE};

// A pane button's style: its pictures from the client's skin
// ("<appDir>/../Resources/buttons/pane_<name>_<state>.png"), the "on" picture
// while a record or sound button is checked.
QString PaneButtonStyle(const QString &name, bool checkable)
{
    // The pictures sit next to the application's folder, for example
    // "<appDir>/../Resources/buttons/pane_record_hover.png", so they are found wherever the
    // program is started from.
    QString base = QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/buttons/pane_") + name;
    // The path goes inside a double-quoted url() in a style sheet, so backslashes and quotes are
    // escaped first. Otherwise a Windows path like C:\x would reach the style parser as an escape
    // sequence.
    base.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    auto url = [&base](const char *state) { return QStringLiteral("url(\"%1_%2.png\")").arg(base, QLatin1String(state)); };
    QString style = QStringLiteral("QToolButton{border:0px;background:transparent;image:%1;}"
                                   "QToolButton:hover{image:%2;}")
                        .arg(url("normal"), url("hover"));
    // Only checkable buttons (record and sound) get a checked picture. The disabled rule comes
    // last, so it wins over hover and checked while the button is off.
    if (checkable)
        style += QStringLiteral("QToolButton:checked{image:%1;}").arg(url("on"));
    return style + QStringLiteral("QToolButton:disabled{image:%1;}").arg(url("disable"));
}

// Maps a pane button to its index in Pane::tools and Pane::states, which follow kToolButtons.
// BTN_RECORD and BTN_STOP_RECORD share slot 0 because one button does both jobs. Playback and
// unknown buttons give -1, which callers treat as "not a pane tool".
int ToolSlot(Btn_type_EX button)
{
    switch (button) {
    case BTN_RECORD:
    case BTN_STOP_RECORD: return 0;
    case BTN_SNAPSHOT: return 1;
    case BTN_SOUND: return 2;
    case BTN_CLOSE: return 3;
    default: return -1;
    }
}

constexpr int kPlayBarHeight = 26;
constexpr int kTimeBarSeconds = 86400;
// The buttons of the playback bar, in bar order.
constexpr Btn_type_EX kPlayButtons[] = {BTN_OPEN_FILE, BTN_PAUSE, BTN_SLOWER, BTN_FASTER, BTN_SHOW_FOUR,
                                        BTN_SHOW_EIGHT};

// Index into m_playButtons and Pane::playStates, in kPlayButtons order. For example, BTN_SHOW_FOUR
// (11) gives 4; anything not listed gives -1.
int PlaySlot(Btn_type_EX button)
{
    for (int i = 0; i < 6; ++i)
        if (kPlayButtons[i] == button)
            return i;
    return -1;
}

// A pane's message: white on a dark box, readable on any picture; the box
// keeps kMessageMargin from the video's edges and kMessagePadX/Y around its
// lines.
constexpr int kMessageMargin = 4;
constexpr int kMessagePadX = 6;
constexpr int kMessagePadY = 3;
const QChar kEllipsis(0x2026);

// `word` within `width`: whole when it fits, else shortened in the middle.
// A path keeps its start and its last part (the folder's or file's own
// name) when that part leaves room for some of the start.
QString FitWord(const QString &word, const QFontMetrics &fm, int width)
{
    // Most words fit, and they come back untouched.
    if (fm.horizontalAdvance(word) <= width)
        return word;
    // Both separators are tried, so Windows and Unix paths alike keep their last part. cut is the
    // position of the separator itself, and tail keeps that separator in front.
    const int cut = qMax(word.lastIndexOf(QLatin1Char('/')), word.lastIndexOf(QLatin1Char('\\')));
    // A separator at position 0 (as in "/name") leaves no start to keep, so such a word is elided
    // in the middle like any other.
    if (cut > 0) {
        const QString tail = word.mid(cut);
        const int room = width - fm.horizontalAdvance(tail);
        // The tail is kept only if at least the first few characters of the start (up to four)
        // plus the ellipsis still fit beside it. Otherwise a long file name would leave nothing
        // recognisable of the path's start.
        if (room >= fm.horizontalAdvance(word.left(qMin(cut, 4)) + kEllipsis)) {
            QString head = word.left(cut);
            // Characters are dropped from the end of the start until start, ellipsis and tail fit.
            // For "C:\videos\archive\clip.mp4" this could give "C:\vid…\clip.mp4".
            while (!head.isEmpty() && fm.horizontalAdvance(head + kEllipsis + tail) > width)
                head.chop(1);
            return head + kEllipsis + tail;
        }
    }
    // Falls back to Qt's middle elision, which always returns text within width (possibly just the
    // ellipsis).
    return fm.elidedText(word, Qt::ElideMiddle, width);
}

// The lines a message shows within `width` and at most `maxLines`: its
// words wrapped at spaces (its own line breaks kept), a word wider than a
// line shortened (FitWord); when more would follow the last line, the last
// line takes what fits of the next one and ends with an ellipsis.
QStringList FitLines(const QString &text, const QFontMetrics &fm, int width, int maxLines)
{
    QStringList lines;
    // Each '\n' starts a new paragraph. An empty paragraph still adds an empty line, so blank
    // lines in a message survive.
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        // Runs of spaces count as one break, so words never start with spaces.
        for (const QString &word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString fitted = FitWord(word, fm, width);
            const QString longer = line.isEmpty() ? fitted : line + QLatin1Char(' ') + fitted;
            // The first word of a line is always taken. FitWord has already made it no wider than
            // a line, so a line never starts empty after a break.
            if (line.isEmpty() || fm.horizontalAdvance(longer) <= width) {
                line = longer;
            } else {
                lines << line;
                line = fitted;
            }
        }
        lines << line;
    }
    // A video too short for a whole line still shows one line, rather than none or a negative
    // count.
    maxLines = qMax(1, maxLines);
    if (lines.size() > maxLines) {
        QString last = fm.elidedText(lines.at(maxLines - 1) + QLatin1Char(' ') + lines.at(maxLines), Qt::ElideRight,
                                     width);
        // When the joined text happens to fit, elidedText adds no ellipsis. The ellipsis is then
        // forced on, after dropping characters until it fits, so the reader always sees that text
        // was cut.
        if (!last.endsWith(kEllipsis)) {
            while (!last.isEmpty() && fm.horizontalAdvance(last + kEllipsis) > width)
                last.chop(1);
            last += kEllipsis;
        }
        lines = lines.mid(0, maxLines);
        lines.last() = last;
    }
    return lines;
}

// A tool tip that shows `text` as it stands, markup-like or not (the
// client's uikit/PlainTexts does the same; a stand-in links no client
// library).
QString PlainToolTip(const QString &text)
{
    // Qt renders a tool tip as rich text when it looks like markup. Such text is escaped and
    // wrapped in a pre-wrap paragraph, so tags appear literally and spaces and line breaks stay as
    // typed.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

} // namespace

// The day bar of the playback grid: its own copy of the colours, a cursor
// (the played time) and a selection (where a click put it).
class CVideoTimeBar : public QWidget
{
public:
    // The parent is the grid at first; BuildPlaybackBar moves the bar into the playback row, while
    // m_grid keeps pointing at the grid for the signals.
    explicit CVideoTimeBar(CVideoWndGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setObjectName(QStringLiteral("timeBar"));
        setMinimumHeight(kPlayBarHeight - 4);
    }
    // A non-null bar must hold kTimeBarSeconds entries; exactly that many are copied. The cached
    // strip is dropped so the next paint rebuilds it from the new colours.
    void SetBar(const unsigned int *bar)
    {
        if (!bar) {
            m_colours.clear();
        } else {
            m_colours.assign(bar, bar + kTimeBarSeconds);
        }
        m_image = QImage();
        update();
    }
    unsigned int Colour(int second) const
    {
        // Seconds outside 0..86399, or any second while no bar is set, read as 0.
        return second >= 0 && second < int(m_colours.size()) ? m_colours[size_t(second)] : 0u;
    }
    int selected = 0;
    int cursor = 0;

protected:
    int SecondAt(int x) const
    {
        // Maps a pixel column to a second of the day. The product is taken in 64 bits and the
        // result clamped, so points left or right of the bar give 0 or 86399. For example, width
        // 864 and x 432 give 43200 (noon).
        return width() > 0 ? qBound(0, int(qint64(x) * kTimeBarSeconds / width()), kTimeBarSeconds - 1) : 0;
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(60, 60, 60));
        if (!m_colours.empty()) {
            // The strip is one pixel high and one column per pixel of width, rebuilt only when the
            // width changes. Painting then stretches it instead of walking 86400 seconds on every
            // update.
            if (m_image.width() != width()) {
                // One column per share of the day: the colour of its first second.
                m_image = QImage(qMax(1, width()), 1, QImage::Format_ARGB32);
                for (int x = 0; x < m_image.width(); ++x)
                    m_image.setPixel(x, 0, m_colours[size_t(SecondAt(x))]);
            }
            // The colours leave 4 pixels above and below, so the tick marks and the dark
            // background stay visible at the edges.
            painter.drawImage(rect().adjusted(0, 4, 0, -4), m_image);
        }
        painter.setPen(QColor(200, 200, 200));
        // One tick every two hours gives 13 ticks for hours 0 through 24, at hour * width / 24.
        for (int hour = 0; hour <= 24; hour += 2) {
            const int x = hour * width() / 24;
            painter.drawLine(x, height() - 4, x, height());
        }
        const int cx = int(qint64(cursor) * width() / kTimeBarSeconds);
        painter.setPen(QPen(QColor(255, 255, 255), 2));
        painter.drawLine(cx, 0, cx, height());
        // The selection is drawn after the cursor, so it stays visible where the two meet.
        const int sx = int(qint64(selected) * width() / kTimeBarSeconds);
        painter.setPen(QPen(QColor(255, 200, 0), 1));
        painter.drawLine(sx, 0, sx, height());
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // A single press only moves the selection and repaints; the owner hears of it on release
        // or double click.
        selected = SecondAt(e->pos().x());
        update();
    }
    // The signal carries the grid's active pane, not anything on the bar. With Qt's event order, a
    // double click also reports a release after each of its two presses.
    void mouseReleaseEvent(QMouseEvent *) override { emit m_grid->sig_TimerSliderReleased(m_grid->ActiveWnd()); }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        selected = SecondAt(e->pos().x());
        emit m_grid->sig_TimerSliderdbClicked(m_grid->ActiveWnd());
    }
    // Dropping the strip here and checking the width in paintEvent both force a rebuild at the new
    // width.
    void resizeEvent(QResizeEvent *) override { m_image = QImage(); }

private:
    CVideoWndGrid *m_grid;
    std::vector<unsigned int> m_colours;
    QImage m_image;
};

// One pane's cell: title bar above the video surface; the mouse gestures of
// the surface reach the grid through it (the surface ignores its events).
class CVideoWndCell : public QWidget
{
public:
    // index is fixed for the cell's life and names its pane in every call to the grid.
    CVideoWndCell(CVideoWndGrid *grid, int index) : QWidget(grid), m_grid(grid), m_index(index) {}
    bool active = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(40, 40, 40));
        // The active pane gets an orange frame 2 pixels wide and the others a grey one; the cell
        // repaints when Activate flips active.
        painter.setPen(QPen(active ? QColor(255, 200, 0) : QColor(90, 90, 90), 2));
        painter.drawRect(rect().adjusted(1, 1, -1, -1));
    }
    // Positions are passed in global coordinates because events arrive from both the cell and its
    // video surface. The grid maps them into the surface with VideoPoint.
    void mousePressEvent(QMouseEvent *e) override { m_grid->OnPress(m_index, e->button(), e->globalPos()); }
    void mouseMoveEvent(QMouseEvent *e) override { m_grid->OnMove(m_index, e->globalPos()); }
    void mouseReleaseEvent(QMouseEvent *e) override { m_grid->OnRelease(m_index, e->button(), e->globalPos()); }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        // Only the left button toggles the pane alone; other double clicks do nothing.
        if (e->button() == Qt::LeftButton)
            m_grid->OnDoubleClick(m_index);
    }
    // Only the vertical wheel counts; OnWheel ignores a zero delta, so a purely horizontal scroll
    // does nothing.
    void wheelEvent(QWheelEvent *e) override { m_grid->OnWheel(m_index, e->angleDelta().y()); }

    // The video surface's mouse events are the cell's: taken here, so that
    // events sent to the surface itself (which Qt does not always pass on to
    // the parent) count as well.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Mouse events of the surface are handled as the cell's and then consumed, so the
        // surface's own handlers never see them.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::Wheel:
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        case QEvent::Resize:
            // The surface's new size changes the room for the message, so the message is fitted
            // again. Returning false lets the surface still handle its resize.
            m_grid->PlaceMessage(m_index);
            return false;
        default:
            return QWidget::eventFilter(watched, event);
        }
    }

private:
    CVideoWndGrid *m_grid;
    int m_index;
};

// The grid's record of one pane, owned by the grid through m_panes. The widgets it points to
// belong to the cell, by Qt parenting.
struct CVideoWndGrid::Pane {
    CVideoWndCell *cell = nullptr;
    CVideoPane *video = nullptr;
    QLabel *title = nullptr;
    QLabel *mode = nullptr;
    QLabel *message = nullptr;
    QString messageText;  // the whole message; the label shows it fitted
    // tools and states are indexed by ToolSlot: record, snapshot, sound, close. A state is -1
    // (unavailable), 0 (off) or 1 (on).
    QToolButton *tools[4] = {};
    QSlider *volume = nullptr;
    int states[4] = {0, 0, 0, 0};
    // The PTZ and zoom gestures in OnPress, OnMove, OnRelease and OnWheel read this.
    int functionMode = VIDEO_FUNCTION_NONE;
    // Playback grid.
    int playStates[6] = {0, 0, 0, 0, 0, 0};
    // 1024 is normal speed, as SpeedText reads it: 2048 is "2X" and 512 is "1/2X".
    int speed = 1024;
    int progress = 0;
};

void CVideoWnd::SetLanguageFile(const QString &path)
{
    LanguageFile() = path;
}

// Callers get the grid through the CVideoWnd interface; every member is implemented by
// CVideoWndGrid.
CVideoWnd *CVideoWnd::Create(QWidget *parent, _WND_TYPE type, int count)
{
    return new CVideoWndGrid(parent, type, count);
}

CVideoWndGrid::CVideoWndGrid(QWidget *parent, _WND_TYPE type, int count)
    : CVideoWnd(parent), m_type(type)
{
    setObjectName(QStringLiteral("CVideoWnd"));
    qRegisterMetaType<Btn_type_EX>("Btn_type_EX");  // for queued connections of the owner
    // For example, a count of 0 gives one pane and 100 gives 64. All indexes below run over this
    // clamped count.
    count = qBound(1, count, kMaxPanes);

    CSimIni language;
    // The file is read once per grid. Without a path, or if loading fails, every text falls back
    // to its key.
    const bool haveLanguage = !LanguageFile().isEmpty() && language.Load(QFile::encodeName(LanguageFile()).toStdString());
    // A key missing from the [String] section is shown as the key itself, for example
    // "VideoWnd.Close".
    auto text = [&](const char *key) {
        return haveLanguage && language.HasKey("String", key) ? QString::fromStdString(language.Value("String", key))
                                                              : QString::fromUtf8(key);
    };
    const QString tips[4] = {text("VideoWnd.Record"), text("VideoWnd.Snapshot"), text("VideoWnd.Sound"),
                             text("VideoWnd.Close")};
    const QString names[4] = {QStringLiteral("btnRecord"), QStringLiteral("btnSnapshot"), QStringLiteral("btnSound"),
                              QStringLiteral("btnClose")};
    const QString pictures[4] = {QStringLiteral("record"), QStringLiteral("snapshot"), QStringLiteral("sound"),
                                 QStringLiteral("close")};
    const QString volumeTip = text("VideoWnd.Volume");
    m_modeTexts[0] = text("VideoWnd.PTZ");
    m_modeTexts[1] = text("VideoWnd.Zoom");

    for (int i = 0; i < count; ++i) {
        auto *pane = new Pane;
        pane->cell = new CVideoWndCell(this, i);
        pane->cell->setObjectName(QStringLiteral("pane%1").arg(i));
        auto *column = new QVBoxLayout(pane->cell);
        column->setContentsMargins(2, 2, 2, 2);
        column->setSpacing(0);
        auto *bar = new QWidget(pane->cell);
        bar->setFixedHeight(kTitleHeight);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(2, 0, 2, 0);
        row->setSpacing(2);
        pane->title = new QLabel(bar);
        pane->title->setObjectName(QStringLiteral("title"));
        // Titles and messages are the caller's texts, shown as they stand.
        pane->title->setTextFormat(Qt::PlainText);
        pane->title->setStyleSheet(QStringLiteral("color: rgb(230, 230, 230);"));
        pane->mode = new QLabel(bar);
        pane->mode->setObjectName(QStringLiteral("mode"));
        pane->mode->setStyleSheet(QStringLiteral("color: rgb(255, 200, 0);"));
        row->addWidget(pane->title, 1);
        row->addWidget(pane->mode);
        for (int t = 0; t < 4; ++t) {
            auto *button = new QToolButton(bar);
            button->setObjectName(names[t]);
            button->setToolTip(tips[t]);
            button->setFocusPolicy(Qt::NoFocus);
            // Only record and sound keep a checked look, matching the "on" pictures
            // PaneButtonStyle adds for them.
            button->setCheckable(kToolButtons[t] == BTN_RECORD || kToolButtons[t] == BTN_SOUND);
            button->setFixedSize(18, 18);
            button->setStyleSheet(PaneButtonStyle(pictures[t], button->isCheckable()));
            // Every tool button starts disabled; ApplyButtons enables the active pane's buttons
            // once SetToolBtnEnable reports video.
            button->setEnabled(false);
            const Btn_type_EX kind = kToolButtons[t];
            // i and t are captured by value, and the pane is looked up at click time from m_panes.
            connect(button, &QToolButton::clicked, this, [this, i, t, kind] {
                Pane *p = m_panes[static_cast<size_t>(i)];
                // What it was before the click decides; the state is the
                // owner's to set.
                {
                    // A click on a checkable button has already toggled it. It is put back to the
                    // stored state, with its signals blocked, so it shows only what the owner
                    // later sets with SetWndBtnState.
                    QSignalBlocker block(p->tools[t]);
                    p->tools[t]->setChecked(p->states[t] == 1);
                }
                // A record button that is on reports BTN_STOP_RECORD instead, so the owner knows
                // which way the user meant it.
                if (kind == BTN_RECORD && p->states[t] == 1)
                    emit sig_OnWndBtnClick(i, BTN_STOP_RECORD);
                else
                    emit sig_OnWndBtnClick(i, kind);
            });
            pane->tools[t] = button;
            row->addWidget(button);
        }
        pane->volume = new QSlider(Qt::Horizontal, bar);
        pane->volume->setObjectName(QStringLiteral("volume"));
        pane->volume->setRange(0, 10);
        pane->volume->setFixedWidth(50);
        pane->volume->setToolTip(volumeTip);
        pane->volume->setFocusPolicy(Qt::NoFocus);
        // SetVoiceValue blocks this slider's signals, so only the user's changes emit
        // sig_VoiceChanged.
        connect(pane->volume, &QSlider::valueChanged, this, [this, i](int value) { emit sig_VoiceChanged(i, value); });
        row->addWidget(pane->volume);
        column->addWidget(bar);

        pane->video = new CVideoPane(pane->cell);
        pane->video->setObjectName(QStringLiteral("video%1").arg(i));
        // Moves without a button reach the filter too; OnMove ignores them while no left press is
        // in progress.
        pane->video->setMouseTracking(true);
        // The cell filters the surface's events: mouse input goes to the grid, and resizes re-fit
        // the message.
        pane->video->installEventFilter(pane->cell);
        column->addWidget(pane->video, 1);
        pane->message = new QLabel(pane->video);
        pane->message->setObjectName(QStringLiteral("message"));
        pane->message->setTextFormat(Qt::PlainText);
        pane->message->setAlignment(Qt::AlignCenter);
        pane->message->setStyleSheet(
            QStringLiteral("QLabel#message{color: rgb(255, 255, 255); background-color: rgba(0, 0, 0, 200);}"));
        pane->message->setContentsMargins(kMessagePadX, kMessagePadY, kMessagePadX, kMessagePadY);
        // The message is a child of the surface. Letting the mouse through keeps presses on the
        // text working as presses on the video, and the surface's tool tip shows the whole text.
        pane->message->setAttribute(Qt::WA_TransparentForMouseEvents);
        pane->message->hide();
        m_panes.push_back(pane);
    }
    // All panes start shown, with pane 0 active; m_active starts at 0 to match the frame set here.
    m_shown = count;
    m_panes[0]->cell->active = true;
    if (m_type == WND_TYPE_PLAYBACK)
        BuildPlaybackBar();
    Relayout();
}

void CVideoWndGrid::BuildPlaybackBar()
{
    CSimIni language;
    // The same lookup as the constructor's, so the bar's tool tips follow the same language file.
    const bool haveLanguage = !LanguageFile().isEmpty() && language.Load(QFile::encodeName(LanguageFile()).toStdString());
    auto text = [&](const char *key) {
        return haveLanguage && language.HasKey("String", key) ? QString::fromStdString(language.Value("String", key))
                                                              : QString::fromUtf8(key);
    };
    static const char *const tips[6] = {"VideoWnd.OpenFile", "VideoWnd.Pause", "VideoWnd.Slower",
                                        "VideoWnd.Faster", "VideoWnd.FourPanes", "VideoWnd.EightPanes"};
    static const char *const labels[6] = {"+", "||", "<<", ">>", "4", "8"};
    static const char *const names[6] = {"btnOpenFile", "btnPause", "btnSlower", "btnFaster", "btnFour", "btnEight"};
    m_playBar = new QWidget(this);
    m_playBar->setObjectName(QStringLiteral("playbackBar"));
    m_playBar->setAutoFillBackground(true);
    m_playBar->setStyleSheet(QStringLiteral("QWidget#playbackBar{background: rgb(30, 30, 30);} QLabel{color: rgb(230, 230, 230);}"));
    auto *row = new QHBoxLayout(m_playBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(3);
    for (int b = 0; b < 6; ++b) {
        auto *button = new QToolButton(m_playBar);
        button->setObjectName(QString::fromLatin1(names[b]));
        button->setText(QString::fromLatin1(labels[b]));
        button->setToolTip(text(tips[b]));
        button->setFocusPolicy(Qt::NoFocus);
        button->setFixedSize(24, 20);
        button->setCheckable(kPlayButtons[b] == BTN_PAUSE);
        const Btn_type_EX kind = kPlayButtons[b];
        // The bar is shared, so a click acts on whichever pane is active at that moment.
        connect(button, &QToolButton::clicked, this, [this, b, kind] {
            if (m_active < 0 || m_active >= Count())
                return;
            Pane *p = m_panes[static_cast<size_t>(m_active)];
            {
                // As with the pane tools, the pause button is put back to the active pane's stored
                // state; only the owner's SetWndBtnState changes it.
                QSignalBlocker block(m_playButtons[b]);
                m_playButtons[b]->setChecked(p->playStates[b] == 1);
            }
            emit sig_OnWndBtnClick(m_active, kind);
        });
        m_playButtons[b] = button;
        if (b == 4)
            row->addStretch(0);
        // The four-pane and eight-pane buttons are held back here and added after the slider and
        // time bar, at the right end of the row.
        if (b < 4)
            row->addWidget(button);
    }
    m_speedLabel = new QLabel(m_playBar);
    m_speedLabel->setObjectName(QStringLiteral("speed"));
    m_speedLabel->setMinimumWidth(40);
    row->addWidget(m_speedLabel);
    m_progress = new QSlider(Qt::Horizontal, m_playBar);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, 1000);
    m_progress->setFocusPolicy(Qt::NoFocus);
    // sliderReleased fires only when the user lets go of a drag, so setValue calls in
    // ApplyPlaybackBar never emit it.
    connect(m_progress, &QSlider::sliderReleased, this, [this] {
        if (m_active >= 0 && m_active < Count())
            emit sig_SliderMoved(m_active, m_progress->value());
    });
    row->addWidget(m_progress, 1);
    m_timeBar = new CVideoTimeBar(this);
    // Reparented into the bar so the row's layout can place it; m_grid still names the grid.
    m_timeBar->setParent(m_playBar);
    row->addWidget(m_timeBar, 1);
    row->addWidget(m_playButtons[4]);
    row->addWidget(m_playButtons[5]);
    ChangePlaybackViewType(PLAYBACK_VIEW_SLIDER);
    // The bar starts as the grid's state has it: nothing plays yet.
    ApplyPlaybackBar();
}

void CVideoWndGrid::ApplyPlaybackBar()
{
    // Does nothing on a live or alarm grid, where m_playBar is null.
    if (!m_playBar || m_active < 0 || m_active >= Count())
        return;
    const Pane *pane = m_panes[static_cast<size_t>(m_active)];
    for (int b = 0; b < 6; ++b) {
        QSignalBlocker block(m_playButtons[b]);
        // Opening a file and the pane counts need no video.
        const bool needsVideo = b >= 1 && b <= 3;
        m_playButtons[b]->setEnabled(pane->playStates[b] >= 0 && (!needsVideo || m_toolsEnabled));
        m_playButtons[b]->setChecked(pane->playStates[b] == 1);
    }
    m_speedLabel->setText(SpeedText(m_active));
    // While the user drags the slider, incoming progress is kept in the pane but not shown, so the
    // handle does not jump under the mouse.
    if (!m_progress->isSliderDown()) {
        QSignalBlocker block(m_progress);
        m_progress->setValue(pane->progress);
    }
    m_progress->setEnabled(m_toolsEnabled);
}

QWidget *CVideoWndGrid::TimeBar() const
{
    return m_timeBar;
}

void CVideoWndGrid::SetSpeedInfo(int index, int speed)
{
    // A speed outside 128..8192 is ignored, not clamped, so the pane keeps its previous speed.
    if (index < 0 || index >= Count() || speed < 128 || speed > 8192)
        return;
    m_panes[static_cast<size_t>(index)]->speed = speed;
    if (index == m_active)
        ApplyPlaybackBar();
}

QString CVideoWndGrid::SpeedText(int index) const
{
    if (index < 0 || index >= Count())
        return QString();
    const int speed = m_panes[static_cast<size_t>(index)]->speed;
    // Integer division: 2048 gives "2X" and 512 gives "1/2X", while 1536 gives "1X" and 384 gives
    // "1/2X".
    if (speed >= 1024)
        return QStringLiteral("%1X").arg(speed / 1024);
    return QStringLiteral("1/%1X").arg(1024 / speed);
}

void CVideoWndGrid::SetProgressValue(int index, int perMille)
{
    if (index < 0 || index >= Count())
        return;
    // Unlike the speed, progress is clamped, so -5 is stored as 0 and 1200 as 1000.
    m_panes[static_cast<size_t>(index)]->progress = qBound(0, perMille, 1000);
    if (index == m_active)
        ApplyPlaybackBar();
}

int CVideoWndGrid::ProgressValue(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->progress : 0;
}

void CVideoWndGrid::SetTimerPeriod(const unsigned int *bar)
{
    if (m_timeBar)
        m_timeBar->SetBar(bar);
}

unsigned int CVideoWndGrid::TimeBarColour(int second) const
{
    return m_timeBar ? m_timeBar->Colour(second) : 0u;
}

void CVideoWndGrid::SetTimerSliderPose(short &hour, short &minute, short &second)
{
    if (!m_timeBar)
        return;
    // The arguments are only read. The total is clamped to the day, so 25:00:00 puts the cursor at
    // 86399, and no signal is emitted.
    m_timeBar->cursor = qBound(0, hour * 3600 + minute * 60 + second, kTimeBarSeconds - 1);
    m_timeBar->update();
}

void CVideoWndGrid::GetSelectedTime(short &hour, short &minute, short &second, short &curHour, short &curMinute,
                                short &curSecond)
{
    const int selected = SelectedSecond();
    const int cursor = CursorSecond();
    // Splits seconds into parts, for example 45296 gives 12, 34 and 56. Without a time bar both
    // times read 00:00:00.
    hour = short(selected / 3600);
    minute = short(selected / 60 % 60);
    second = short(selected % 60);
    curHour = short(cursor / 3600);
    curMinute = short(cursor / 60 % 60);
    curSecond = short(cursor % 60);
}

void CVideoWndGrid::SetSelectedTime(short hour, short minute, short second)
{
    if (!m_timeBar)
        return;
    m_timeBar->selected = qBound(0, hour * 3600 + minute * 60 + second, kTimeBarSeconds - 1);
    m_timeBar->update();
}

int CVideoWndGrid::SelectedSecond() const
{
    return m_timeBar ? m_timeBar->selected : 0;
}

int CVideoWndGrid::CursorSecond() const
{
    return m_timeBar ? m_timeBar->cursor : 0;
}

void CVideoWndGrid::ChangePlaybackViewType(PlaybackViewType type)
{
    if (!m_playBar)
        return;
    // Any value other than PLAYBACK_VIEW_TIMEBAR shows the slider. Exactly one of the two is
    // visible afterwards.
    m_viewType = type == PLAYBACK_VIEW_TIMEBAR ? PLAYBACK_VIEW_TIMEBAR : PLAYBACK_VIEW_SLIDER;
    m_timeBar->setVisible(m_viewType == PLAYBACK_VIEW_TIMEBAR);
    m_progress->setVisible(m_viewType == PLAYBACK_VIEW_SLIDER);
}

CVideoWndGrid::~CVideoWndGrid()
{
    // Only the Pane records are freed here; the widgets they name are children of the grid and go
    // when QWidget destroys its children.
    for (Pane *pane : m_panes)
        delete pane;  // the widgets go with the grid
}

int CVideoWndGrid::ShownCount() const
{
    // While one pane is shown alone the split is kept in m_shown, so a second double click returns
    // to it.
    return m_alone >= 0 ? 1 : m_shown;
}

void CVideoWndGrid::SetShowWndNo(int count)
{
    // For example, 100 on a 9-pane grid shows 9. This leaves any pane shown alone and emits no
    // sig_wndNumberChanged.
    m_shown = qBound(1, count, Count());
    m_alone = -1;
    Relayout();
}

CVideoPane *CVideoWndGrid::GetHWND(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return m_panes[static_cast<size_t>(index)]->video;
}

bool CVideoWndGrid::IsPaneVisible(int index) const
{
    if (index < 0 || index >= Count())
        return false;
    // A pane shown alone hides every other pane; otherwise the first m_shown panes are visible.
    return m_alone >= 0 ? index == m_alone : index < m_shown;
}

void CVideoWndGrid::SetActiveWnd(int index)
{
    if (!IsPaneVisible(index))
        return;
    Activate(index, false);
}

void CVideoWndGrid::Activate(int index, bool byUser)
{
    // Activating the active pane again does nothing, so a press on it emits no sig_activeWnd.
    if (index == m_active)
        return;
    if (m_active >= 0 && m_active < Count()) {
        m_panes[static_cast<size_t>(m_active)]->cell->active = false;
        m_panes[static_cast<size_t>(m_active)]->cell->update();
    }
    m_active = index;
    m_panes[static_cast<size_t>(index)]->cell->active = true;
    m_panes[static_cast<size_t>(index)]->cell->update();
    // Every pane is re-applied because tool buttons are enabled only on the active pane; the old
    // pane's buttons must go off.
    for (int i = 0; i < Count(); ++i)
        ApplyButtons(i);
    ApplyPlaybackBar();
    if (byUser)
        emit sig_activeWnd(index);
}

void CVideoWndGrid::ResetWnd(int index)
{
    if (index < 0 || index >= Count())
        return;
    Pane *pane = m_panes[static_cast<size_t>(index)];
    pane->title->clear();
    pane->messageText.clear();
    pane->video->setToolTip(QString());
    PlaceMessage(index);
    // States go back to 0 (off), not -1, so the buttons become usable again once the pane is
    // active and has video.
    for (int &state : pane->states)
        state = 0;
    pane->functionMode = VIDEO_FUNCTION_NONE;
    for (int &state : pane->playStates)
        state = 0;
    pane->speed = 1024;
    pane->progress = 0;
    // The picture and the announced buffer are cleared directly on the surface. The volume step is
    // kept.
    pane->video->SetFrameImage(QImage());
    pane->video->slot_BufferChange(0, 0, 0);
    ApplyButtons(index);
    ApplyMode(index);
    if (index == m_active)
        ApplyPlaybackBar();
}

void CVideoWndGrid::SetTitle(int index, const QString &text)
{
    // The label is plain text, so markup in a title shows literally.
    if (index >= 0 && index < Count())
        m_panes[static_cast<size_t>(index)]->title->setText(text);
}

void CVideoWndGrid::SetMessage(int index, const QString &text)
{
    if (index < 0 || index >= Count())
        return;
    Pane *pane = m_panes[static_cast<size_t>(index)];
    pane->messageText = text;
    // The whole text where the pointer reaches it: the message itself lets
    // the mouse through to the video.
    pane->video->setToolTip(text.isEmpty() ? QString() : PlainToolTip(text));
    PlaceMessage(index);
}

void CVideoWndGrid::PlaceMessage(int index)
{
    Pane *pane = m_panes[static_cast<size_t>(index)];
    QLabel *label = pane->message;
    if (pane->messageText.isEmpty()) {
        label->clear();
        label->hide();
        return;
    }
    // Polishing first applies the style sheet's font, so the measurements below match what the
    // label will paint.
    label->ensurePolished();
    const QFontMetrics fm = label->fontMetrics();
    const QRect area = pane->video->rect().adjusted(kMessageMargin, kMessageMargin, -kMessageMargin, -kMessageMargin);
    const QMargins pad = label->contentsMargins();
    const int width = qMax(1, area.width() - pad.left() - pad.right());
    // For example, a 320×180 surface gives an area of 312×164 after the margins, and with a
    // 16-pixel line spacing and 6 pixels of padding that leaves room for (164 - 6) / 16 = 9 lines.
    // A very short surface gives 0, which FitLines raises to 1.
    const int maxLines = (area.height() - pad.top() - pad.bottom()) / fm.lineSpacing();
    const QStringList lines = FitLines(pane->messageText, fm, width, maxLines);
    int widest = 0;
    for (const QString &line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    label->setText(lines.join(QLatin1Char('\n')));
    // Two pixels to spare for the text's own rounding; never beyond the
    // area (nothing before the video has a size).
    const QSize box(qBound(0, widest + pad.left() + pad.right() + 2, qMax(0, area.width())),
                    qBound(0, int(lines.size()) * fm.lineSpacing() + pad.top() + pad.bottom(), qMax(0, area.height())));
    QRect geometry(QPoint(0, 0), box);
    // The box is centred on the surface, whatever its size.
    geometry.moveCenter(pane->video->rect().center());
    label->setGeometry(geometry);
    label->show();
}

void CVideoWndGrid::SetToolBtnEnable(bool hasVideo, bool channelFlag)
{
    // One setting for the whole grid; it takes effect only on the active pane through ApplyButtons
    // and on the playback bar.
    m_toolsEnabled = hasVideo;
    m_channelFlag = channelFlag;
    for (int i = 0; i < Count(); ++i)
        ApplyButtons(i);
    ApplyPlaybackBar();
}

void CVideoWndGrid::ApplyButtons(int index)
{
    Pane *pane = m_panes[static_cast<size_t>(index)];
    const bool usable = index == m_active && m_toolsEnabled;
    for (int t = 0; t < 4; ++t) {
        QSignalBlocker block(pane->tools[t]);
        // Enabled only on the active pane while it has video, and never for a button set to -1.
        // Checked only for state 1.
        pane->tools[t]->setEnabled(usable && pane->states[t] >= 0);
        pane->tools[t]->setChecked(pane->states[t] == 1);
    }
}

void CVideoWndGrid::SetWndBtnState(int index, Btn_type_EX button, int state)
{
    // Playback buttons are tried first and stored per pane, though the bar shows them only for the
    // active pane.
    const int play = PlaySlot(button);
    if (play >= 0) {
        if (index < 0 || index >= Count() || state < -1 || state > 1)
            return;
        m_panes[static_cast<size_t>(index)]->playStates[play] = state;
        if (index == m_active)
            ApplyPlaybackBar();
        return;
    }
    // BTN_STOP_RECORD shares slot 0 with BTN_RECORD, so either sets the record button's state. A
    // state outside -1..1 is ignored.
    const int slot = ToolSlot(button);
    if (index < 0 || index >= Count() || slot < 0 || state < -1 || state > 1)
        return;
    m_panes[static_cast<size_t>(index)]->states[slot] = state;
    ApplyButtons(index);
}

void CVideoWndGrid::SetVoiceValue(int index, int value)
{
    // Clamped before the -1 case, so every pane gets the same step, for example 15 becomes 10.
    value = qBound(0, value, 10);
    if (index == -1) {
        for (int i = 0; i < Count(); ++i)
            SetVoiceValue(i, value);
        return;
    }
    if (index < 0 || index >= Count())
        return;
    QSlider *slider = m_panes[static_cast<size_t>(index)]->volume;
    // Blocking keeps a value set by the owner from echoing back as sig_VoiceChanged.
    QSignalBlocker block(slider);
    slider->setValue(value);
}

void CVideoWndGrid::SetFunctionParam(int index, int mode)
{
    // A mode outside -1..2 is ignored and the pane keeps its mode.
    if (index < 0 || index >= Count() || mode < VIDEO_FUNCTION_NONE || mode > VIDEO_FUNCTION_ZOOM)
        return;
    m_panes[static_cast<size_t>(index)]->functionMode = mode;
    ApplyMode(index);
}

void CVideoWndGrid::ApplyMode(int index)
{
    Pane *pane = m_panes[static_cast<size_t>(index)];
    switch (pane->functionMode) {
    case VIDEO_FUNCTION_PTZ:
        pane->mode->setText(m_modeTexts[0]);
        // The cursor is set on the surface only, so the title bar keeps the normal pointer.
        pane->video->setCursor(Qt::PointingHandCursor);
        break;
    case VIDEO_FUNCTION_ZOOM:
        pane->mode->setText(m_modeTexts[1]);
        pane->video->setCursor(Qt::CrossCursor);
        break;
    default:
        // Modes -1 and 0 look the same: no mark and the inherited cursor.
        pane->mode->clear();
        pane->video->unsetCursor();
        break;
    }
}

QString CVideoWndGrid::Title(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->title->text() : QString();
}

QString CVideoWndGrid::Message(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->messageText : QString();
}

int CVideoWndGrid::WndBtnState(int index, Btn_type_EX button) const
{
    const int play = PlaySlot(button);
    if (play >= 0)
        return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->playStates[play] : 0;
    const int slot = ToolSlot(button);
    return index >= 0 && index < Count() && slot >= 0 ? m_panes[static_cast<size_t>(index)]->states[slot] : 0;
}

int CVideoWndGrid::VoiceValue(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->volume->value() : 0;
}

int CVideoWndGrid::FunctionMode(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->functionMode : VIDEO_FUNCTION_NONE;
}

QWidget *CVideoWndGrid::PaneCell(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->cell : nullptr;
}

QToolButton *CVideoWndGrid::PaneButton(int index, Btn_type_EX button) const
{
    const int play = PlaySlot(button);
    // The playback buttons are shared, so every valid index returns the same bar button.
    if (play >= 0)
        return index >= 0 && index < Count() ? m_playButtons[play] : nullptr;
    const int slot = ToolSlot(button);
    return index >= 0 && index < Count() && slot >= 0 ? m_panes[static_cast<size_t>(index)]->tools[slot] : nullptr;
}

QSlider *CVideoWndGrid::PaneVolume(int index) const
{
    return index >= 0 && index < Count() ? m_panes[static_cast<size_t>(index)]->volume : nullptr;
}

void CVideoWndGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Relayout();
}

void CVideoWndGrid::Relayout()
{
    const int w = width();
    int h = height();
    if (m_playBar) {
        // The bar takes the bottom kPlayBarHeight pixels, and the panes share what is left, never
        // a negative height.
        h = qMax(0, h - kPlayBarHeight);
        m_playBar->setGeometry(0, h, w, kPlayBarHeight);
        m_playBar->show();
    }
    auto place = [&](int index, int col, int row, int cols, int rows, int spanCols, int spanRows) {
        // Edges come from integer fractions of the whole size, so neighbouring cells share an edge
        // with no gap. For example, w 1000 and three columns give 0, 333, 666 and 1000.
        const int x0 = w * col / cols;
        const int y0 = h * row / rows;
        const int x1 = w * (col + spanCols) / cols;
        const int y1 = h * (row + spanRows) / rows;
        QWidget *cell = m_panes[static_cast<size_t>(index)]->cell;
        cell->setGeometry(x0, y0, x1 - x0, y1 - y0);
        cell->show();
    };
    // Hidden panes are hidden first; place() shows each visible cell again.
    for (int i = 0; i < Count(); ++i) {
        if (!IsPaneVisible(i))
            m_panes[static_cast<size_t>(i)]->cell->hide();
    }
    if (m_alone >= 0) {
        place(m_alone, 0, 0, 1, 1, 1, 1);
    } else if (m_shown == 6) {
        // On a 3×3 grid pane 0 spans 2×2, panes 1 and 2 fill the right column and panes 3 to 5 the
        // bottom row.
        place(0, 0, 0, 3, 3, 2, 2);
        place(1, 2, 0, 3, 3, 1, 1);
        place(2, 2, 1, 3, 3, 1, 1);
        for (int i = 3; i < 6; ++i)
            place(i, i - 3, 2, 3, 3, 1, 1);
    } else if (m_shown == 8) {
        // On a 4×4 grid pane 0 spans 3×3, panes 1 to 3 fill the right column and panes 4 to 7 the
        // bottom row.
        place(0, 0, 0, 4, 4, 3, 3);
        for (int i = 1; i < 4; ++i)
            place(i, 3, i - 1, 4, 4, 1, 1);
        for (int i = 4; i < 8; ++i)
            place(i, i - 4, 3, 4, 4, 1, 1);
    } else {
        // Near-square grid: for example, 5 panes give 3 columns and 2 rows, 10 give 4 by 3 and 64
        // give 8 by 8. A partly filled last row keeps its cells the same size as the others.
        const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(m_shown))));
        const int rows = (m_shown + cols - 1) / cols;
        for (int i = 0; i < m_shown; ++i)
            place(i, i % cols, i / cols, cols, rows, 1, 1);
    }
}

int CVideoWndGrid::PaneAtGlobal(const QPoint &global) const
{
    for (int i = 0; i < Count(); ++i) {
        if (!IsPaneVisible(i))
            continue;
        const QWidget *cell = m_panes[static_cast<size_t>(i)]->cell;
        // Only visible cells count, so a point over the playback bar or outside the grid gives -1.
        if (cell->rect().contains(cell->mapFromGlobal(global)))
            return i;
    }
    return -1;
}

QPoint CVideoWndGrid::VideoPoint(int index, const QPoint &global) const
{
    return m_panes[static_cast<size_t>(index)]->video->mapFromGlobal(global);
}

void CVideoWndGrid::OnPress(int index, Qt::MouseButton button, const QPoint &global)
{
    // Any button activates the pane before the gesture is read, so a right click also selects it.
    Activate(index, true);
    m_pressPane = index;
    m_pressButton = button;
    m_ptzCommand = 0;
    if (button == Qt::RightButton) {
        // Right and other non-left presses clear m_pressPane, so the following moves and release
        // start no drag or zoom.
        m_pressPane = -1;
        emit sig_OnRightMouseClick(index);
        return;
    }
    if (button != Qt::LeftButton) {
        m_pressPane = -1;
        return;
    }
    const Pane *pane = m_panes[static_cast<size_t>(index)];
    const QPoint point = VideoPoint(index, global);
    // Kept in surface coordinates as the start of a zoom rectangle. A press on the title bar can
    // lie above the surface.
    m_pressPoint = point;
    if (pane->functionMode == VIDEO_FUNCTION_PTZ) {
        const QSize size = pane->video->size();
        // Presses outside the video, such as on the title bar, or on a surface with no size, send
        // no command.
        if (!QRect(QPoint(0, 0), size).contains(point) || size.isEmpty())
            return;
        // The surface is split into thirds each way. For example, 300×150 and a point at (250, 20)
        // give column 2 and row 0, which is 7 (up-right).
        const int col = qBound(0, point.x() * 3 / size.width(), 2);
        const int row = qBound(0, point.y() * 3 / size.height(), 2);
        // Zones by row and column; 0 in the centre.
        static const int zones[3][3] = {{5, 1, 7}, {3, 0, 4}, {6, 2, 8}};
        m_ptzCommand = zones[row][col];
        // The centre zone gives 0, so a press there starts nothing and its release sends nothing.
        if (m_ptzCommand != 0)
            emit sig_SendPtzCommand(index, m_ptzCommand, 0);
    }
}

void CVideoWndGrid::OnMove(int index, const QPoint &global)
{
    Q_UNUSED(index);
    // Only a left press in progress counts, and the pane that was pressed, not the one under the
    // mouse, gets the signal.
    if (m_pressPane < 0 || m_pressButton != Qt::LeftButton)
        return;
    if (m_panes[static_cast<size_t>(m_pressPane)]->functionMode == VIDEO_FUNCTION_ZOOM)
        emit sig_RectanglePoint(m_pressPane, m_pressPoint, VideoPoint(m_pressPane, global));
}

void CVideoWndGrid::OnRelease(int index, Qt::MouseButton button, const QPoint &global)
{
    Q_UNUSED(index);
    const int from = m_pressPane;
    // The gesture is cleared before any check, so each press ends with at most one release action.
    m_pressPane = -1;
    if (from < 0 || button != m_pressButton || button != Qt::LeftButton)
        return;
    const int mode = m_panes[static_cast<size_t>(from)]->functionMode;
    if (mode == VIDEO_FUNCTION_PTZ) {
        // The stop (action 1) goes only to a command that a press started, so starts and stops
        // come in pairs.
        if (m_ptzCommand != 0)
            emit sig_SendPtzCommand(from, m_ptzCommand, 1);
        m_ptzCommand = 0;
        return;
    }
    if (mode == VIDEO_FUNCTION_ZOOM) {
        // The end point is wherever the mouse was released, mapped into the pressed pane's
        // surface, so it can lie outside it.
        emit sig_SelectRegion(from, m_pressPoint, VideoPoint(from, global));
        return;
    }
    // Without a mode, a release over another visible pane reports a move; a release on the same
    // pane or outside every pane reports nothing.
    const int to = PaneAtGlobal(global);
    if (to >= 0 && to != from)
        emit sig_ChangeWnd(from, to);
}

void CVideoWndGrid::OnDoubleClick(int index)
{
    // The double click is reported in every mode, before the split is changed.
    emit sig_DbClickWnd(index);
    if (m_panes[static_cast<size_t>(index)]->functionMode == VIDEO_FUNCTION_ZOOM)
        return;  // the owner turns the zoom off
    // The first double click shows the pane alone and the next one brings back the split in
    // m_shown. With a split of 1, nothing changes and no count is emitted.
    if (m_alone >= 0) {
        m_alone = -1;
    } else if (m_shown > 1) {
        m_alone = index;
    } else {
        return;
    }
    Relayout();
    // Emits 1 while a pane is shown alone, otherwise the restored split.
    emit sig_wndNumberChanged(ShownCount());
}

void CVideoWndGrid::OnWheel(int index, int delta)
{
    if (delta == 0 || m_panes[static_cast<size_t>(index)]->functionMode != VIDEO_FUNCTION_PTZ)
        return;
    // Each wheel event sends one start and one stop, whatever the size of the delta: 120 and 15
    // both give a single step.
    const int command = delta > 0 ? 9 : 10;
    emit sig_SendPtzCommand(index, command, 0);
    emit sig_SendPtzCommand(index, command, 1);
}

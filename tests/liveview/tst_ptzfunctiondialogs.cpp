// The two PTZ function dialogs: what they post (with their values), how
// their replies (handed over on a thread of their own) change the tables on
// the GUI thread, the vendor rules, the preset-name limit and the line-scan
// and pattern buttons.
#include "liveview/PtzFunctionDialogs.h"

#include "devicelayer/protocol/ConfigureMessages.h"
#include "support/PtzTestSupport.h"
#include "uikit/TipsDlg.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

using namespace ptztest;

namespace {
// Device ids used throughout; initTestCase stores each with the vendor number its name carries,
// and every test passes the same id to PlayLive and to the dialog's Init.
constexpr int kVendor2 = 402;
constexpr int kVendor4 = 404;
constexpr int kVendor5 = 405;
constexpr int kVendor6 = 406;
// Window (context id) every dialog is opened on; requests must carry it in nContextId, and
// clearAndForeignReplies uses kWindow + 1 as a window that is not the dialog's.
constexpr int kWindow = 3;

// Reads the texts of one row, left to right, with an empty string for a cell that has no item, so
// a missing cell compares as "" instead of crashing; the vendor-2 trace row reads {"2", "2", ""}
// this way.
QStringList Row(const QTableWidget *table, int row)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << (table->item(row, c) ? table->item(row, c)->text() : QString());
    return cells;
}

// Types each character as its own key press, as a keyboard does (QTest's
// key clicks take ASCII only).
void Type(QWidget *edit, const QString &text)
{
    // Each QChar goes out as one KeyPress that carries text but key code 0, so presetNameLimit can
    // watch the edit stop taking characters one at a time, as it would for typing.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit, &press);
    }
}

// Reads one column as integers, top to bottom: a missing cell gives -1 and text that is not a
// number gives 0 (QString::toInt).
QList<int> Column(const QTableWidget *table, int column)
{
    QList<int> values;
    for (int r = 0; r < table->rowCount(); ++r)
        values << (table->item(r, column) ? table->item(r, column)->text().toInt() : -1);
    return values;
}
} // namespace

// Qt Test case: each private slot is one test, run between init and cleanup, and all share one
// temporary folder and one recorder of posted requests.
class TestPtzFunctionDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void vendorFourAsksForToursAndFillsTourOne();
    void vendorFiveShowsNoTourControlsAndPostsNothing();
    void addTourPointSendsIndexAndReplyAppends();
    void vendorSixDeletesOnlyTheLastPoint();
    void clearAndForeignReplies();
    void emptyNameSendsTheNumber_data();
    void emptyNameSendsTheNumber();
    void presetNameLimit();
    void functionDialogDrawsAndAsks();
    void deletingPresetRemovesEveryRowOfIt();
    void functionDialogTourPoints();
    void stoppedWindowSendsNothing();
    void setLeftSendsOnce();

private:
    // Answers a posted request from the message thread and hands the request and reply pair to the
    // dialog's OnResponse; a result of -1 marks a failed command. The dialog is captured by
    // reference, so it must still exist when the reply is handled.
    template <typename Dialog>
    void Reply(Dialog &dialog, const PROCESS_MSG &request, int result = 0)
    {
        ReplyOnMessageThread(request, result,
                             [&dialog](const PROCESS_MSG &q, const PROCESS_MSG &r) { dialog.OnResponse(q, r); });
    }

    // Temporary folder whose bin subfolder becomes the root of each CAppContext built in init.
    QTemporaryDir m_dir;
    // Rebuilt in init and reset in cleanup, so window state set by PlayLive or StopWindow never
    // carries over between tests.
    std::unique_ptr<CAppContext> m_ctx;
    // Collects every request the dialogs post; reset in init and pointed at the current context,
    // its posted list is what the tests count.
    Recorder m_rec;
};

void TestPtzFunctionDialogs::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Created once, since every init passes this bin path to a new CAppContext.
    QDir().mkpath(m_dir.path() + QStringLiteral("/bin"));
    // Devices are stored once for the whole run; presets and tours, which tests change, are
    // cleared per test in init instead.
    StoreDevice(kVendor2, 2);
    StoreDevice(kVendor4, 4);
    StoreDevice(kVendor5, 5);
    StoreDevice(kVendor6, 6);
}

void TestPtzFunctionDialogs::init()
{
    m_ctx = std::make_unique<CAppContext>(m_dir.path() + QStringLiteral("/bin"));
    m_rec = Recorder();
    m_rec.context = m_ctx.get();
    // The data centre is a singleton that outlives each test, so its caches are emptied here; a
    // tour left cached would make Init skip its CMD_GET_TOUR request, as the second Init in
    // vendorFourAsksForToursAndFillsTourOne shows.
    CDataCenter::GetInstance()->ClearAllPresets();
    CDataCenter::GetInstance()->ClearAllTours();
}

void TestPtzFunctionDialogs::cleanup()
{
    // Removes any prompt answerer a test installed, so a lambda holding a reference to a test's
    // local list is not called after that list is gone.
    TipsDlg::SetAnswerer(TipsDlg::Answerer());
    m_ctx.reset();
}

void TestPtzFunctionDialogs::cleanupTestCase()
{
    // The singleton is released once, after the last test.
    CDataCenter::ReleaseInstance();
}

void TestPtzFunctionDialogs::vendorFourAsksForToursAndFillsTourOne()
{
    CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor4, 1);
    dlg.Init(kWindow, kVendor4, 1);
    QVERIFY(!dlg.m_tableTrace->isHidden());
    QVERIFY(!dlg.m_editSpeed->isHidden());
    QVERIFY(!dlg.m_editName_2->isHidden());
    // Nothing is cached for this device and channel, so Init posts exactly one request,
    // CMD_GET_TOUR, addressed to the window, device and channel.
    QCOMPARE(m_rec.posted.size(), 1);
    const PROCESS_MSG request = m_rec.posted.at(0);
    QCOMPARE(request.nCommand, int(CMD_GET_TOUR));
    QCOMPARE(request.nContextId, kWindow);
    QCOMPARE(request.nDeviceId, kVendor4);
    QCOMPARE(request.nChannel, 1);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 0);

    // Points are cached after the request. The arguments after device and channel are tour,
    // preset, stay time, speed and point index, as the row {"3", "10", "4", "0"} shows; the third
    // point belongs to tour 2 and stays out of the table.
    CacheTourPoint(kVendor4, 1, 1, 3, 10, 4, 0);
    CacheTourPoint(kVendor4, 1, 1, 8, 20, 6, 1);
    CacheTourPoint(kVendor4, 1, 2, 9, 30, 7, 0);
    Reply(dlg, request);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 0);  // only once the GUI thread runs
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(dlg.m_tableTrace->rowCount(), 2);
    QCOMPARE(Row(dlg.m_tableTrace, 0), (QStringList{"3", "10", "4", "0"}));
    QCOMPARE(Row(dlg.m_tableTrace, 1), (QStringList{"8", "20", "6", "1"}));
    // Column 3 holds the point index; it is hidden for this vendor, but Row still reads it.
    QVERIFY(dlg.m_tableTrace->isColumnHidden(3));

    // Cached now: opening again asks nothing.
    dlg.Init(kWindow, kVendor4, 1);
    QCOMPARE(m_rec.posted.size(), 1);
}

void TestPtzFunctionDialogs::vendorFiveShowsNoTourControlsAndPostsNothing()
{
    CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor5, 1);
    dlg.Init(kWindow, kVendor5, 1);
    // For vendor 5 the stay-time and speed labels and edits and the trace table are all hidden.
    for (QWidget *w : QList<QWidget *>{dlg.m_lbTime, dlg.m_editName_2, dlg.m_lbSpeed, dlg.m_editSpeed,
                                       dlg.m_tableTrace})
        QVERIFY(w->isHidden());
    // Unlike vendor 4, Init posts no tour request here.
    QVERIFY(m_rec.posted.isEmpty());
}

void TestPtzFunctionDialogs::addTourPointSendsIndexAndReplyAppends()
{
    // Two points of tour 2 on channel 2 are cached before Init, so Init has nothing to ask for.
    CacheTourPoint(kVendor4, 2, 2, 1, 5, 5, 0);
    CacheTourPoint(kVendor4, 2, 2, 2, 5, 5, 1);
    CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor4, 2);
    dlg.Init(kWindow, kVendor4, 2);
    QVERIFY(m_rec.posted.isEmpty());
    // Switching the tour number to 2 redraws the table from the cache without posting anything.
    dlg.m_spinTrace->setValue(2);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 2);

    dlg.m_spinPoint2->setValue(7);
    dlg.m_editName_2->setText(QStringLiteral("10"));
    dlg.m_editSpeed->setText(QStringLiteral("3"));
    // The add takes the tour from m_spinTrace, the preset from m_spinPoint2 and the stay time and
    // speed parsed from the two edits; its point index is the number of rows shown, so 2 rows give
    // index 2.
    dlg.m_btnAddPoint_2->click();
    QCOMPARE(m_rec.posted.size(), 1);
    const PROCESS_MSG request = m_rec.posted.at(0);
    QCOMPARE(request.nCommand, int(CMD_ADD_TOUR_POINT));
    QCOMPARE(request.nParam2, 2);   // tour
    QCOMPARE(request.nParam3, 7);   // preset
    QCOMPARE(request.nParam8, 10);  // stay time
    QCOMPARE(request.nParam9, 3);   // speed
    QCOMPARE(request.nParam10, 2);  // point index: the rows shown
    QCOMPARE(request.nContextId, kWindow);
    QCOMPARE(request.nDeviceId, kVendor4);
    QCOMPARE(request.nChannel, 2);

    Reply(dlg, request, -1);  // a failed command changes nothing
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(dlg.m_tableTrace->rowCount(), 2);
    // On success the new point is appended as the last row and its index, 2, becomes the
    // remembered point index.
    Reply(dlg, request);
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(dlg.m_tableTrace->rowCount(), 3);
    QCOMPARE(Row(dlg.m_tableTrace, 2), (QStringList{"7", "10", "3", "2"}));
    QCOMPARE(dlg.RememberedPointIndex(), 2);

    // Empty edits count 1, text that is not a number 0.
    dlg.m_editName_2->clear();
    dlg.m_editSpeed->setText(QStringLiteral("fast"));
    dlg.m_btnAddPoint_2->click();
    QCOMPARE(m_rec.posted.last().nParam8, 1);
    QCOMPARE(m_rec.posted.last().nParam9, 0);
}

void TestPtzFunctionDialogs::vendorSixDeletesOnlyTheLastPoint()
{
    // Tour 1 gets presets 10, 11 and 12 at indexes 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        CacheTourPoint(kVendor6, 1, 1, 10 + i, 5, 5, i);
    CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor6, 1);
    dlg.Init(kWindow, kVendor6, 1);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 3);
    QStringList prompts;
    // Answers every prompt with 1 and keeps its text, so the refusal can be checked without a
    // dialog showing.
    TipsDlg::SetAnswerer([&prompts](TipsDlg &tips) {
        prompts << tips.TextLabel()->text();
        return 1;
    });

    // Selecting row 0 loads that row's preset, 10, into m_spinPoint2 and remembers its index, 0.
    dlg.slot_OnListSelected(0, 0);
    QCOMPARE(dlg.RememberedPointIndex(), 0);
    QCOMPARE(dlg.m_spinPoint2->value(), 10);
    // Index 0 is not the last of three points, so the delete only raises the error prompt and
    // posts nothing.
    dlg.m_btnDelPoint_2->click();
    QCOMPARE(prompts, QStringList{"Tip.Error,You can only delete the last point!"});
    QVERIFY(m_rec.posted.isEmpty());

    // Row 2 is the last point: its delete posts CMD_DELETE_TOUR_POINT for tour 1, preset 12 and
    // index 2 without a new prompt.
    dlg.slot_OnListSelected(2, 1);
    dlg.m_btnDelPoint_2->click();
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(m_rec.posted.size(), 1);
    const PROCESS_MSG request = m_rec.posted.at(0);
    QCOMPARE(request.nCommand, int(CMD_DELETE_TOUR_POINT));
    QCOMPARE(request.nParam2, 1);
    QCOMPARE(request.nParam3, 12);
    QCOMPARE(request.nParam10, 2);
    Reply(dlg, request);
    QVERIFY(DrainGui(&dlg));
    // After the reply only indexes 0 and 1 remain, and the remembered index drops from 2 to 1.
    QCOMPARE(Column(dlg.m_tableTrace, 3), (QList<int>{0, 1}));
    QCOMPARE(dlg.RememberedPointIndex(), 1);
}

void TestPtzFunctionDialogs::clearAndForeignReplies()
{
    CacheTourPoint(kVendor4, 3, 1, 4, 5, 5, 0);
    CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor4, 3);
    dlg.Init(kWindow, kVendor4, 3);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 1);
    // Clear posts CMD_CLEAR_TOUR for tour 1 at once but leaves the row in place.
    dlg.m_btnClear->click();
    QCOMPARE(m_rec.posted.size(), 1);
    PROCESS_MSG request = m_rec.posted.at(0);
    QCOMPARE(request.nCommand, int(CMD_CLEAR_TOUR));
    QCOMPARE(request.nParam2, 1);
    QCOMPARE(request.nContextId, kWindow);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 1);  // emptied by the reply

    // Replies of another window, device, channel or tour are not its own.
    for (int field = 0; field < 4; ++field) {
        // Each copy differs from the real request in one field only: window, device, channel or
        // tour (nParam2).
        PROCESS_MSG other = request;
        if (field == 0) other.nContextId = kWindow + 1;
        if (field == 1) other.nDeviceId = kVendor6;
        if (field == 2) other.nChannel = 4;
        if (field == 3) other.nParam2 = 2;
        Reply(dlg, other);
    }
    QVERIFY(DrainGui(&dlg));
    // None of the four foreign replies emptied the table; only the matching reply below does.
    QCOMPARE(dlg.m_tableTrace->rowCount(), 1);
    Reply(dlg, request);
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(dlg.m_tableTrace->rowCount(), 0);
}

void TestPtzFunctionDialogs::emptyNameSendsTheNumber_data()
{
    // Runs the test once for each dialog class: CPtzFuncSetWidgetEx on the vendor-5 device and
    // CPtzFunctionSetWidget on the vendor-2 device.
    QTest::addColumn<bool>("vendorTwo");
    QTest::newRow("preset and tour dialog") << false;
    QTest::newRow("vendor 2 dialog") << true;
}

void TestPtzFunctionDialogs::emptyNameSendsTheNumber()
{
    QFETCH(bool, vendorTwo);
    PlayLive(m_ctx.get(), kWindow, vendorTwo ? kVendor2 : kVendor5, 1);
    PROCESS_MSG request;
    if (vendorTwo) {
        // An empty preset cache, so the reply below adds the only row.
        CachePresets(kVendor2, 1, {});
        CPtzFunctionSetWidget dlg(nullptr, m_rec.Services());
        dlg.Init(kWindow, kVendor2, 1);
        // Drops what Init posted, so only the add is counted.
        m_rec.posted.clear();
        dlg.m_spinPoint->setValue(4);
        dlg.m_spinSpeed->setValue(9);
        dlg.m_spinTime->setValue(30);
        dlg.m_btnAddPoint->click();
        QCOMPARE(m_rec.posted.size(), 1);
        request = m_rec.posted.at(0);
        // In this dialog nParam2 carries the speed (9) and nParam3 the time (30), read from the
        // spin boxes.
        QCOMPARE(request.nParam2, 9);
        QCOMPARE(request.nParam3, 30);
        Reply(dlg, request);
        QVERIFY(DrainGui(&dlg));
        // Columns are number, name, time and speed; with no name typed, the name column repeats
        // the number 4, and the combo gains one entry.
        QCOMPARE(Row(dlg.m_tablePoint, 0), (QStringList{"4", "4", "30", "9"}));
        QCOMPARE(dlg.m_cmbPointNum->count(), 1);
        // Adding it again updates its row.
        Reply(dlg, request);
        QVERIFY(DrainGui(&dlg));
        // The repeated reply replaces the row instead of adding a duplicate, and the combo keeps
        // one entry.
        QCOMPARE(dlg.m_tablePoint->rowCount(), 1);
        QCOMPARE(dlg.m_cmbPointNum->count(), 1);
    } else {
        CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
        dlg.Init(kWindow, kVendor5, 1);
        dlg.m_spinPoint->setValue(4);
        dlg.m_btnAddPoint->click();
        QCOMPARE(m_rec.posted.size(), 1);
        request = m_rec.posted.at(0);
        // With nothing but the preset number set before the click, this dialog sends 5 in both
        // nParam2 and nParam3.
        QCOMPARE(request.nParam2, 5);
        QCOMPARE(request.nParam3, 5);
    }
    // Common to both dialogs: CMD_SET_PRESET with the preset number in nParam8 and, as the name
    // edit was empty, the number as the text "4" in szText.
    QCOMPARE(request.nCommand, int(CMD_SET_PRESET));
    QCOMPARE(request.nParam8, 4);
    QCOMPARE(QByteArray(request.szText), QByteArray("4"));
    QCOMPARE(request.nContextId, kWindow);
}

void TestPtzFunctionDialogs::presetNameLimit()
{
    CPtzFuncSetWidgetEx ex(nullptr, m_rec.Services());
    CPtzFunctionSetWidget two(nullptr, m_rec.Services());
    // Both dialogs' name edits are typed into the same way and must stop at 31 UTF-8 bytes.
    for (QLineEdit *edit : {ex.m_editName, two.m_editName}) {
        Type(edit, QString(40, QLatin1Char('a')));
        // Of 40 one-byte characters, only the first 31 stay.
        QCOMPARE(edit->text(), QString(31, QLatin1Char('a')));
        edit->clear();
        // Two-byte characters: 15 fit (30 bytes), the 16th would need 32.
        Type(edit, QString(20, QChar(0x00E9)));
        QCOMPARE(edit->text(), QString(15, QChar(0x00E9)));
        // A one-byte 'z' still fits: 30 + 1 = 31 bytes.
        Type(edit, QStringLiteral("z"));
        QCOMPARE(edit->text().toUtf8().size(), 31);
        // A second 'z' would make 32 bytes, so it is refused and the size stays 31.
        Type(edit, QStringLiteral("z"));
        QCOMPARE(edit->text().toUtf8().size(), 31);
    }
    // What the edit holds goes out whole.
    PlayLive(m_ctx.get(), kWindow, kVendor5, 1);
    ex.Init(kWindow, kVendor5, 1);
    // The Ex edit still holds 15 two-byte characters plus 'z' (31 bytes), so szText must carry all
    // of it, unshortened.
    ex.m_btnAddPoint->click();
    QCOMPARE(QString::fromUtf8(m_rec.posted.at(0).szText), ex.m_editName->text());
    // The spin boxes hold preset numbers 1-255.
    QCOMPARE(ex.m_spinPoint->maximum(), 255);
    QCOMPARE(ex.m_spinPoint2->maximum(), 255);
    QCOMPARE(two.m_spinPoint->maximum(), 255);
    QCOMPARE(ex.m_spinPoint->minimum(), 1);
}

void TestPtzFunctionDialogs::functionDialogDrawsAndAsks()
{
    CPtzFunctionSetWidget dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor2, 2);
    dlg.Init(kWindow, kVendor2, 2);
    // With nothing cached, this dialog's Init posts two requests, presets first and the tour
    // second, each to the window, device and channel 2.
    QCOMPARE(m_rec.posted.size(), 2);
    QCOMPARE(m_rec.posted.at(0).nCommand, int(CMD_GET_PRESETS));
    QCOMPARE(m_rec.posted.at(1).nCommand, int(CMD_GET_TOUR));
    for (const PROCESS_MSG &m : m_rec.posted) {
        QCOMPARE(m.nContextId, kWindow);
        QCOMPARE(m.nDeviceId, kVendor2);
        QCOMPARE(m.nChannel, 2);
    }
    // Preset 1 is named "Door" and preset 2 has no name; tour 1 holds presets 2 and 9.
    CachePresets(kVendor2, 2, {Preset(2, 1, "Door", 3, 12), Preset(2, 2, "")});
    CacheTourPoint(kVendor2, 2, 1, 2, 0, 0, 0);
    CacheTourPoint(kVendor2, 2, 1, 9, 0, 0, 1);  // preset 9 is not cached: left out
    Reply(dlg, m_rec.posted.at(0));
    Reply(dlg, m_rec.posted.at(1));
    QCOMPARE(dlg.m_tablePoint->rowCount(), 0);
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(Row(dlg.m_tablePoint, 0), (QStringList{"1", "Door", "12", "3"}));
    // Preset 2 has no name, so its number fills the name column; its time and speed are 0.
    QCOMPARE(Row(dlg.m_tablePoint, 1), (QStringList{"2", "2", "0", "0"}));
    QCOMPARE(dlg.m_cmbPointNum->count(), 2);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 1);
    QCOMPARE(Row(dlg.m_tableTrace, 0), (QStringList{"2", "2", ""}));

    // Pages.
    QVERIFY(!dlg.m_widgetPreset->isHidden());
    QVERIFY(dlg.m_widgetTrace->isHidden());
    // The tour and preset labels work as checkable tabs: clicking one shows its page, hides the
    // other and leaves only itself checked.
    dlg.m_lbTour->click();
    QVERIFY(dlg.m_widgetPreset->isHidden());
    QVERIFY(!dlg.m_widgetTrace->isHidden());
    QVERIFY(dlg.m_lbTour->isChecked());
    QVERIFY(!dlg.m_lbPreset->isChecked());
    dlg.m_lbPreset->click();
    QVERIFY(!dlg.m_widgetPreset->isHidden());

    // Selecting any cell of row 0 (here column 2) loads that row's number and name into the edit
    // fields.
    dlg.slot_OnTablePointListSel(0, 2);
    QCOMPARE(dlg.m_spinPoint->value(), 1);
    QCOMPARE(dlg.m_editName->text(), QStringLiteral("Door"));
}

void TestPtzFunctionDialogs::deletingPresetRemovesEveryRowOfIt()
{
    // Presets 3, 4 and 5, and a tour 1 that holds preset 4 twice, at indexes 1 and 2.
    CachePresets(kVendor2, 3, {Preset(3, 3, "A"), Preset(3, 4, "B"), Preset(3, 5, "C")});
    CacheTourPoint(kVendor2, 3, 1, 3, 0, 0, 0);
    CacheTourPoint(kVendor2, 3, 1, 4, 0, 0, 1);
    CacheTourPoint(kVendor2, 3, 1, 4, 0, 0, 2);
    CacheTourPoint(kVendor2, 3, 1, 5, 0, 0, 3);
    CPtzFunctionSetWidget dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor2, 3);
    dlg.Init(kWindow, kVendor2, 3);
    // Everything is cached, so Init posts nothing.
    QVERIFY(m_rec.posted.isEmpty());
    QCOMPARE(Column(dlg.m_tableTrace, 0), (QList<int>{3, 4, 4, 5}));

    dlg.m_spinPoint->setValue(4);
    dlg.m_editName->setText(QStringLiteral("B"));
    // The delete posts CMD_DELETE_PRESET with the number in nParam8 and the edit's name in szText.
    dlg.m_btnDelPoint->click();
    QCOMPARE(m_rec.posted.size(), 1);
    const PROCESS_MSG request = m_rec.posted.at(0);
    QCOMPARE(request.nCommand, int(CMD_DELETE_PRESET));
    QCOMPARE(request.nParam8, 4);
    QCOMPARE(QByteArray(request.szText), QByteArray("B"));
    Reply(dlg, request);
    QVERIFY(DrainGui(&dlg));
    // The reply drops preset 4 from the preset table and the combo, and removes both tour rows
    // that used it.
    QCOMPARE(Column(dlg.m_tablePoint, 0), (QList<int>{3, 5}));
    QCOMPARE(dlg.m_cmbPointNum->findText(QStringLiteral("4")), -1);
    QCOMPARE(dlg.m_cmbPointNum->count(), 2);
    QCOMPARE(Column(dlg.m_tableTrace, 0), (QList<int>{3, 5}));
}

void TestPtzFunctionDialogs::functionDialogTourPoints()
{
    // Preset 6 is named and preset 7 is not; tour 1 already holds preset 6.
    CachePresets(kVendor2, 4, {Preset(4, 6, "Six"), Preset(4, 7, "")});
    CacheTourPoint(kVendor2, 4, 1, 6, 0, 0, 0);
    CPtzFunctionSetWidget dlg(nullptr, m_rec.Services());
    PlayLive(m_ctx.get(), kWindow, kVendor2, 4);
    dlg.Init(kWindow, kVendor2, 4);
    // Combo index 1 is preset 7, the second cached preset.
    dlg.m_cmbPointNum->setCurrentIndex(1);
    dlg.m_btnAddPoint_2->click();
    QCOMPARE(m_rec.posted.size(), 1);
    PROCESS_MSG add = m_rec.posted.at(0);
    QCOMPARE(add.nCommand, int(CMD_ADD_TOUR_POINT));
    QCOMPARE(add.nParam2, 1);
    QCOMPARE(add.nParam3, 7);
    QCOMPARE(add.nParam8 + add.nParam9 + add.nParam10, 0);
    Reply(dlg, add);
    QVERIFY(DrainGui(&dlg));
    // The reply appends preset 7 after 6.
    QCOMPARE(Column(dlg.m_tableTrace, 0), (QList<int>{6, 7}));

    // Delete needs a current row; it names the row's preset.
    dlg.m_tableTrace->setCurrentCell(-1, -1);
    dlg.m_btnDelPoint_2->click();
    QCOMPARE(m_rec.posted.size(), 1);
    dlg.m_tableTrace->setCurrentCell(0, 0);
    dlg.m_btnDelPoint_2->click();
    QCOMPARE(m_rec.posted.size(), 2);
    QCOMPARE(m_rec.posted.at(1).nCommand, int(CMD_DELETE_TOUR_POINT));
    QCOMPARE(m_rec.posted.at(1).nParam3, 6);
    Reply(dlg, m_rec.posted.at(1));
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(Column(dlg.m_tableTrace, 0), (QList<int>{7}));

    // A tour-number change redraws from the cache; a reply of the other tour
    // is ignored.
    dlg.m_spinTrace->setValue(2);
    QCOMPARE(dlg.m_tableTrace->rowCount(), 0);
    Reply(dlg, add);
    QVERIFY(DrainGui(&dlg));
    QCOMPARE(dlg.m_tableTrace->rowCount(), 0);

    // With no preset in the list nothing is sent.
    CachePresets(kVendor2, 5, {});
    PlayLive(m_ctx.get(), kWindow, kVendor2, 5);
    dlg.Init(kWindow, kVendor2, 5);
    // Counted after Init, which may post requests of its own.
    const int before = m_rec.posted.size();
    dlg.m_btnAddPoint_2->click();
    QCOMPARE(m_rec.posted.size(), before);
}

void TestPtzFunctionDialogs::stoppedWindowSendsNothing()
{
    CPtzFuncSetWidgetEx ex(nullptr, m_rec.Services());
    CPtzFunctionSetWidget two(nullptr, m_rec.Services());
    // Only the vendor-2 dialog gets a cached preset and tour point, so its delete buttons have
    // something to name.
    CachePresets(kVendor2, 1, {Preset(1, 1, "")});
    CacheTourPoint(kVendor2, 1, 1, 1, 0, 0, 0);
    PlayLive(m_ctx.get(), kWindow, kVendor2, 1);
    two.Init(kWindow, kVendor2, 1);
    ex.Init(kWindow, kVendor5, 1);
    // The window is stopped after both Inits, so every click below meets a window that no longer
    // plays.
    StopWindow(m_ctx.get(), kWindow);
    // A current trace row is set, so the tour-point delete is not refused for lacking one.
    two.m_tableTrace->setCurrentCell(0, 0);
    // All five action buttons of both dialogs are clicked, and none of them posts.
    for (QToolButton *b : {ex.m_btnAddPoint, ex.m_btnDelPoint, ex.m_btnAddPoint_2, ex.m_btnDelPoint_2,
                           ex.m_btnClear, two.m_btnAddPoint, two.m_btnDelPoint, two.m_btnAddPoint_2,
                           two.m_btnDelPoint_2, two.m_btnClear})
        b->click();
    QVERIFY(m_rec.posted.isEmpty());
}

void TestPtzFunctionDialogs::setLeftSendsOnce()
{
    CPtzFuncSetWidgetEx dlg(nullptr, m_rec.Services());
    // sig_btnClicked is declared on CPtzDialogBase, the base of both dialogs.
    QSignalSpy spy(&dlg, &CPtzDialogBase::sig_btnClicked);
    QTest::mousePress(dlg.m_btnSetLeft, Qt::LeftButton);
    // A press alone emits nothing; the one emission comes on release.
    QCOMPARE(spy.count(), 0);
    QTest::mouseRelease(dlg.m_btnSetLeft, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 42);
    QCOMPARE(spy.at(0).at(1).toInt(), 0);
    QCOMPARE(dlg.m_btnSetLeft->text(), QStringLiteral("PTZ.SetLeft"));
    // The button only emits its signal; it posts no request.
    QVERIFY(m_rec.posted.isEmpty());
}

// Creates the application object and runs every private slot of the class.
QTEST_MAIN(TestPtzFunctionDialogs)
#include "tst_ptzfunctiondialogs.moc"

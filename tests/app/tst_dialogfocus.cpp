// Every dialog of the client comes up with the keyboard in its first field
// (on its first button where it has none): keys typed at once, Space
// included, reach that field, Space does not close the dialog, and Return
// is OK: OK refuses what was typed (the dialog stays open and says why) or
// takes it (the dialog closes accepted); a dialog whose OK is not enabled
// yet, or that has none, stays open and says nothing. No window button (a
// titled dialog's close button, a window's minimise, maximise and close
// buttons) ever takes the keyboard. Keys go to the window that has the
// keyboard, as the window system sends them.

#include "alarms/AlarmSourceList.h"
#include "core/appcontext/AppContext.h"
#include "core/datacenter/DataCenter.h"
#include "core/language/InitLanguage.h"
#include "devices/ChangeDeviceNetWidget.h"
#include "devices/DeviceInfoPage.h"
#include "devices/DevicePageServices.h"
#include "devices/GroupManagerWidget.h"
#include "emap/EMapDlg.h"
#include "emap/EditMapSources.h"
#include "liveview/ChannelNameWidget.h"
#include "liveview/PtzFunctionDialogs.h"
#include "mainwindow/login/ChangePW.h"
#include "mainwindow/login/LockDlg.h"
#include "mainwindow/version/VersionDlg.h"
#include "plans/TimeSect.h"
#include "support/EventRound.h"
#include "support/FocusKeys.h"
#include "uikit/Buttons.h"
#include "uikit/TipsDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// How to make a dialog, and the widget that must have the keyboard once it
// is up (no function: any but a window button, or none).
struct DIALOG_CASE {
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<QWidget *(QWidget *)> first;
    // Keys typed at once must leave it open (false: its first button has the
    // keyboard, and Space may press it).
    bool typesInto = true;
    // The refusal Return brings (OK checking what was typed), if any: in a
    // prompt box, or in the label `refusalLabel` gives.
    const char *returnPrompt = nullptr;
    // Return takes what was typed: the dialog closes accepted.
    bool returnAccepts = false;
    std::function<QLabel *(QWidget *)> refusalLabel = nullptr;
};

template <typename Dialog, typename... Args>
std::function<std::unique_ptr<QWidget>()> Make(Args... args)
{
    return [args...] { return std::unique_ptr<QWidget>(new Dialog(args...)); };
}

std::function<QWidget *(QWidget *)> Named(const char *name)
{
    return [name](QWidget *w) { return w->findChild<QWidget *>(QLatin1String(name)); };
}

template <typename Dialog, typename Field>
std::function<QWidget *(QWidget *)> MemberOf(Field *Dialog::*member)
{
    return [member](QWidget *w) { return static_cast<QWidget *>(static_cast<Dialog *>(w)->*member); };
}

// The picture dialog whose file chooser is never shown.
class CQuietMapSources : public CEditMapSources
{
protected:
    QString ChooseFile() override { return QString(); }
};

// The buttons that close, minimise or maximise a window.
QList<QWidget *> WindowButtons(QWidget *window)
{
    QList<QWidget *> buttons;
    if (auto *titled = qobject_cast<CTitleDialog *>(window))
        buttons << titled->CloseButton();
    for (const char *name : {"Minibtn", "maxBtn", "closeBtn"})
        if (QWidget *b = window->findChild<QWidget *>(QLatin1String(name)))
            buttons << b;
    return buttons;
}

} // namespace

Q_DECLARE_METATYPE(DIALOG_CASE)

class TestDialogFocus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keysTypedAtOnceReachTheFirstField_data();
    void keysTypedAtOnceReachTheFirstField();

private:
    QStringList m_prompts;
    QTemporaryDir m_dir;
};

void TestDialogFocus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    CInitLanguage::Instance()->SetPath();
    CInitLanguage::Instance()->LoadConfig();
    CDataCenter::GetInstance()->SetDataDirectory(m_dir.path());
    // Prompts are kept, not shown.
    TipsDlg::SetAnswerer([this](TipsDlg &box) {
        m_prompts << box.TextLabel()->text();
        return 0;
    });
}

void TestDialogFocus::cleanupTestCase()
{
    TipsDlg::SetAnswerer(nullptr);
    CDataCenter::ReleaseInstance();
    CAppContext::DestroyInstance();
    CInitLanguage::DestroyInstance();
}

void TestDialogFocus::keysTypedAtOnceReachTheFirstField_data()
{
    QTest::addColumn<DIALOG_CASE>("dialog");
    const QString maps = m_dir.path() + QStringLiteral("/maps");
    QTest::newRow("password change")
        << DIALOG_CASE{Make<ChangePW>(nullptr), Named("m_originPW"), true, "Tip.The password error!"};
    QTest::newRow("screen lock")
        << DIALOG_CASE{Make<LockDlg>(nullptr), Named("Edit_Input"), true, "Tip.The password error!"};
    QTest::newRow("group name")
        << DIALOG_CASE{Make<CGroupAddDialog>(nullptr), MemberOf(&CGroupAddDialog::m_edGroupName), true, nullptr, true};
    QTest::newRow("device record")
        << DIALOG_CASE{Make<DeviceInfoPage>(nullptr, DEVICE_PAGE_SERVICES()),
                       MemberOf(&DeviceInfoPage::m_devName), true, "Tip.DomainName or Ip address error"};
    // The user name is fixed: the password comes first.
    QTest::newRow("found device's network")
        << DIALOG_CASE{Make<CChangeDeviceNetWidget>(nullptr),
                       MemberOf(&CChangeDeviceNetWidget::m_edPassWord), true, "Tip.DomainName or Ip address error"};
    QTest::newRow("channel names")
        << DIALOG_CASE{Make<CChannelNameWidget>(nullptr),
                       [](QWidget *w) { return static_cast<QWidget *>(static_cast<CChannelNameWidget *>(w)->NameEdit(0)); }};
    // Channel names: OK waits for the names read. PTZ: no OK. The line-scan
    // buttons above the preset number take no key at once.
    QTest::newRow("PTZ presets and tours")
        << DIALOG_CASE{Make<CPtzFuncSetWidgetEx>(nullptr, PTZ_SERVICES()),
                       MemberOf(&CPtzFuncSetWidgetEx::m_spinPoint)};
    QTest::newRow("PTZ functions")
        << DIALOG_CASE{Make<CPtzFunctionSetWidget>(nullptr, PTZ_SERVICES()),
                       MemberOf(&CPtzFunctionSetWidget::m_spinPoint)};
    QTest::newRow("alarm source")
        << DIALOG_CASE{Make<CAddAlarmSourceDlg>(nullptr),
                       [](QWidget *w) { return static_cast<QWidget *>(static_cast<CAddAlarmSourceDlg *>(w)->DeviceList()); },
                       true, "Tip.Please select the device and channel!", false,
                       [](QWidget *w) { return static_cast<CAddAlarmSourceDlg *>(w)->MessageLabel(); }};
    QTest::newRow("plan time sections")
        << DIALOG_CASE{Make<CTimeSect>(nullptr), Named("m_edbeg1"), true, nullptr, true};
    // The path comes from the chooser: the name is the first field typed in.
    QTest::newRow("e-map picture")
        << DIALOG_CASE{Make<CQuietMapSources>(), Named("mapName"), true, "Tip.The path of picture is empty!"};
    QTest::newRow("message without buttons") << DIALOG_CASE{Make<CMessageDialog>(nullptr), {}};
    QTest::newRow("version: its OK")
        << DIALOG_CASE{Make<VersionDlg>(nullptr),
                       [](QWidget *w) { return static_cast<QWidget *>(static_cast<VersionDlg *>(w)->OkButton()); },
                       false};
    QTest::newRow("e-map window") << DIALOG_CASE{Make<CEMapDlg>(nullptr, maps), {}, false};
}

void TestDialogFocus::keysTypedAtOnceReachTheFirstField()
{
    QFETCH(DIALOG_CASE, dialog);
    m_prompts.clear();
    const std::unique_ptr<QWidget> window = dialog.make();
    for (QWidget *button : WindowButtons(window.get()))
        QVERIFY2(button->focusPolicy() == Qt::NoFocus, qPrintable(button->objectName()));

    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get(), 20000) && eventround::Settle(20000));
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(!WindowButtons(window.get()).contains(focus), "a window button has the keyboard");
    if (dialog.first)
        QCOMPARE(focus, dialog.first(window.get()));
    if (!dialog.typesInto)
        return;

    QVERIFY(focuskeys::Type(QStringLiteral("a b")));
    QVERIFY(eventround::Settle(20000));
    QVERIFY(window->isVisible());
    if (auto *edit = qobject_cast<QLineEdit *>(focus))
        QCOMPARE(edit->text(), QStringLiteral("a b"));
    QVERIFY(m_prompts.isEmpty());

    QVERIFY(focuskeys::Press(Qt::Key_Return));
    QVERIFY(eventround::Settle(20000));
    auto *shown = qobject_cast<QDialog *>(window.get());
    if (dialog.returnAccepts) {
        QVERIFY(window->isHidden());
        QVERIFY(shown);
        QCOMPARE(shown->result(), int(QDialog::Accepted));
    } else {
        QVERIFY(window->isVisible());
        if (shown)
            QCOMPARE(shown->result(), 0);
    }
    const QString refusal = dialog.returnPrompt ? CatalogueText(dialog.returnPrompt) : QString();
    if (dialog.refusalLabel) {
        QLabel *label = dialog.refusalLabel(window.get());
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), refusal);
        QVERIFY(m_prompts.isEmpty());
    } else {
        QCOMPARE(m_prompts, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    }
}

QTEST_MAIN(TestDialogFocus)
#include "tst_dialogfocus.moc"

// Names that operators type or devices report, shown as they stand by the
// common controls: the tool-tip and menu-text helpers, and the prompt box,
// the message dialog, the titled dialog's title, the tip notice and the
// elastic title, each given a name with markup, an ampersand and quotes.
#include "core/appcontext/AppContext.h"
#include "uikit/PlainTexts.h"
#include "uikit/TipMessage.h"
#include "uikit/TipsDlg.h"
#include "uikit/TitleDialog.h"
#include "uikit/ToolBox.h"

#include "support/ShownText.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTextEdit>
#include <QtTest>

#include <functional>

namespace {

// Names as operators and devices give them.
void AddNames()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("bold device") << QStringLiteral("<b>\"'&Zo\u00eb Kamera");
    QTest::newRow("tour") << QStringLiteral("<b>Tour&\"Zo");
    QTest::newRow("picture by path") << QStringLiteral("<img src=\"/etc/hosts\">Gate");
    QTest::newRow("escaped already") << QStringLiteral("&lt;b&gt;Yard");
    QTest::newRow("entity") << QStringLiteral("Hall &amp; Door");
    QTest::newRow("ampersand") << QStringLiteral("R&D lab");
    QTest::newRow("spaces and line") << QStringLiteral("<i>two  spaces\nsecond line");
    QTest::newRow("plain") << QStringLiteral("Front DVR");
}

} // namespace

class TestPlainTexts : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { TipsDlg::SetAnswerer(nullptr); }
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void toolTipShowsTheText_data() { AddNames(); }
    void toolTipShowsTheText();
    void actionTextShowsTheText_data() { AddNames(); }
    void actionTextShowsTheText();
    void controlsShowTheText_data();
    void controlsShowTheText();
};

void TestPlainTexts::toolTipShowsTheText()
{
    QFETCH(QString, name);
    const QString tip = PlainTexts::ToolTip(name);
    QCOMPARE(showntext::ShownToolTip(tip), name);
    // A text that no tool tip reads as markup stays as it is.
    if (!Qt::mightBeRichText(name))
        QCOMPARE(tip, name);
    // The way a widget's tool tip shows: the tip label Qt makes for it.
    QLabel tipLabel;
    tipLabel.setText(tip);
    QCOMPARE(showntext::ShownText(&tipLabel), name);
}

void TestPlainTexts::actionTextShowsTheText()
{
    QFETCH(QString, name);
    QMenu menu;
    QAction *action = menu.addAction(PlainTexts::ActionText(name));
    QCOMPARE(showntext::ShownActionText(action->text()), name);
    // No character of the name becomes the entry's shortcut.
    QVERIFY(QKeySequence::mnemonic(action->text()).isEmpty());
}

void TestPlainTexts::controlsShowTheText_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    const QStringList controls = {QStringLiteral("prompt box"), QStringLiteral("message dialog"),
                                  QStringLiteral("dialog title"), QStringLiteral("tip notice"),
                                  QStringLiteral("elastic title"), QStringLiteral("elastic title set")};
    const QStringList names = {QStringLiteral("<b>\"'&Zo\u00eb Kamera"), QStringLiteral("<img src=\"/etc/hosts\">Gate"),
                               QStringLiteral("&lt;b&gt;Yard")};
    for (const QString &control : controls)
        for (const QString &name : names)
            QTest::newRow(qPrintable(control + QLatin1Char(' ') + name)) << control << name;
}

void TestPlainTexts::controlsShowTheText()
{
    QFETCH(QString, control);
    QFETCH(QString, name);
    if (control == QLatin1String("prompt box")) {
        // As callers build their prompts: a catalogue text with the name in it.
        const QString text = QStringLiteral("The device %1 is offline!").arg(name);
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        TipsDlg::SetAnswerer([&](TipsDlg &box) {
            shown = showntext::ShownText(box.TextLabel());
            format = box.TextLabel()->textFormat();
            return 1;
        });
        TipsDlg box;
        QCOMPARE(box.ShowMessage(text, name, true, 0), 1);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
        QCOMPARE(showntext::ShownText(box.TitleLabel()), name);
    } else if (control == QLatin1String("message dialog")) {
        CMessageDialog dialog;
        dialog.SetText(name);
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("m_labelText"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(showntext::ShownText(label), name);
    } else if (control == QLatin1String("dialog title")) {
        CTitleDialog dialog;
        dialog.SetTitle(name);
        QCOMPARE(dialog.TitleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(showntext::ShownText(dialog.TitleLabel()), name);
    } else if (control == QLatin1String("tip notice")) {
        // A written file's path holds the device's name.
        const QString path = QStringLiteral("/data/records/%1_1.mp4").arg(name);
        CTipMessageWidget tip(nullptr, std::make_shared<CManualClock>(1000));
        tip.SetMessage(path);
        QCOMPARE(tip.TextEdit()->toPlainText(), path);
        // Shown in the notice's link look, not in the name's markup.
        QTextCursor cursor(tip.TextEdit()->document());
        cursor.movePosition(QTextCursor::End);
        QVERIFY(!cursor.charFormat().font().bold());
        QVERIFY(cursor.charFormat().fontUnderline());
        QVERIFY(!tip.TextEdit()->toHtml().contains(QLatin1String("<img")));
    } else if (control == QLatin1String("elastic title")) {
        CEladticTitle title(name, 1);
        QCOMPARE(title.TextLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(showntext::ShownText(title.TextLabel()), name);
    } else {
        CEladticTitle title;
        title.SetText(name);
        QCOMPARE(showntext::ShownText(title.TextLabel()), name);
    }
}

QTEST_MAIN(TestPlainTexts)
#include "tst_plaintexts.moc"

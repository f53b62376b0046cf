// The question about unsaved changes: Save, Discard and Cancel answer by
// mouse and keyboard, and the three buttons fit the box with their texts.

#include "core/appcontext/AppContext.h"
#include "core/language/InitLanguage.h"
#include "uikit/SaveQuestion.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

// Drives the unsaved-changes question through TipsDlg's answerer hook. Each case installs a
// function that runs in place of the box's own wait, and Ask returns whatever that function
// returns.
class TestSaveQuestion : public QObject
{
    Q_OBJECT
private slots:
    // buttonsFitTheBox compares the button texts with English words, so the language is selected
    // once before any case runs, and a failed selection stops the run.
    void initTestCase()
    {
        CInitLanguage::Instance()->SetPath();
        QVERIFY(CInitLanguage::Instance()->SelectLanguage(QStringLiteral("English")));
    }
    // Resets the answerer after each case, because the lambdas installed below capture that case's
    // locals by reference.
    void cleanup() { TipsDlg::SetAnswerer(nullptr); }
    void cleanupTestCase()
    {
        CAppContext::DestroyInstance();
        CInitLanguage::DestroyInstance();
    }
    void answers_data();
    void answers();
    void buttonsFitTheBox();
};

// Each row names an input and the value Ask should return. -1 is the answerer's own marker for a
// box still visible, so the Escape row expects the question to stay open rather than answer
// Cancel.
void TestSaveQuestion::answers_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("click Save") << "save" << int(CSaveQuestion::kSave);
    QTest::newRow("click Discard") << "discard" << int(CSaveQuestion::kDiscard);
    QTest::newRow("click Cancel") << "cancel" << int(CSaveQuestion::kCancel);
    QTest::newRow("title bar close") << "close" << int(CSaveQuestion::kCancel);
    QTest::newRow("Return saves") << "return" << int(CSaveQuestion::kSave);
    QTest::newRow("Tab to Discard, Return") << "tab-return" << int(CSaveQuestion::kDiscard);
    QTest::newRow("Tab twice to Cancel, Enter") << "tab-tab-enter" << int(CSaveQuestion::kCancel);
    QTest::newRow("Escape leaves it open") << "escape" << -1;
}

void TestSaveQuestion::answers()
{
    QFETCH(QString, action);
    QFETCH(int, result);

    bool ran = false;
    // Shows and activates the box, performs the row's action, then returns the dialog's result, or
    // -1 while the box is still visible.
    TipsDlg::SetAnswerer([&](TipsDlg &box) -> int {
        ran = true;
        auto &dlg = static_cast<CSaveQuestion &>(box);
        dlg.show();
        dlg.activateWindow();
        // Keys sent to an inactive box would go nowhere. -2 matches no row, so the comparison of
        // Ask's result fails too.
        if (!QTest::qWaitForWindowActive(&dlg, 20000)) {
            QTest::qFail("the question did not become active", __FILE__, __LINE__);
            return -2;
        }
        // Keys go to whichever widget has focus, as a keyboard would, so Tab really moves between
        // the buttons. With no focus widget the key is dropped.
        const auto key = [](Qt::Key k) {
            if (QWidget *focus = QApplication::focusWidget())
                QTest::keyClick(focus, k);
        };
        // QCOMPARE returns from its function on failure, and the void lambda keeps that return out
        // of the int-returning answerer. Save as the starting focus is what the Tab rows count
        // from: one Tab reaches Discard, two reach Cancel.
        [&]() { QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dlg.SaveButton())); }();
        if (action == QLatin1String("save"))
            QTest::mouseClick(dlg.SaveButton(), Qt::LeftButton);
        else if (action == QLatin1String("discard"))
            QTest::mouseClick(dlg.DiscardButton(), Qt::LeftButton);
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(dlg.CancelButton(), Qt::LeftButton);
        else if (action == QLatin1String("close"))
            dlg.CloseButton()->click();
        else if (action == QLatin1String("return"))
            key(Qt::Key_Return);
        else if (action == QLatin1String("tab-return")) {
            key(Qt::Key_Tab);
            key(Qt::Key_Return);
        } else if (action == QLatin1String("tab-tab-enter")) {
            key(Qt::Key_Tab);
            key(Qt::Key_Tab);
            key(Qt::Key_Enter);
        } else if (action == QLatin1String("escape")) {
            key(Qt::Key_Escape);
        }
        return dlg.isVisible() ? -1 : dlg.result();
    });

    CSaveQuestion dlg;
    QCOMPARE(dlg.Ask(QStringLiteral("The maps have changed."), QStringLiteral("Prompt")), result);
    QVERIFY(ran);
    QCOMPARE(dlg.TextLabel()->text(), QStringLiteral("The maps have changed."));
}

void TestSaveQuestion::buttonsFitTheBox()
{
    // An answerer returning 0 makes Ask come back at once, leaving the box built so it can be
    // shown and measured.
    TipsDlg::SetAnswerer([](TipsDlg &) { return 0; });
    CSaveQuestion dlg;
    dlg.Ask(QStringLiteral("text"), QStringLiteral("Prompt"));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QList<QToolButton *> buttons{dlg.SaveButton(), dlg.DiscardButton(), dlg.CancelButton()};
    QCOMPARE(dlg.SaveButton()->text(), QStringLiteral("Save"));
    QCOMPARE(dlg.DiscardButton()->text(), QStringLiteral("Discard"));
    QCOMPARE(dlg.CancelButton()->text(), QStringLiteral("Cancel"));
    // Holds the previous button's right edge and starts at -1, so a first button at x 0 passes.
    // Each next left edge must lie beyond it, which rules out overlap and keeps the order Save,
    // Discard, Cancel.
    int left = -1;
    for (QToolButton *button : buttons) {
        QVERIFY(button->isVisible());
        const QRect inBox(button->mapTo(&dlg, QPoint(0, 0)), button->size());
        QVERIFY2(dlg.rect().contains(inBox), qPrintable(button->text()));
        QVERIFY2(inBox.left() > left, "the buttons stand side by side in order");
        left = inBox.right();
        // A text advance narrower than the button means the label is not clipped.
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) < button->width());
    }
}

QTEST_MAIN(TestSaveQuestion)
#include "tst_savequestion.moc"

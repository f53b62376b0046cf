/*
 * Checks that CLanguageManage::translationUI first sets the application style sheet for the
 * language type, then tells the frames built with it and emits its own translation signal.
 * RecordingFrame notes each type it receives. The style sheet is cleared after each test because
 * qApp is shared by all of them.
 */
#include "core/language/LanguageManage.h"

#include <QApplication>
#include <QtTest>

namespace {

// Constructed with a manager, it receives that manager's translationUI calls. Constructed with
// nullptr, it receives none.
class RecordingFrame : public CTranslationBase
{
public:
    using CTranslationBase::CTranslationBase;
    void translation(LanguageType type) override { types << int(type); }
    QList<int> types;
};

} // namespace

class TestLanguageManage : public QObject
{
    Q_OBJECT
private slots:
    void styleThenTranslate_data();
    void styleThenTranslate();
    void frameWithoutManager();
};

void TestLanguageManage::styleThenTranslate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("style");
    QTest::newRow("Chinese") << 0
                             << "QWidget{font-family:Noto Sans CJK SC;font-size:12;}"
                                "QWidget#checked{font-weight:bold;}";
    // Only type 0 gets the CJK font and the bold checked rule; any other value gets arial.
    QTest::newRow("other") << 1 << "QWidget{font-family:arial;font-size:12;}";
    QTest::newRow("any non-zero") << 6 << "QWidget{font-family:arial;font-size:12;}";
}

void TestLanguageManage::styleThenTranslate()
{
    QFETCH(int, type);
    QFETCH(QString, style);
    CLanguageManage manage;
    RecordingFrame frame(&manage);
    QString styleWhenTold;
    connect(&manage, &CLanguageManage::translation, this,
            [&](LanguageType) { styleWhenTold = qApp->styleSheet(); });

    manage.translationUI(static_cast<LanguageType>(type));
    QCOMPARE(qApp->styleSheet(), style);
    QCOMPARE(frame.types, QList<int>{type});
    // The style sheet is in place before the frames are told.
    QCOMPARE(styleWhenTold, style);
    qApp->setStyleSheet(QString());
}

void TestLanguageManage::frameWithoutManager()
{
    RecordingFrame frame(nullptr);
    CLanguageManage other;
    other.translationUI(LANGUAGE_CHINESE);
    QVERIFY(frame.types.isEmpty());
    qApp->setStyleSheet(QString());
}

QTEST_MAIN(TestLanguageManage)
#include "tst_languagemanage.moc"

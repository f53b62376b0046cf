#include "platform/standins/videopane/VideoPane.h"

#include <QtTest>

#include <thread>

class TestVideoPane : public QObject
{
    Q_OBJECT
private slots:
    void paintsTheHandedImageScaled();
    void imageFromAnotherThread();
    void bufferChangeRecordsSizeAndClears();
    void nativeHandle();
};

void TestVideoPane::paintsTheHandedImageScaled()
{
    CVideoPane pane;
    pane.resize(64, 48);
    QImage black = pane.grab().toImage();
    QCOMPARE(black.pixelColor(10, 10), QColor(Qt::black));

    QImage picture(16, 12, QImage::Format_BGR888);
    picture.fill(QColor(255, 0, 0));
    pane.SetFrameImage(picture);
    const QImage shown = pane.grab().toImage();
    QCOMPARE(shown.size(), QSize(64, 48));
    QCOMPARE(shown.pixelColor(0, 0), QColor(255, 0, 0));
    QCOMPARE(shown.pixelColor(63, 47), QColor(255, 0, 0));

    pane.SetFrameImage(QImage());
    QCOMPARE(pane.grab().toImage().pixelColor(32, 24), QColor(Qt::black));
}

void TestVideoPane::imageFromAnotherThread()
{
    CVideoPane pane;
    QImage picture(8, 8, QImage::Format_BGR888);
    picture.fill(QColor(0, 0, 255));
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i)
            pane.SetFrameImage(picture);
    });
    // The GUI thread paints while the worker hands pictures over.
    for (int i = 0; i < 50; ++i)
        pane.grab();
    worker.join();
    QCOMPARE(pane.FrameImage().pixelColor(3, 3), QColor(0, 0, 255));
}

void TestVideoPane::bufferChangeRecordsSizeAndClears()
{
    CVideoPane pane;
    pane.slot_BufferChange(17, 352, 288);
    QCOMPARE(pane.BufferId(), 17ul);
    QCOMPARE(pane.BufferSize(), QSize(352, 288));
    pane.slot_BufferChange(0, 0, 0);
    QCOMPARE(pane.BufferId(), 0ul);
    QVERIFY(!pane.BufferSize().isValid());
}

void TestVideoPane::nativeHandle()
{
    CVideoPane pane;
    QVERIFY(pane.NativeHandle() != 0);
    QCOMPARE(pane.NativeHandle(), static_cast<quintptr>(pane.winId()));
}

QTEST_MAIN(TestVideoPane)
#include "tst_videopane.moc"

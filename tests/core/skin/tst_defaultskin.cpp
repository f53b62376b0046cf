// The skin shipped in Resources is complete: every picture the client asks
// for exists and loads, and OEMStyle.conf gives every metric and fragment.

#include "core/appcontext/AppContext.h"
#include "core/skin/SkinIniFile.h"

#include <QImageReader>
#include <QtTest>

class TestDefaultSkin : public QObject
{
    Q_OBJECT
private slots:
    // The shared context made by CAppContext::Instance() in the tests below is released once,
    // after the last test function has run.
    void cleanupTestCase() { CAppContext::DestroyInstance(); }
    void iconsLoad_data();
    void iconsLoad();
    void buttonGroupsLoad_data();
    void buttonGroupsLoad();
    void pictureButtonGroupsGiveTextColours();
    void oemStyleIsComplete();
};

namespace {

// Decodes the picture at path with QImageReader and reports whether it gave a non-null image. When
// size is given, it receives the image size, which is 0 by 0 when decoding failed.
bool Loads(const QString &path, QSize *size = nullptr)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (size)
        *size = image.size();
    return !image.isNull();
}

} // namespace

void TestDefaultSkin::iconsLoad_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("name");
    // Names must match the keys in the icon settings exactly as they are spelled there, including
    // CamearDisconnected.
    const char *mainWnd[] = {"Area", "DVRConnected", "DVRDisConnected", "CameraConnected", "CamearDisconnected",
                             "CameraRecord", "IPC", "IPC_norm", "IPCDiscon", "IPC_open", "IPC_record", "alarm",
                             "alarm_norm", "alarm_open", "alarmNotify", "Warning_tip", "Info_tip", "aperture", "aperture_narrow",
                             "block", "camera_gray", "close_gray", "close_white", "color_Line", "config", "div1",
                             "div4", "eladtic", "eladticck", "focus", "map", "off", "on", "preset_jump", "save",
                             "save_pressed", "search", "slideBlock", "snapshot", "stop", "storeplanback", "titleBack",
                             "zoom", "zoomin", "zoomout"};
    for (const char *name : mainWnd)
        QTest::newRow(name) << "MainWnd" << QString::fromLatin1(name);
    // The one key outside MainWnd lives in the bus_subitem section.
    QTest::newRow("subItem") << "bus_subitem" << "subItem";
}

void TestDefaultSkin::iconsLoad()
{
    QFETCH(QString, group);
    QFETCH(QString, name);
    CAppContext *ctx = CAppContext::Instance();
    // Checking the folder first tells a skin that was not found apart from a single picture that
    // is missing.
    QVERIFY(!ctx->strIconsDir.isEmpty());
    QSize size;
    // The resolved path is printed on failure, so a wrong settings entry shows up next to the file
    // it named.
    QVERIFY2(Loads(ctx->GetIconPath(name, group), &size), qPrintable(ctx->GetIconPath(name, group)));
    if (name.endsWith(QLatin1String("_tip"))) // shown unscaled in a 91 by 91 label
        QVERIFY(size.width() <= 91 && size.height() <= 91);
    if (name == QLatin1String("slideBlock"))
        QCOMPARE(size, QSize(23, 23));
}

void TestDefaultSkin::buttonGroupsLoad_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<QStringList>("keys");
    // Rows pair a group in buttons/PicSetting.Conf with the state keys it must give: checkable
    // groups need eight pictures, plain buttons four, and a few groups need extra keys.
    const QStringList four{"Normal", "Hover", "Click", "Disable"};
    const QStringList eight = four + QStringList{"CheckNormal", "CheckHover", "CheckClick", "CheckDisable"};
    for (const char *g : {"UIInside_Operate_Chk", "UIInside_Operate_MiniChk", "MainWig_MaxNorm_Chk",
                          "MainWig_MenuNorm_Chk", "MainWig_onOFF_Chk", "MainWig_Operate_Btn", "Login_Operate_Chk"})
        QTest::newRow(g) << QString::fromLatin1(g) << eight;
    for (const char *g : {"MainWig_Min_Btn", "MainWig_Close_Btn", "Login_Operate_Btn", "PTZ_Camera_operation_ADD",
                          "PTZ_Camera_operation_DEL", "Bus_addCamera", "Bus_addTourItem", "MYSLIDER_operation_ADD",
                          "MYSLIDER_operation_DEL"})
        QTest::newRow(g) << QString::fromLatin1(g) << four;
    QTest::newRow("Weeday_chk") << "Weeday_chk" << (four + QStringList{"Check"});
    // MainWig_Operate_Btn and UIInside_Operate_MiniChk appear twice, once with their eight state
    // pictures and once for the extra Check picture, so the row names must differ.
    QTest::newRow("MainWig_Operate_Btn checkable") << "MainWig_Operate_Btn" << QStringList{"Check"};
    QTest::newRow("UIInside_Operate_MiniChk checkable") << "UIInside_Operate_MiniChk" << QStringList{"Check"};
    // These three groups use Checked in place of Click.
    for (const char *g : {"ItemTitle_type0", "ItemTitle_type1", "PTZ_DIRECTION"})
        QTest::newRow(g) << QString::fromLatin1(g) << QStringList{"Normal", "Hover", "Checked", "Disable"};
}

void TestDefaultSkin::buttonGroupsLoad()
{
    QFETCH(QString, group);
    QFETCH(QStringList, keys);
    CAppContext *ctx = CAppContext::Instance();
    QVERIFY(!ctx->strButtonsDir.isEmpty());
    const CSkinIniFile file(ctx->strButtonsDir + QStringLiteral("/PicSetting.Conf"));
    QVERIFY(file.IsLoaded());
    for (const QString &key : keys) {
        const QString value = file.Value(group + QLatin1Char('/') + key);
        // The key is printed when the value is empty, and the file name when the picture fails to
        // load, so the two failures are told apart.
        QVERIFY2(!value.isEmpty(), qPrintable(key));
        // Each value is a file name relative to the buttons folder, so it is joined to
        // strButtonsDir before loading.
        QVERIFY2(Loads(ctx->strButtonsDir + QLatin1Char('/') + value), qPrintable(value));
    }
}

void TestDefaultSkin::pictureButtonGroupsGiveTextColours()
{
    // With text colours the picture button carries its own style sheet and
    // draws its face from its pictures whatever the application style is.
    CAppContext *ctx = CAppContext::Instance();
    // Loading is not checked again here, since buttonGroupsLoad covers it and a missing file would
    // already fail every row below.
    const CSkinIniFile file(ctx->strButtonsDir + QStringLiteral("/PicSetting.Conf"));
    for (const char *group : {"UIInside_Operate_Chk", "UIInside_Operate_MiniChk", "MainWig_Min_Btn", "MainWig_Close_Btn",
                              "MainWig_MaxNorm_Chk", "MainWig_MenuNorm_Chk", "MainWig_onOFF_Chk", "MainWig_Operate_Btn",
                              "Login_Operate_Btn", "Login_Operate_Chk"})
        QVERIFY2(!file.Value(QLatin1String(group) + QStringLiteral("/FontNormal")).isEmpty(), group);
}

void TestDefaultSkin::oemStyleIsComplete()
{
    CAppContext *ctx = CAppContext::Instance();
    // The system-button pictures are named directly, not looked up through PicSetting.Conf.
    for (const char *name : {"sys_bdbtn_normal.png", "sys_bdbtn_hover.png", "sys_bdbtn_press.png"})
        QVERIFY2(Loads(ctx->strButtonsDir + QLatin1Char('/') + QLatin1String(name)), name);

    const CSkinIniFile oem(ctx->strResourcesDir + QStringLiteral("/OEMStyle.conf"));
    QVERIFY(oem.IsLoaded());
    // Every metric must be present under the section names exactly as spelled, including BOLDER
    // and MAININTERFACR_SEG.
    for (const char *key :
         {"FONT/maincolor", "FONT/sideitem_color", "FONT/sideitem_selColor", "FONT/subsideitem_color",
          "FONT/subsideitem_selcolor", "BOLDER/sidewidth", "BOLDER/bordercolor", "BOLDER/sideborder_color",
          "BOLDER/sideborder", "BOLDER/subsideborder", "BOLDER/subsideitemborder", "MAININTERFACR_SEG/marginleft",
          "MAININTERFACR_SEG/margintop", "MAININTERFACR_SEG/marginright", "MAININTERFACR_SEG/marginbottom",
          "MAININTERFACR_SEG/space", "MAININTERFACR_SEG/leftright", "MAININTERFACR_SEG/mainSideWidth",
          "MAININTERFACR_SEG/mainSideContentMargin", "MAININTERFACR_SEG/playbackSideWidth",
          "MAININTERFACR_SEG/playbackSideContentMargin", "SYS_BUTTON/size", "SYS_BUTTON/singlesize",
          "SYS_BUTTON/space"})
        QVERIFY2(!oem.Value(QLatin1String(key)).isEmpty(), key);
    for (const char *key : {"MAIN_BKGround", "SUB_BKGround", "MAIN_CTGround", "TAIL_BKGround", "TITLE_BKGround",
                            "TITLE_POPBKGround", "POP_BKGround", "CALENDER_BKGround", "ListHead_Split",
                            "RtMonitor_ToolsBtnGroup", "download_item", "mainwidget_statusBar",
                            "mainwidget_tabWidget", "mainwidget_topWiget"}) {
        // The key is given with a leading slash, and the file as a bare name inside the resources
        // folder.
        const QString value =
            ctx->GetStyleValue(QStringLiteral("/MultiView/") + QLatin1String(key), QStringLiteral("OEMStyle.conf"));
        // Each fragment is a rule body ending in a declaration.
        QVERIFY2(value.endsWith(QLatin1Char(';')), key);
    }
    // These values are read back from the context itself, so they show the shipped files were
    // parsed into numbers, not just present.
    QVERIFY(ctx->nMainSideWidth > 0);
    // 127 by 127 is also the pad size kept when the setting is missing, so the radii of 62 and 25
    // are what prove the file was read.
    QCOMPARE(QSize(ctx->nPtzPadWidth, ctx->nPtzPadHeight), QSize(127, 127));
    QCOMPARE(ctx->nPtzOuterRadius, 62);
    QCOMPARE(ctx->nPtzInnerRadius, 25);
    QVERIFY(ctx->nSingleButtonWidth > 0 && ctx->nSingleButtonHeight > 0);
    // Tree icon kind 3, state 0 must hold at least one pixmap size, which shows its picture file
    // really loaded.
    QVERIFY(ctx->GetTreeIcon(3, 0) && !ctx->GetTreeIcon(3, 0)->availableSizes().isEmpty());
}

QTEST_MAIN(TestDefaultSkin)
#include "tst_defaultskin.moc"

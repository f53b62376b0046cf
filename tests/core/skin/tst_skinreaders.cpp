/*
 * Tests CAppContext's skin readers, both against a fixed skin in the test data folder and against
 * small skins written into temporary folders. TempSkin lays out Resources/buttons, Resources/icons
 * and User, and each context is built from a bin folder beside them, which is where it looks for
 * Resources and User. FakeButton records what SetPictureButtonStyle hands a picture button. Other
 * tests put the generated style sheets on real QToolButtons and sample the painted pixels, so they
 * check what is shown, not just the text.
 */
#include "core/appcontext/AppContext.h"
#include "core/skin/PictureButtonSkin.h"
#include "core/skin/SkinIniFile.h"
#include "core/skin/SkinText.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Fixed skin tree in the test data folder; the expected values in several tests are the ones
// written in its files.
const QString kFull = QStringLiteral(OVX_TEST_DATA_DIR "/skin/full");

// A skin tree in a temporary folder: <root>/Resources/{buttons,icons}, <root>/User.
struct TempSkin
{
    QTemporaryDir dir;
    // withResources false leaves the folder without Resources, to test a missing skin. User is
    // never made here; write() creates folders as it needs them.
    TempSkin(bool withResources = true)
    {
        if (withResources) {
            QDir(dir.path()).mkpath(QStringLiteral("Resources/buttons"));
            QDir(dir.path()).mkpath(QStringLiteral("Resources/icons"));
        }
    }
    // The bin folder is not created; the tests rely on the context finding Resources and User as
    // siblings of it.
    QString appDir() const { return dir.path() + QStringLiteral("/bin"); }
    void write(const QString &relative, const QByteArray &content) const
    {
        const QString path = dir.path() + QLatin1Char('/') + relative;
        // Parent folders are made first, so write can target User/Config.ini or a file deep in
        // Resources even before those folders exist.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // QVERIFY in this void helper returns only from the helper, so a failed open skips the
        // write; the failure is still recorded against the test.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    void picture(const QString &relative, QRgb colour) const
    {
        // A 16 by 16 picture in one colour, so any sampled pixel identifies which file was loaded.
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(colour);
        QVERIFY(img.save(dir.path() + QLatin1Char('/') + relative));
    }
};

// Records what the skin reader hands to a picture button.
class FakeButton : public IPictureButtonSkin
{
public:
    // Returned by IsSkinCheckable; pictureButtonStyle_data shows that a checkable button is given
    // eight pictures instead of four.
    bool checkable = false;
    QStringList images;
    QStringList colours;
    // Kept apart from colours, so a call with an empty list can be told from no call at all.
    bool coloursSet = false;
    // (-1,-1) marks a size that SetSkinFixedSize never set.
    QSize size{-1, -1};

    bool IsSkinCheckable() const override { return checkable; }
    void SetImages(const QStringList &list) override { images = list; }
    void SetFontColors(const QStringList &list) override
    {
        colours = list;
        coloursSet = true;
    }
    void SetSkinFixedSize(int w, int h) override { size = QSize(w, h); }
};

} // namespace

class TestSkinReaders : public QObject
{
    Q_OBJECT
private slots:
    void fillTemplateExpandsOnce();
    void styleFragmentsComeBackWhole_data();
    void styleFragmentsComeBackWhole();
    void fileNamesStayInsideTheSkinFolders();
    void oemMetricsFromFile();
    void borderTexts_data();
    void borderTexts();
    void missingFilesGiveDefaults();
    void ptzPad_data();
    void ptzPad();
    void oemType_data();
    void oemType();
    void iconPaths();
    void treeIconsAreReadOnce();
    void pictureButtonStyle_data();
    void pictureButtonStyle();
    void toolButtonStyle_data();
    void toolButtonStyle();
    void checkButtonStyle();
    void picturesShowFromAnyInstallFolder_data();
    void picturesShowFromAnyInstallFolder();
    void disabledButtonsShowTheirDisabledPicture_data();
    void disabledButtonsShowTheirDisabledPicture();
    void buttonImagePaths();
};

void TestSkinReaders::fillTemplateExpandsOnce()
{
    // A "%2" inside a substituted fragment stays as written; %10-%12 are
    // two-digit markers.
    QStringList args;
    // Argument i is <i>, so each substitution shows which marker it came from.
    for (int i = 1; i <= 12; ++i)
        args << QStringLiteral("<%1>").arg(i);
    // Trace: there is no thirteenth argument, so %13 reads as %1 followed by 3, giving a%2b3. The
    // lone % at the end stays as written, and the %2 inside the first argument is not expanded
    // again.
    args[0] = QStringLiteral("a%2b");
    QCOMPARE(SkinText::FillTemplate(QStringLiteral("%1|%2|%10|%11|%12|%13|%"), args),
             QStringLiteral("a%2b|<2>|<10>|<11>|<12>|a%2b3|%"));
}

void TestSkinReaders::styleFragmentsComeBackWhole_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Values hold commas, colons, semicolons and a #, and all of them must survive into the single
    // returned string.
    QTest::newRow("commas and semicolon") << "/MultiView/POP_BKGround" << "background-color: rgb(250, 251, 252);";
    QTest::newRow("gradient with colons, commas, two rules")
        << "/MultiView/TITLE_POPBKGround"
        << "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 #ddd); color: rgb(1,2,3);";
    // This row's key has no leading slash and must still be found.
    QTest::newRow("quoted as QSettings writes it") << "MultiView/MAIN_BKGround"
                                                     << "background-color: rgb(1, 2, 3); border: 0px;";
    QTest::newRow("hash inside a value") << "/MultiView/download_item"
                                         << "border-bottom: 1px solid rgb(230, 234, 238); # not a comment";
    // A missing key or a missing group gives an empty string.
    QTest::newRow("missing key") << "/MultiView/SUB_BKGround" << "";
    QTest::newRow("missing group") << "/Nothing/POP_BKGround" << "";
}

void TestSkinReaders::styleFragmentsComeBackWhole()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // Each row builds its own context from the fixed skin's bin folder.
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    QCOMPARE(ctx.GetStyleValue(key, QStringLiteral("OEMStyle.conf")), value);
}

void TestSkinReaders::fileNamesStayInsideTheSkinFolders()
{
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    const QString key = QStringLiteral("/MultiView/POP_BKGround");
    QVERIFY(!ctx.GetStyleValue(key, QStringLiteral("OEMStyle.conf")).isEmpty());
    // The file must be a bare name inside the resources folder. A relative path that leaves it, an
    // absolute path to the same file, and a path into a subfolder all give an empty string.
    QCOMPARE(ctx.GetStyleValue(key, QStringLiteral("../Resources/OEMStyle.conf")), QString());
    QCOMPARE(ctx.GetStyleValue(key, kFull + QStringLiteral("/Resources/OEMStyle.conf")), QString());
    QCOMPARE(ctx.GetStyleValue(QStringLiteral("/Plain/Normal"), QStringLiteral("buttons/PicSetting.Conf")), QString());
    // PathInFolder gives an empty string both for an empty folder and for the name "..".
    QCOMPARE(CSkinIniFile::PathInFolder(QString(), QStringLiteral("OEMStyle.conf")), QString());
    QCOMPARE(CSkinIniFile::PathInFolder(QStringLiteral("/r"), QStringLiteral("..")), QString());
}

void TestSkinReaders::oemMetricsFromFile()
{
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    // Resources is found beside bin, and buttons and icons sit directly under it.
    QCOMPARE(ctx.strResourcesDir, QDir(kFull + QStringLiteral("/Resources")).absolutePath());
    QCOMPARE(ctx.strButtonsDir, ctx.strResourcesDir + QStringLiteral("/buttons"));
    QCOMPARE(ctx.strIconsDir, ctx.strResourcesDir + QStringLiteral("/icons"));

    QCOMPARE(ctx.rgbMainFont, qRgb(1, 2, 3));
    // The main font and border colours are also kept as rgb(r,g,b); text with a trailing
    // semicolon, ready to paste into a style sheet.
    QCOMPARE(ctx.strMainFontStyle, QStringLiteral("rgb(1,2,3);"));
    QCOMPARE(ctx.rgbSideItem, qRgb(4, 5, 6));
    QCOMPARE(ctx.rgbSideItemSel, qRgb(7, 8, 9));
    QCOMPARE(ctx.rgbSubSideItem, qRgb(10, 11, 12));
    QCOMPARE(ctx.rgbSubSideItemSel, qRgb(13, 14, 15));
    QCOMPARE(ctx.nSideWidth, 2);
    QCOMPARE(ctx.rgbBorder, qRgb(16, 17, 18));
    QCOMPARE(ctx.strBorderStyle, QStringLiteral("rgb(16,17,18);"));
    QCOMPARE(ctx.nSubSideItemBorder, 3);
    QCOMPARE(ctx.rgbSubSideItemBorder, qRgb(0, 0, 255));

    // Outputs start at -1, so any the getters left untouched would show up in the comparison.
    int l = -1, t = -1, r = -1, b = -1, space = -1;
    ctx.GetMainMargins(&l, &t, &r, &b);
    ctx.GetMainSpacing(&space);
    QCOMPARE((QList<int>{l, t, r, b, space}), (QList<int>{5, 6, 7, 8, 9}));
    QCOMPARE(ctx.nLeftRight, 1);
    QCOMPARE(ctx.nMainSideWidth, 240);
    // Written left:top:right:bottom, kept as left, right, top, bottom.
    QCOMPARE(ctx.mainSideMargins.left, 1);
    QCOMPARE(ctx.mainSideMargins.top, 2);
    QCOMPARE(ctx.mainSideMargins.right, 3);
    QCOMPARE(ctx.mainSideMargins.bottom, 4);
    // Usable width inside the main side panel: 240 minus left 1 and right 3 is 236.
    QCOMPARE(ctx.nMainSideWidth - ctx.mainSideMargins.left - ctx.mainSideMargins.right, 236);
    QCOMPARE(ctx.nPlaybackSideWidth, 260);
    QCOMPARE((QList<int>{ctx.playbackSideMargins.left, ctx.playbackSideMargins.top, ctx.playbackSideMargins.right,
                         ctx.playbackSideMargins.bottom}),
             (QList<int>{11, 12, 13, 14}));

    // The system button size and the single button size come from two separate SYS_BUTTON keys.
    QCOMPARE(QSize(ctx.nSysButtonWidth, ctx.nSysButtonHeight), QSize(120, 24));
    QCOMPARE(QSize(ctx.nSingleButtonWidth, ctx.nSingleButtonHeight), QSize(30, 22));
    QCOMPARE(ctx.nSysButtonSpace, 4);
    // Only 0 and 1 select a border text; 2 and -1 give an empty string.
    QCOMPARE(ctx.GetBorderStyle(2), QString());
    QCOMPARE(ctx.GetBorderStyle(-1), QString());
}

void TestSkinReaders::borderTexts_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("sideText");
    QTest::addColumn<QString>("subText");
    const QString left = QStringLiteral("border-left:2px solid rgb(0,0,255);");
    const QString right = QStringLiteral("border-right:2px solid rgb(0,0,255);");
    const QString top = QStringLiteral("border-top:2px solid rgb(0,0,255);");
    const QString bottom = QStringLiteral("border-bottom:2px solid rgb(0,0,255);");
    // Flags are written left:top:right:bottom, but the text lists sides as left, right, top,
    // bottom. For example, 0:1:1:0 sets top and right and comes out as right then top.
    QTest::newRow("left then bottom; right before top") << "1:0:0:1" << "0:1:1:0" << left + bottom << right + top;
    QTest::newRow("all four in order left right top bottom")
        << "1:1:1:1" << "" << left + right + top + bottom << "";
    // A value with no colon gives nothing, and so does an all-zero value.
    QTest::newRow("no colon gives nothing") << "1" << "0:0:0:0" << "" << "";
    // With fewer than four flags, the last one fills the rest. 0:1 reads as 0:1:1:1, giving right,
    // top and bottom; 1:0 reads as 1:0:0:0, giving left only.
    QTest::newRow("short form repeats the last flag") << "0:1" << "1:0" << right + top + bottom << left;
}

void TestSkinReaders::borderTexts()
{
    QFETCH(QString, side);
    QFETCH(QString, sub);
    QFETCH(QString, sideText);
    QFETCH(QString, subText);
    TempSkin skin;
    // Only the BOLDER section is written. Its sidewidth of 2 and colour 0:0:255 appear in every
    // expected text as 2px solid rgb(0,0,255).
    skin.write(QStringLiteral("Resources/OEMStyle.conf"),
               QStringLiteral("[BOLDER]\nsidewidth=2\nsideborder_color=0:0:255\nsideborder=%1\nsubsideborder=%2\n")
                   .arg(side, sub)
                   .toUtf8());
    CAppContext ctx(skin.appDir());
    // Index 0 is built from sideborder, and index 1 from subsideborder.
    QCOMPARE(ctx.GetBorderStyle(0), sideText);
    QCOMPARE(ctx.GetBorderStyle(1), subText);
}

void TestSkinReaders::missingFilesGiveDefaults()
{
    // Runs with empty Resources folders and with no Resources folder at all. Both cases give the
    // same defaults, and strResourcesDir is empty only in the second.
    for (bool withResources : {true, false}) {
        TempSkin skin(withResources);
        CAppContext ctx(skin.appDir());
        QCOMPARE(ctx.strResourcesDir.isEmpty(), !withResources);
        // Missing colours fall back to rgb(10,10,10) and missing numbers to 0. The PTZ pad keeps
        // 127 by 127 while its radii become 0.
        QCOMPARE(ctx.rgbMainFont, qRgb(10, 10, 10));
        QCOMPARE(ctx.strMainFontStyle, QStringLiteral("rgb(10,10,10);"));
        QCOMPARE(ctx.rgbSubSideItemSel, qRgb(10, 10, 10));
        QCOMPARE(ctx.strBorderStyle, QStringLiteral("rgb(10,10,10);"));
        QCOMPARE(ctx.GetBorderStyle(0), QString());
        QCOMPARE(ctx.GetBorderStyle(1), QString());
        QCOMPARE(ctx.nSideWidth, 0);
        QCOMPARE(ctx.nMainSideWidth, 0);
        QCOMPARE(ctx.mainSideMargins.right, 0);
        QCOMPARE(ctx.nSysButtonWidth, 0);
        QCOMPARE(ctx.nSysButtonSpace, 0);
        QCOMPARE(QSize(ctx.nPtzPadWidth, ctx.nPtzPadHeight), QSize(127, 127));
        QCOMPARE(ctx.nPtzOuterRadius, 0);
        QCOMPARE(ctx.nPtzInnerRadius, 0);
        QCOMPARE(ctx.GetStyleValue(QStringLiteral("/MultiView/POP_BKGround"), QStringLiteral("OEMStyle.conf")),
                 QString());
        QCOMPARE(ctx.GetOemType(), 0);
    }
}

void TestSkinReaders::ptzPad_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<int>>("expected"); // width, height, outer, inner
    // Rows are PicSetting.Conf contents. Size is written width:height, and only a value with a
    // colon replaces the 127 by 127 default; a missing radius is simply 0.
    QTest::newRow("given") << QByteArray("[PTZ_DIRECTION]\nsize=150:140\noutRadious=70\ninRadious=30\n")
                           << QList<int>{150, 140, 70, 30};
    QTest::newRow("missing radius is 0, not the default")
        << QByteArray("[PTZ_DIRECTION]\nsize=150:140\ninRadious=30\n") << QList<int>{150, 140, 0, 30};
    QTest::newRow("size without colon keeps 127") << QByteArray("[PTZ_DIRECTION]\nsize=150\n")
                                                 << QList<int>{127, 127, 0, 0};
}

void TestSkinReaders::ptzPad()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<int>, expected);
    TempSkin skin;
    skin.write(QStringLiteral("Resources/buttons/PicSetting.Conf"), content);
    CAppContext ctx(skin.appDir());
    QCOMPARE((QList<int>{ctx.nPtzPadWidth, ctx.nPtzPadHeight, ctx.nPtzOuterRadius, ctx.nPtzInnerRadius}), expected);
}

void TestSkinReaders::oemType_data()
{
    QTest::addColumn<bool>("hasUser");
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<int>("type");
    // OEMType in User/Config.ini is matched exactly: OEM_Talvin gives 1 and OEM_Brova gives 2. A
    // different case, any other value, a missing key or a missing file all give 0.
    QTest::newRow("talvin") << true << QByteArray("[UIStyle]\nOEMType=OEM_Talvin\n") << 1;
    QTest::newRow("brova") << true << QByteArray("[UIStyle]\nOEMType=OEM_Brova\n") << 2;
    QTest::newRow("case differs") << true << QByteArray("[UIStyle]\nOEMType=oem_talvin\n") << 0;
    QTest::newRow("other") << true << QByteArray("[UIStyle]\nOEMType=Standard\n") << 0;
    QTest::newRow("no key") << true << QByteArray("[Basic]\nLanguage=English\n") << 0;
    QTest::newRow("no User folder") << false << QByteArray() << 0;
}

void TestSkinReaders::oemType()
{
    QFETCH(bool, hasUser);
    QFETCH(QByteArray, config);
    QFETCH(int, type);
    TempSkin skin;
    if (hasUser)
        skin.write(QStringLiteral("User/Config.ini"), config);
    CAppContext ctx(skin.appDir());
    QCOMPARE(ctx.GetOemType(), type);
    // The fixed skin reads as type 2 whatever the temporary skin holds, so one context's setting
    // does not leak into another.
    QCOMPARE(CAppContext(kFull + QStringLiteral("/bin")).GetOemType(), 2);
}

void TestSkinReaders::iconPaths()
{
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    const QString icons = ctx.strIconsDir;
    // The path is the icons folder joined to the file name in the section; a file name with a
    // space is kept as it is.
    QCOMPARE(ctx.GetIconPath(QStringLiteral("Warning_tip"), QStringLiteral("MainWnd")),
             icons + QStringLiteral("/warning.png"));
    QCOMPARE(ctx.GetIconPath(QStringLiteral("subItem"), QStringLiteral("bus_subitem")),
             icons + QStringLiteral("/sub item.png"));
    // A key that yields no file name, as titleBack does here, or a section without the key, gives
    // the folder with a trailing slash rather than an empty string.
    QCOMPARE(ctx.GetIconPath(QStringLiteral("titleBack"), QStringLiteral("MainWnd")), icons + QStringLiteral("/"));
    QCOMPARE(ctx.GetIconPath(QStringLiteral("Warning_tip"), QStringLiteral("Other")), icons + QStringLiteral("/"));
}

void TestSkinReaders::treeIconsAreReadOnce()
{
    TempSkin skin;
    struct Key
    {
        const char *name;
        QRgb colour;
    };
    // Each icon gets its own red value, so the sampled centre pixel tells which file it came from.
    const Key keys[] = {{"Area", qRgb(1, 0, 0)},          {"DVRConnected", qRgb(2, 0, 0)},
                        {"DVRDisConnected", qRgb(3, 0, 0)}, {"CameraConnected", qRgb(4, 0, 0)},
                        {"CamearDisconnected", qRgb(5, 0, 0)}, {"CameraRecord", qRgb(6, 0, 0)},
                        {"IPC_norm", qRgb(7, 0, 0)},        {"IPCDiscon", qRgb(8, 0, 0)},
                        {"IPC_open", qRgb(9, 0, 0)},        {"IPC_record", qRgb(10, 0, 0)},
                        {"alarm", qRgb(11, 0, 0)},          {"alarm_norm", qRgb(12, 0, 0)},
                        {"alarm_open", qRgb(13, 0, 0)}};
    QByteArray conf("[MainWnd]\n");
    QHash<QString, QRgb> colourOf;
    for (const Key &k : keys) {
        const QString file = QStringLiteral("%1.png").arg(QLatin1String(k.name));
        skin.picture(QStringLiteral("Resources/icons/") + file, k.colour);
        conf += QByteArray(k.name) + '=' + file.toUtf8() + '\n';
        colourOf.insert(QLatin1String(k.name), k.colour);
    }
    // other.png is not named in the first settings file; it is used only after the file is
    // rewritten below.
    skin.picture(QStringLiteral("Resources/icons/other.png"), qRgb(200, 0, 0));
    skin.write(QStringLiteral("Resources/icons/IconSetting.Conf"), conf);

    CAppContext ctx(skin.appDir());
    // Gives 0 for a missing icon, which matches no colour in the table because qRgb colours are
    // fully opaque.
    auto colourAt = [&](int kind, int state) -> QRgb {
        QIcon *icon = ctx.GetTreeIcon(kind, state);
        return icon ? icon->pixmap(16, 16).toImage().pixel(8, 8) : 0;
    };
    // Rows are kinds 0 to 5 and columns are states 0 to 3; null means no icon for that pair. Kind
    // 2 state 2 reuses CameraConnected, kind 4 state 0 is alarm_open, and kind 5 uses alarm for
    // both of its states.
    const char *table[6][4] = {{"Area", nullptr, nullptr, nullptr},
                               {"DVRConnected", "DVRDisConnected", nullptr, nullptr},
                               {"CameraConnected", "CamearDisconnected", "CameraConnected", "CameraRecord"},
                               {"IPC_norm", "IPCDiscon", "IPC_open", "IPC_record"},
                               {"alarm_open", "alarm_norm", nullptr, nullptr},
                               {"alarm", "alarm", nullptr, nullptr}};
    for (int kind = 0; kind < 6; ++kind) {
        for (int state = 0; state < 4; ++state) {
            const char *key = table[kind][state];
            if (!key) {
                QVERIFY2(!ctx.GetTreeIcon(kind, state), qPrintable(QStringLiteral("%1,%2").arg(kind).arg(state)));
                continue;
            }
            QCOMPARE(colourAt(kind, state), colourOf.value(QLatin1String(key)));
        }
    }
    // The table has 15 non-null cells; the two kind 5 cells share one icon, which leaves 14.
    QCOMPARE(ctx.treeIcons.size(), 14);
    // The camera's state 2 has an icon object of its own; the two alarm cells share one.
    QVERIFY(ctx.GetTreeIcon(2, 0) != ctx.GetTreeIcon(2, 2));
    QCOMPARE(ctx.GetTreeIcon(5, 0), ctx.GetTreeIcon(5, 1));
    // Kinds past 5, and states below 0 or above 3, give null.
    QVERIFY(!ctx.GetTreeIcon(6, 0));
    QVERIFY(!ctx.GetTreeIcon(0, -1));
    QVERIFY(!ctx.GetTreeIcon(0, 4));

    // Editing the file changes later look-ups but not the tree icons.
    skin.write(QStringLiteral("Resources/icons/IconSetting.Conf"), "[MainWnd]\nArea=other.png\n");
    // GetIconPath sees the rewritten Area entry right away, so it reads the file again rather than
    // reusing the first read.
    QCOMPARE(ctx.GetIconPath(QStringLiteral("Area"), QStringLiteral("MainWnd")),
             ctx.strIconsDir + QStringLiteral("/other.png"));
    QCOMPARE(colourAt(0, 0), qRgb(1, 0, 0));
    // Reloading replaces them (and frees the old ones).
    ctx.LoadTreeIcons();
    // After LoadTreeIcons, kind 0 shows other.png's red of 200. The count stays 14, so the new
    // icons replaced the old ones rather than adding to them.
    QCOMPARE(colourAt(0, 0), qRgb(200, 0, 0));
    QCOMPARE(ctx.treeIcons.size(), 14);
}

void TestSkinReaders::pictureButtonStyle_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QStringList>("images");
    QTest::addColumn<QStringList>("colours"); // empty: not set
    QTest::addColumn<QSize>("size");          // (-1,-1): left alone
    const QStringList plain{"n.png", "h.png", "c.png", "d.png"};
    const QStringList colours{"rgb(255,0,16);", "rgb(1,1,1);", "rgb(2,2,2);", "rgb(10,10,10);"};
    QTest::newRow("plain") << "Plain" << false << plain << colours << QSize(81, 31);
    // A button that reports itself checkable also gets the four check pictures, eight in all.
    QTest::newRow("checkable takes eight") << "Plain" << true
                                           << plain + QStringList{"cn.png", "ch.png", "cc.png", "cd.png"} << colours
                                           << QSize(81, 31);
    QTest::newRow("no FontNormal keeps the button's colours, zero width leaves the size")
        << "NoFontNormal" << false << QStringList{"n.png", "", "", ""} << QStringList() << QSize(-1, -1);
    QTest::newRow("size without colon") << "NoColon" << false << QStringList{"n.png", "", "", ""} << QStringList()
                                        << QSize(-1, -1);
    // A missing group still gives four (empty) pictures, but sets no colours and no size.
    QTest::newRow("missing group") << "Nothing" << false << QStringList{"", "", "", ""} << QStringList()
                                   << QSize(-1, -1);
}

void TestSkinReaders::pictureButtonStyle()
{
    QFETCH(QString, group);
    QFETCH(bool, checkable);
    QFETCH(QStringList, images);
    QFETCH(QStringList, colours);
    QFETCH(QSize, size);
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    FakeButton button;
    button.checkable = checkable;
    ctx.SetPictureButtonStyle(&button, group, QStringLiteral("PicSetting.Conf"));
    QStringList expected;
    // Every name is joined to the buttons folder, so an empty name becomes the folder with a
    // trailing slash.
    for (const QString &name : images)
        expected << ctx.strButtonsDir + QLatin1Char('/') + name;
    QCOMPARE(button.images, expected);
    QCOMPARE(button.coloursSet, !colours.isEmpty());
    QCOMPARE(button.colours, colours);
    QCOMPARE(button.size, size);
    // A null button is accepted; the call has to return without touching anything.
    ctx.SetPictureButtonStyle(nullptr, group, QStringLiteral("PicSetting.Conf"));
}

void TestSkinReaders::toolButtonStyle_data()
{
    QTest::addColumn<QString>("group");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("bordered");
    QTest::addColumn<QString>("pressed");
    QTest::addColumn<QString>("normalColour");
    QTest::addColumn<QString>("hoverColour");
    QTest::addColumn<QSize>("size");
    // pressed is the picture used for :pressed and :checked. A plain button takes it from Click,
    // and a checkable one from Check.
    QTest::newRow("plain uses Click") << "Plain" << false << true << "c.png"
                                      << "rgb(255,0,16);" << "rgb(1,1,1);" << QSize(81, 31);
    QTest::newRow("checkable uses Check") << "Plain" << true << false << "k.png"
                                          << "rgb(255,0,16);" << "rgb(1,1,1);" << QSize(81, 31);
    // Without FontNormal, the normal colour is the main font's rgb(1,2,3);. A size of 0:30 is
    // written out even though its width is 0, whereas SetPictureButtonStyle leaves such a size
    // alone.
    QTest::newRow("colours fall back to the main font, zero width is written")
        << "NoFontNormal" << false << false << "" << "rgb(1,2,3);" << "rgb(1,1,1);" << QSize(0, 30);
    // Without a colon in size, w and h keep their starting value of -5, and both colours fall back
    // to the main font.
    QTest::newRow("size without colon leaves the outputs")
        << "NoColon" << false << false << "" << "rgb(1,2,3);" << "rgb(1,2,3);" << QSize(-5, -5);
}

void TestSkinReaders::toolButtonStyle()
{
    QFETCH(QString, group);
    QFETCH(bool, checkable);
    QFETCH(bool, bordered);
    QFETCH(QString, pressed);
    QFETCH(QString, normalColour);
    QFETCH(QString, hoverColour);
    QFETCH(QSize, size);
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    const QString dir = ctx.strButtonsDir + QLatin1Char('/');
    int w = -5;
    int h = -5;
    const QString style = ctx.GetToolButtonStyle(group, &w, &h, checkable, bordered, QStringLiteral("PicSetting.Conf"));
    const QString normal = QStringLiteral("n.png");
    // Only the Plain group names a Hover picture; for the others the hover URL is just the folder.
    const QString hover = group == QLatin1String("Plain") ? QStringLiteral("h.png") : QString();
    // When Disable is missing, the disabled state reuses the normal picture so the button keeps a
    // background.
    const QString disabled = group == QLatin1String("Plain") ? QStringLiteral("d.png") : normal;
    // Hover and disabled reuse the normal colour, while pressed and checked use the hover colour.
    // bordered picks a 1px or 0px border in the fixed skin's border colour, and the doubled
    // semicolon comes from strBorderStyle already ending in one.
    const QString expected =
        QStringLiteral(" QToolButton{background-image:url(\"") + dir + normal + QStringLiteral("\");color:") + normalColour
        + QStringLiteral(";border:") + (bordered ? QStringLiteral("1") : QStringLiteral("0"))
        + QStringLiteral("px solid rgb(16,17,18);;border-radius:4px;}QToolButton:hover{background-image:url(\"") + dir
        + hover + QStringLiteral("\");color:") + normalColour
        + QStringLiteral(";}QToolButton:pressed{background-image:url(\"") + dir + pressed + QStringLiteral("\");color:")
        + hoverColour + QStringLiteral(";}QToolButton:disabled{background-image:url(\"") + dir + disabled
        + QStringLiteral("\");color:") + normalColour + QStringLiteral(";}QToolButton:checked{background-image:url(\"")
        + dir + pressed + QStringLiteral("\");color:") + hoverColour + QStringLiteral(";}");
    QCOMPARE(style, expected);
    QCOMPARE(QSize(w, h), size);
    // Null outputs are allowed.
    ctx.GetToolButtonStyle(group, nullptr, nullptr, checkable, bordered, QStringLiteral("PicSetting.Conf"));
}

void TestSkinReaders::checkButtonStyle()
{
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    const QString dir = ctx.strButtonsDir + QLatin1Char('/');
    int start = -1;
    QRgb normal = 0;
    QRgb checked = 0;
    QString style =
        ctx.GetCheckButtonStyle(QStringLiteral("Header"), &start, &normal, &checked, QStringLiteral("PicSetting.Conf"));
    // The normal colour comes from the group, while the checked colour is the main font colour.
    QCOMPARE(start, 22);
    QCOMPARE(normal, qRgb(20, 30, 40));
    QCOMPARE(checked, qRgb(1, 2, 3)); // the main font colour
    // The width and the fixed height come from the group's size, here 37 wide and 19 high. Unlike
    // the tool button style, this sheet carries no colours and no border.
    QCOMPARE(style, QStringLiteral(" QToolButton{background-image:url(\"") + dir
                        + QStringLiteral("header.png\");min-width:37;max-height:19;min-height:19;}"
                                         "QToolButton:hover{background-image:url(\"")
                        + dir + QStringLiteral("header_h.png\");}QToolButton:checked{background-image:url(\"") + dir
                        + QStringLiteral("header_c.png\");}QToolButton:disabled{background-image:url(\"") + dir
                        + QStringLiteral("header_d.png\");}"));

    // No picture, no fontStart: 10 and a 0 by 0 size.
    style = ctx.GetCheckButtonStyle(QStringLiteral("Plain"), &start, &normal, &checked, QStringLiteral("PicSetting.Conf"));
    QCOMPARE(start, 10);
    // Plain has a FontNormal, yet normal comes back as the main font colour, so the check button
    // style does not read FontNormal.
    QCOMPARE(normal, qRgb(1, 2, 3));
    QVERIFY(style.contains(QStringLiteral("min-width:0;max-height:0;min-height:0;")));
}

void TestSkinReaders::picturesShowFromAnyInstallFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("client");
    // Each row puts into the install path characters that are special inside a style-sheet url():
    // spaces, parentheses, quotes and a backslash.
    QTest::newRow("space and parentheses") << QStringLiteral("Program Files (x86)/client");
    QTest::newRow("closing parenthesis") << QStringLiteral("a)b");
    QTest::newRow("apostrophe") << QStringLiteral("O'Neil's client");
    QTest::newRow("double quote") << QStringLiteral("the \"client\"");
    QTest::newRow("backslash") << QStringLiteral("back\\slash");
}

// The style sheets built from the skin show their pictures wherever the
// client is installed.
void TestSkinReaders::picturesShowFromAnyInstallFolder()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    // The root contains the row's folder name, so every picture URL in the sheets contains it too.
    const QString root = dir.path() + QLatin1Char('/') + folder;
    QVERIFY(QDir().mkpath(root + QStringLiteral("/Resources/buttons")));
    QFile conf(root + QStringLiteral("/Resources/buttons/PicSetting.Conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // Every state names n.png, so the sampled pixel is the same whichever state the button draws.
    conf.write("[Plain]\nNormal=n.png\nHover=n.png\nClick=n.png\nCheck=n.png\nDisable=n.png\nsize=40:40\n");
    conf.close();
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(qRgb(200, 10, 20));
    QVERIFY(picture.save(root + QStringLiteral("/Resources/buttons/n.png")));

    CAppContext ctx(root + QStringLiteral("/bin"));
    // Both builders get null outputs; only the returned sheets are used.
    const QString styles[] = {
        ctx.GetToolButtonStyle(QStringLiteral("Plain"), nullptr, nullptr, false, false, QStringLiteral("PicSetting.Conf")),
        ctx.GetCheckButtonStyle(QStringLiteral("Plain"), nullptr, nullptr, nullptr, QStringLiteral("PicSetting.Conf")),
    };
    for (const QString &style : styles) {
        QToolButton button;
        // The border is removed, so the sampled centre pixel comes from the background picture.
        button.setStyleSheet(style + QStringLiteral("QToolButton{border:0px;}"));
        button.resize(40, 40);
        const QImage shown = button.grab().toImage();
        // The centre of the 40 by 40 button must show the picture's colour, which proves the URL
        // resolved.
        QCOMPARE(shown.pixel(20, 20), qRgb(200, 10, 20));
    }
}

void TestSkinReaders::disabledButtonsShowTheirDisabledPicture_data()
{
    QTest::addColumn<bool>("checkStyle");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QRgb>("disabledColour");
    const QRgb normal = qRgb(200, 10, 20);
    const QRgb disabled = qRgb(90, 90, 90);
    QTest::newRow("tool button") << false << "WithDisable" << disabled;
    QTest::newRow("check button") << true << "WithDisable" << disabled;
    // Without a Disable key, a disabled button must still show the normal picture's colour.
    QTest::newRow("tool button, no disabled picture") << false << "NoDisable" << normal;
    QTest::newRow("check button, no disabled picture") << true << "NoDisable" << normal;
}

// A disabled button shows the skin's disabled picture; a group that names
// none keeps its normal picture rather than losing its background.
void TestSkinReaders::disabledButtonsShowTheirDisabledPicture()
{
    QFETCH(bool, checkStyle);
    QFETCH(QString, group);
    QFETCH(QRgb, disabledColour);
    TempSkin skin;
    // Every state in both groups names n.png, and only WithDisable names d.png for Disable, so the
    // disabled colour alone tells the groups apart.
    skin.write(QStringLiteral("Resources/buttons/PicSetting.Conf"),
               "[WithDisable]\nNormal=n.png\nHover=n.png\nClick=n.png\nCheck=n.png\nChecked=n.png\n"
               "Disable=d.png\nsize=40:40\n"
               "[NoDisable]\nNormal=n.png\nHover=n.png\nClick=n.png\nCheck=n.png\nChecked=n.png\nsize=40:40\n");
    // The pictures are written here rather than with TempSkin::picture, because that makes 16 by
    // 16 images and these buttons are 40 by 40.
    for (const auto &[name, colour] : {std::pair{"n.png", qRgb(200, 10, 20)}, std::pair{"d.png", qRgb(90, 90, 90)}}) {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(colour);
        QVERIFY(picture.save(skin.dir.path() + QStringLiteral("/Resources/buttons/") + QLatin1String(name)));
    }
    CAppContext ctx(skin.appDir());
    const QString conf = QStringLiteral("PicSetting.Conf");
    const QString style = checkStyle ? ctx.GetCheckButtonStyle(group, nullptr, nullptr, nullptr, conf)
                                     : ctx.GetToolButtonStyle(group, nullptr, nullptr, false, false, conf);
    QToolButton button;
    button.setStyleSheet(style + QStringLiteral("QToolButton{border:0px;}"));
    button.resize(40, 40);
    // While enabled, both groups show the normal picture.
    QCOMPARE(button.grab().toImage().pixel(20, 20), qRgb(200, 10, 20));
    button.setEnabled(false);
    QCOMPARE(button.grab().toImage().pixel(20, 20), disabledColour);
}

void TestSkinReaders::buttonImagePaths()
{
    CAppContext ctx(kFull + QStringLiteral("/bin"));
    const QString dir = ctx.strButtonsDir + QLatin1Char('/');
    QString n, h, c, d;
    ctx.GetButtonImagePaths(QStringLiteral("Plain"), &n, &h, &c, &d, QStringLiteral("PicSetting.Conf"));
    // The third output is kd.png, not the c.png that GetToolButtonStyle uses for Click in the same
    // group, so it is read from a different key.
    QCOMPARE((QStringList{n, h, c, d}),
             (QStringList{dir + "n.png", dir + "h.png", dir + "kd.png", dir + "d.png"}));
    // Null outputs are skipped, so only the first and third paths are filled here.
    ctx.GetButtonImagePaths(QStringLiteral("PTZ_DIRECTION"), &n, nullptr, &c, nullptr, QStringLiteral("PicSetting.Conf"));
    QCOMPARE(n, dir + QStringLiteral("pad.png"));
    // PTZ_DIRECTION gives no third picture, so that output is just the folder with a trailing
    // slash.
    QCOMPARE(c, dir);
}

QTEST_MAIN(TestSkinReaders)
#include "tst_skinreaders.moc"

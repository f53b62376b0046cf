// CAppContext: the metrics read once from OEMStyle.conf (colours, borders,
// margins, system buttons) and the PTZ pad entry of PicSetting.Conf.

#include "core/appcontext/AppContext.h"
#include "core/skin/SkinIniFile.h"
#include "core/skin/SkinText.h"
#include "core/util/TextUtil.h"

namespace {

const QString kOemFile = QStringLiteral("OEMStyle.conf");

// The side border text: one piece per set flag, in the order left, right,
// top, bottom. The colour text ends in ";", which separates the pieces.
QString BuildBorder(const QString &flags, int width, const QString &colour)
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    ParseRgbTriple(flags, &left, &top, &right, &bottom);
    const QString piece = QStringLiteral("border-%1:%2px solid %3");
    QString out;
    if (left)
        out += piece.arg(QStringLiteral("left"), QString::number(width), colour);
    if (right)
        out += piece.arg(QStringLiteral("right"), QString::number(width), colour);
    if (top)
        out += piece.arg(QStringLiteral("top"), QString::number(width), colour);
    if (bottom)
        out += piece.arg(QStringLiteral("bottom"), QString::number(width), colour);
    return out;
}

} // namespace

void CAppContext::LoadFontColors()
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strResourcesDir, kOemFile));
    const QString main = file.Value(QStringLiteral("FONT/maincolor"));
    rgbMainFont = ParseRgbText(main);
    strMainFontStyle = RgbTextToStyle(main);
    rgbSideItem = ParseRgbText(file.Value(QStringLiteral("FONT/sideitem_color")));
    rgbSideItemSel = ParseRgbText(file.Value(QStringLiteral("FONT/sideitem_selColor")));
    rgbSubSideItem = ParseRgbText(file.Value(QStringLiteral("FONT/subsideitem_color")));
    rgbSubSideItemSel = ParseRgbText(file.Value(QStringLiteral("FONT/subsideitem_selcolor")));
}

void CAppContext::LoadBorderStyle()
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strResourcesDir, kOemFile));
    nSideWidth = file.IntValue(QStringLiteral("BOLDER/sidewidth"));
    const QString border = file.Value(QStringLiteral("BOLDER/bordercolor"));
    rgbBorder = ParseRgbText(border);
    strBorderStyle = RgbTextToStyle(border);

    const QString sideColourText = file.Value(QStringLiteral("BOLDER/sideborder_color"));
    const QString sideColour = RgbTextToStyle(sideColourText);
    strSideBorder = BuildBorder(file.Value(QStringLiteral("BOLDER/sideborder")), nSideWidth, sideColour);
    strSubSideBorder = BuildBorder(file.Value(QStringLiteral("BOLDER/subsideborder")), nSideWidth, sideColour);
    nSubSideItemBorder = file.IntValue(QStringLiteral("BOLDER/subsideitemborder"));
    rgbSubSideItemBorder = ParseRgbText(sideColourText);
}

void CAppContext::LoadMainLayout()
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strResourcesDir, kOemFile));
    nMarginLeft = file.IntValue(QStringLiteral("MAININTERFACR_SEG/marginleft"));
    nMarginTop = file.IntValue(QStringLiteral("MAININTERFACR_SEG/margintop"));
    nMarginRight = file.IntValue(QStringLiteral("MAININTERFACR_SEG/marginright"));
    nMarginBottom = file.IntValue(QStringLiteral("MAININTERFACR_SEG/marginbottom"));
    nSpace = file.IntValue(QStringLiteral("MAININTERFACR_SEG/space"));
    nLeftRight = file.IntValue(QStringLiteral("MAININTERFACR_SEG/leftright"));
    nMainSideWidth = file.IntValue(QStringLiteral("MAININTERFACR_SEG/mainSideWidth"));
    nPlaybackSideWidth = file.IntValue(QStringLiteral("MAININTERFACR_SEG/playbackSideWidth"));
    // Written left:top:right:bottom, kept as left, right, top, bottom.
    ParseRgbTriple(file.Value(QStringLiteral("MAININTERFACR_SEG/mainSideContentMargin")),
                               &mainSideMargins.left, &mainSideMargins.top, &mainSideMargins.right,
                               &mainSideMargins.bottom);
    ParseRgbTriple(file.Value(QStringLiteral("MAININTERFACR_SEG/playbackSideContentMargin")),
                               &playbackSideMargins.left, &playbackSideMargins.top, &playbackSideMargins.right,
                               &playbackSideMargins.bottom);
}

void CAppContext::LoadPtzPadSize()
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strButtonsDir, QStringLiteral("PicSetting.Conf")));
    QString w;
    QString h;
    if (SplitAtColon(file.Value(QStringLiteral("PTZ_DIRECTION/size")), &w, &h) == 0) {
        nPtzPadWidth = w.trimmed().toInt();
        nPtzPadHeight = h.trimmed().toInt();
    }
    nPtzOuterRadius = file.IntValue(QStringLiteral("PTZ_DIRECTION/outRadious"));
    nPtzInnerRadius = file.IntValue(QStringLiteral("PTZ_DIRECTION/inRadious"));
}

void CAppContext::LoadSysButtonSize()
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strResourcesDir, kOemFile));
    QString w;
    QString h;
    if (SplitAtColon(file.Value(QStringLiteral("SYS_BUTTON/size")), &w, &h) == 0) {
        nSysButtonWidth = w.trimmed().toInt();
        nSysButtonHeight = h.trimmed().toInt();
    }
    if (SplitAtColon(file.Value(QStringLiteral("SYS_BUTTON/singlesize")), &w, &h) == 0) {
        nSingleButtonWidth = w.trimmed().toInt();
        nSingleButtonHeight = h.trimmed().toInt();
    }
    nSysButtonSpace = file.IntValue(QStringLiteral("SYS_BUTTON/space"));
}

void CAppContext::GetMainMargins(int *left, int *top, int *right, int *bottom) const
{
    if (left)
        *left = nMarginLeft;
    if (top)
        *top = nMarginTop;
    if (right)
        *right = nMarginRight;
    if (bottom)
        *bottom = nMarginBottom;
}

void CAppContext::GetMainSpacing(int *space) const
{
    if (space)
        *space = nSpace;
}

QString CAppContext::GetBorderStyle(int which) const
{
    if (which == 0)
        return strSideBorder;
    if (which == 1)
        return strSubSideBorder;
    return QString();
}

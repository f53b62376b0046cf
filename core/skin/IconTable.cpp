// CAppContext: the icon table (IconSetting.Conf) with the device-tree icons,
// and the button pictures and style sheets of PicSetting.Conf.

#include "core/appcontext/AppContext.h"
#include "core/skin/PictureButtonSkin.h"
#include "core/skin/SkinIniFile.h"
#include "core/skin/SkinText.h"
#include "core/util/TextUtil.h"

#include <QIcon>
#include <QImageReader>

namespace {

// Name of the icon table file, read from strIconsDir by LoadTreeIcons and GetIconPath.
const QString kIconFile = QStringLiteral("IconSetting.Conf");

// The skin folder, "/" and the value of group/key; a missing key gives the
// folder followed by "/".
QString PicturePath(const QString &dir, const CSkinIniFile &file, const QString &group, const QString &key)
{
    // The INI key is "group/key": for group "MainWnd" and key "Area" the value of "MainWnd/Area"
    // is appended to dir and "/".
    return dir + QLatin1Char('/') + file.Value(group + QLatin1Char('/') + key);
}

// The picture a disabled button shows: the group's own, else its normal one
// (a rule naming no picture would leave a disabled button without any).
QString DisabledPicturePath(const QString &dir, const CSkinIniFile &file, const QString &group)
{
    // An empty value counts as missing, so a "Disable" entry left blank also falls back to the
    // Normal picture.
    const QString key = group + QStringLiteral("/Disable");
    return file.Value(key).isEmpty() ? PicturePath(dir, file, group, QStringLiteral("Normal"))
                                     : PicturePath(dir, file, group, QStringLiteral("Disable"));
}

} // namespace

// Every cell is reset to -1, which GetTreeIcon turns into null.
void CAppContext::ClearTreeIcons()
{
    // treeIcons owns its QIcon pointers, so they are deleted before the list is emptied.
    qDeleteAll(treeIcons);
    treeIcons.clear();
    for (auto &row : treeIconTable)
        for (int &cell : row)
            cell = -1;
}

// Rebuilds the device-tree icons from the "MainWnd" group of IconSetting.Conf;
// treeIconTable[kind][state] holds an index into treeIcons.
void CAppContext::LoadTreeIcons()
{
    // Clearing first frees the icons of a previous load before new ones are appended.
    ClearTreeIcons();
    // name is the key under MainWnd; kind and state pick the table cell that the icon fills.
    struct Cell
    {
        const char *name;
        int kind;
        int state;
    };
    // Load order of the icons; each cell gets an icon object of its own.
    static const Cell cells[] = {
        {"Area", 0, 0},
        {"DVRConnected", 1, 0},
        {"DVRDisConnected", 1, 1},
        {"CameraConnected", 2, 0},
        {"CamearDisconnected", 2, 1},
        {"CameraConnected", 2, 2},
        {"CameraRecord", 2, 3},
        {"IPC_norm", 3, 0},
        {"IPCDiscon", 3, 1},
        {"IPC_open", 3, 2},
        {"IPC_record", 3, 3},
        {"alarm_norm", 4, 1},
        {"alarm_open", 4, 0},
        {"alarm", 5, 0},
    };
    const QString group = QStringLiteral("MainWnd");
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strIconsDir, kIconFile));
    // Each pass appends one icon, so its index is the size minus 1: "Area" gets 0 and the
    // fourteenth cell, "alarm", gets 13. "CameraConnected" appears twice, so cells [2][0] and
    // [2][2] hold separate QIcon objects made from the same picture.
    for (const Cell &cell : cells) {
        treeIcons.append(new QIcon(PicturePath(strIconsDir, file, group, QLatin1String(cell.name))));
        treeIconTable[cell.kind][cell.state] = treeIcons.size() - 1;
    }
    // Both alarm states share the last icon.
    treeIconTable[5][1] = treeIcons.size() - 1;
}

// Returns the cell's icon, or null for a kind outside 0..5, a state outside 0..3 or a cell left at
// -1; the pointer is deleted by the next ClearTreeIcons or LoadTreeIcons.
QIcon *CAppContext::GetTreeIcon(int kind, int state) const
{
    if (kind < 0 || kind >= 6 || state < 0 || state >= 4)
        return nullptr;
    // Cells that LoadTreeIcons never sets, such as [0][1], stay -1 and give null.
    const int index = treeIconTable[kind][state];
    if (index < 0 || index >= treeIcons.size())
        return nullptr;
    return treeIcons.at(index);
}

// Resolves one picture of the icon table, under the given group, to a path in strIconsDir.
QString CAppContext::GetIconPath(const QString &name, const QString &group) const
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strIconsDir, kIconFile));
    return PicturePath(strIconsDir, file, group, name);
}

// Gives a picture button its four plain pictures, and four Check pictures as well when it is
// checkable. It also sets font colours when the group has FontNormal, and a fixed size from
// "width:height".
void CAppContext::SetPictureButtonStyle(IPictureButtonSkin *button, const QString &group,
                                        const QString &fileName) const
{
    if (!button)
        return;
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strButtonsDir, fileName));

    static const char *const plain[] = {"Normal", "Hover", "Click", "Disable"};
    static const char *const checked[] = {"CheckNormal", "CheckHover", "CheckClick", "CheckDisable"};
    QStringList images;
    for (const char *key : plain)
        images << PicturePath(strButtonsDir, file, group, QLatin1String(key));
    // A checkable button gets eight paths, the plain states first and the checked ones after them
    // in the same order.
    if (button->IsSkinCheckable()) {
        for (const char *key : checked)
            images << PicturePath(strButtonsDir, file, group, QLatin1String(key));
    }
    button->SetImages(images);

    // Without FontNormal no colours are set at all, even when hover or press colours exist.
    const QString fontNormal = file.Value(group + QStringLiteral("/FontNormal"));
    if (!fontNormal.isEmpty()) {
        QStringList colours;
        colours << RgbTextToStyle(fontNormal)
                << RgbTextToStyle(file.Value(group + QStringLiteral("/FontHover")))
                << RgbTextToStyle(file.Value(group + QStringLiteral("/FontPress")))
                << RgbTextToStyle(file.Value(group + QStringLiteral("/FontDisable")));
        button->SetFontColors(colours);
    }

    QString width;
    QString height;
    // "size" holds "width:height"; for "80:24", w is 80 and h is 24. Only a 0 answer from
    // SplitAtColon leads on.
    if (SplitAtColon(file.Value(group + QStringLiteral("/size")), &width, &height) == 0) {
        const int w = width.trimmed().toInt();
        const int h = height.trimmed().toInt();
        // A size is only applied when both parts are real sizes.
        if (w > 0 && h > 0)
            button->SetSkinFixedSize(w, h);
    }
}

// Each output pointer may be null. Each one given gets the path for its key: the checked picture
// comes from "Checked", unlike GetToolButtonStyle, which uses "Check".
void CAppContext::GetButtonImagePaths(const QString &group, QString *normal, QString *hover, QString *checked,
                                      QString *disabled, const QString &fileName) const
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strButtonsDir, fileName));
    if (normal)
        *normal = PicturePath(strButtonsDir, file, group, QStringLiteral("Normal"));
    if (hover)
        *hover = PicturePath(strButtonsDir, file, group, QStringLiteral("Hover"));
    if (checked)
        *checked = PicturePath(strButtonsDir, file, group, QStringLiteral("Checked"));
    if (disabled)
        *disabled = PicturePath(strButtonsDir, file, group, QStringLiteral("Disable"));
}

// Builds a QToolButton style sheet from the group's pictures and colours. The "size" parts go to
// the out pointers when present; otherwise the pointers stay untouched.
QString CAppContext::GetToolButtonStyle(const QString &group, int *width, int *height, bool checkable,
                                        bool bordered, const QString &fileName) const
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strButtonsDir, fileName));
    const QString normal = PicturePath(strButtonsDir, file, group, QStringLiteral("Normal"));
    const QString hover = PicturePath(strButtonsDir, file, group, QStringLiteral("Hover"));
    // A checkable button uses the "Check" picture when pressed and others use "Click"; the same
    // picture also serves the checked state below.
    const QString pressed =
        PicturePath(strButtonsDir, file, group, checkable ? QStringLiteral("Check") : QStringLiteral("Click"));
    const QString disabled = DisabledPicturePath(strButtonsDir, file, group);

    // Both colours start from the main font style and are replaced by FontNormal or FontHover when
    // the group sets them. Pressed and checked use the hover colour, disabled uses the normal one.
    QString normalColour = strMainFontStyle;
    QString hoverColour = strMainFontStyle;
    const QString fontNormal = file.Value(group + QStringLiteral("/FontNormal"));
    if (!fontNormal.isEmpty())
        normalColour = RgbTextToStyle(fontNormal);
    const QString fontHover = file.Value(group + QStringLiteral("/FontHover"));
    if (!fontHover.isEmpty())
        hoverColour = RgbTextToStyle(fontHover);

    QString w;
    QString h;
    // A part that is not a number gives 0 through toInt; unlike SetPictureButtonStyle, here a 0 is
    // still written out.
    if (SplitAtColon(file.Value(group + QStringLiteral("/size")), &w, &h) == 0) {
        if (width)
            *width = w.trimmed().toInt();
        if (height)
            *height = h.trimmed().toInt();
    }

    // ":disabled" is the pseudo-state Qt knows; a rule under any other name
    // is dropped, and a disabled button would look enabled.
    static const QString pattern = QStringLiteral(
        " QToolButton{background-image:url(%1);color:%2;border:%3px solid %4;border-radius:4px;}"
        "QToolButton:hover{background-image:url(%5);color:%6;}"
        "QToolButton:pressed{background-image:url(%7);color:%8;}"
        "QToolButton:disabled{background-image:url(%9);color:%10;}"
        "QToolButton:checked{background-image:url(%11);color:%12;}");
    using SkinText::CssString;
    // Twelve arguments fill %1 to %12 in order; the border is 1 or 0 pixels wide and coloured by
    // strBorderStyle.
    return SkinText::FillTemplate(pattern, {CssString(normal), normalColour, QString::number(bordered ? 1 : 0),
                                            strBorderStyle, CssString(hover), normalColour, CssString(pressed),
                                            hoverColour, CssString(disabled), normalColour, CssString(pressed),
                                            hoverColour});
}

// Style sheet for a check button sized by its picture. The out values are optional: fontStart
// defaults to 10, and both colours default to rgbMainFont when their keys are empty.
QString CAppContext::GetCheckButtonStyle(const QString &group, int *fontStart, QRgb *fontNormal,
                                         QRgb *fontChecked, const QString &fileName) const
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strButtonsDir, fileName));
    const QString normal = PicturePath(strButtonsDir, file, group, QStringLiteral("Normal"));
    const QString hover = PicturePath(strButtonsDir, file, group, QStringLiteral("Hover"));
    const QString checked = PicturePath(strButtonsDir, file, group, QStringLiteral("Checked"));
    const QString disabled = DisabledPicturePath(strButtonsDir, file, group);

    // These keys start lowercase (fontStart, fontNormal, fontChecked), unlike the FontNormal read
    // by the other styles.
    if (fontStart) {
        const QString start = file.Value(group + QStringLiteral("/fontStart"));
        *fontStart = start.isEmpty() ? 10 : start.trimmed().toInt();
    }
    if (fontNormal) {
        const QString text = file.Value(group + QStringLiteral("/fontNormal"));
        *fontNormal = text.isEmpty() ? rgbMainFont : ParseRgbText(text);
    }
    if (fontChecked) {
        const QString text = file.Value(group + QStringLiteral("/fontChecked"));
        *fontChecked = text.isEmpty() ? rgbMainFont : ParseRgbText(text);
    }

    // The header is sized by its normal picture; only the picture's header is
    // read, so a missing picture simply gives 0 by 0.
    const QSize size = QImageReader(normal).size();
    // An invalid size, from a missing or unreadable picture, gives 0 for both.
    const int pw = size.isValid() ? size.width() : 0;
    const int ph = size.isValid() ? size.height() : 0;

    static const QString pattern = QStringLiteral(
        " QToolButton{background-image:url(%1);min-width:%2;max-height:%3;min-height:%4;}"
        "QToolButton:hover{background-image:url(%5);}"
        "QToolButton:checked{background-image:url(%6);}"
        "QToolButton:disabled{background-image:url(%7);}");
    using SkinText::CssString;
    // The height fills both max-height and min-height, which fixes the button at the picture's
    // height; min-width takes the picture's width.
    return SkinText::FillTemplate(pattern, {CssString(normal), QString::number(pw), QString::number(ph),
                                            QString::number(ph), CssString(hover), CssString(checked),
                                            CssString(disabled)});
}

// Reads one key from a file in strResourcesDir rather than the button or icon folders.
QString CAppContext::GetStyleValue(const QString &key, const QString &fileName) const
{
    const CSkinIniFile file(CSkinIniFile::PathInFolder(strResourcesDir, fileName));
    return file.Value(key);
}

#pragma once
// The process-wide application context. This file holds the resource folders,
// the OEM style type and the skin: the device-tree icon table, the readers of
// IconSetting.Conf and PicSetting.Conf (button pictures and style sheets) and
// the metrics read once from OEMStyle.conf.
//
// Threads: Instance() may be called from any thread (creation is guarded);
// the skin readers and the tree icons are used on the GUI thread. The skin
// metrics are written only by the constructor and read without a lock
// afterwards. Every reader opens its file anew and holds no lock.

#include <QList>
#include <QRgb>
#include <QString>

class QIcon;
class IPictureButtonSkin;

class CAppContext
{
public:
    // The context of the running client, created on the first call from the
    // folders beside the application directory.
    static CAppContext *Instance();
    // Deletes the context made by Instance(), if any.
    static void DestroyInstance();

    // Builds a context whose "../Resources", "../User" are taken relative to
    // appDir (Instance() passes QCoreApplication::applicationDirPath()).
    explicit CAppContext(const QString &appDir);
    ~CAppContext();

    CAppContext(const CAppContext &) = delete;
    CAppContext &operator=(const CAppContext &) = delete;

    int GetOemType() const { return nOemType; }

    // --- icon table and button style sheets (IconSetting.Conf, PicSetting.Conf)
    void LoadTreeIcons();
    // The tree icon of a kind (0-5) and state (0-3); null for an empty cell
    // or an index outside the table.
    QIcon *GetTreeIcon(int kind, int state) const;
    QString GetIconPath(const QString &name, const QString &group) const;
    void SetPictureButtonStyle(IPictureButtonSkin *button, const QString &group, const QString &fileName) const;
    void GetButtonImagePaths(const QString &group, QString *normal, QString *hover, QString *checked,
                             QString *disabled, const QString &fileName) const;
    QString GetToolButtonStyle(const QString &group, int *width, int *height, bool checkable, bool bordered,
                               const QString &fileName) const;
    QString GetCheckButtonStyle(const QString &group, int *fontStart, QRgb *fontNormal, QRgb *fontChecked,
                                const QString &fileName) const;
    QString GetStyleValue(const QString &key, const QString &fileName) const;

    // --- OEM style and picture settings (OEMStyle.conf, PicSetting.Conf)
    void LoadFontColors();
    void LoadBorderStyle();
    void LoadMainLayout();
    void LoadPtzPadSize();
    void LoadSysButtonSize();
    void GetMainMargins(int *left, int *top, int *right, int *bottom) const;
    void GetMainSpacing(int *space) const;
    // 0 the side border text, 1 the sub-side border text, else empty.
    QString GetBorderStyle(int which) const;

    // Resource folders: absolute paths without a trailing "/", empty when the
    // folder does not exist.
    QString strButtonsDir;
    QString strIconsDir;
    QString strResourcesDir;
    // OEM style type: 0 standard, 1 "OEM_Talvin", 2 "OEM_Brova".
    int nOemType = 0;

    // Skin metrics (OEMStyle.conf unless noted).
    QRgb rgbMainFont = qRgb(10, 10, 10);
    QString strMainFontStyle;
    QRgb rgbSideItem = qRgb(10, 10, 10);
    QRgb rgbSideItemSel = qRgb(10, 10, 10);
    QRgb rgbSubSideItem = qRgb(10, 10, 10);
    QRgb rgbSubSideItemSel = qRgb(10, 10, 10);
    QRgb rgbBorder = qRgb(10, 10, 10);
    QString strBorderStyle;
    int nSideWidth = 0;
    QString strSideBorder;
    int nSubSideItemBorder = 0;
    // Border colour of the side-panel tool buttons: the side border colour
    // (BOLDER/sideborder_color).
    QRgb rgbSubSideItemBorder = qRgb(10, 10, 10);
    QString strSubSideBorder;
    int nMarginLeft = 0;
    int nMarginTop = 0;
    int nMarginRight = 0;
    int nMarginBottom = 0;
    int nSpace = 0;
    int nLeftRight = 0;
    int nMainSideWidth = 0;
    struct SideMargins
    {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    SideMargins mainSideMargins;
    int nPlaybackSideWidth = 0;
    SideMargins playbackSideMargins;
    // PicSetting.Conf, group PTZ_DIRECTION.
    int nPtzPadWidth = 127;
    int nPtzPadHeight = 127;
    int nPtzOuterRadius = 62;
    int nPtzInnerRadius = 25;
    int nSysButtonWidth = 0;
    int nSysButtonHeight = 0;
    int nSingleButtonWidth = 0;
    int nSingleButtonHeight = 0;
    int nSysButtonSpace = 0;

    // Device-tree icons: indices into treeIcons per item kind and state, -1
    // for an empty cell. The icons are owned by the context.
    int treeIconTable[6][4];
    QList<QIcon *> treeIcons;

private:
    void ClearTreeIcons();
};

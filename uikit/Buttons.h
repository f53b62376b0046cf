#pragma once
// The client's own buttons: picture buttons dressed from the skin, command
// buttons that report press and release, the side-panel text buttons, and a
// vertical box of item buttons with one current item.
//
// All of them are widgets: created, used and destroyed on the GUI thread only.
// They hold no locks.

#include "core/skin/PictureButtonSkin.h"

#include <QFrame>
#include <QList>
#include <QRgb>
#include <QStringList>
#include <QToolButton>

class QAbstractButton;
class QVBoxLayout;

// A tool button whose whole face is one of eight state pictures, scaled to the
// button, with an optional text colour per state. States: 0 normal, 1 hover,
// 2 pressed, 3 disabled, 4-7 the same while checked.
class CPictureButton : public QToolButton, public IPictureButtonSkin
{
    Q_OBJECT
public:
    explicit CPictureButton(QWidget *parent = nullptr);

    // Pictures by state; 4 for a plain button, 8 for a checkable one.
    void SetImages(const QStringList &images) override;
    // Text colours ("rgb(r,g,b);") of normal, hover, pressed and disabled.
    void SetFontColors(const QStringList &colours) override;
    void ShowState(int state);
    void SetEnabled(bool enable);

    bool IsSkinCheckable() const override { return isCheckable(); }
    void SetSkinFixedSize(int width, int height) override;

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private slots:
    void slot_Toggled(bool checked);

private:
    bool CheckedMode() const { return m_bCheckable && isChecked(); }

    QStringList m_images;
    QStringList m_fontColors;
    bool m_bHovered = false;
    bool m_bPressed = false;
    bool m_bCheckable = false;
    bool m_bFontColoring = false;
};

// A tool button that sends a command when pressed and when released (second
// argument 0 starts the action, 1 stops it), bold while held.
class CPushButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CPushButton(QWidget *parent = nullptr);

    void SetCommand(int id);
    void SetToggleMode(bool on);
    void EmitChecked(bool checked);

signals:
    void sig_btnClick(int id, int stop);
    void sig_btnChecked(bool checked);

public slots:
    void setChecked(bool bcheck);

protected:
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    bool m_bHovered = false;
    bool m_bCommandSet = false;
    int m_nCommand = 0;
    bool m_bToggleMode = false;
};

// A checkable text button of the side panels: paints its own left-aligned
// text in the skin's side-panel colours; a left press only reports itself
// (pressed), the owner decides whether it becomes checked. Checking it shows
// the attached widget.
class CMyToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CMyToolButton(const QString &text = QString(), QWidget *attached = nullptr);

    void SetText(const QString &text);
    QString Text() const { return m_text; }
    QWidget *AttachedWidget() const { return m_attached; }
    // Where the text is drawn.
    virtual QRect TextRect() const;

signals:
    void pressed(QWidget *button);

public slots:
    void setChecked(bool bcheck);
    void setWidget(QWidget *widget);
    void setStyleSheetParam(int nBorderWidth, QRgb nBorderColor, QRgb nFontColor);

protected:
    // The colour of the text while checked or hovered (the skin's selected
    // side-item colour unless a face of its own needs another).
    void SetSelectedTextColor(QRgb color) { m_rgbSelected = color; }
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QString m_text;
    QWidget *m_attached = nullptr;
    QRgb m_rgbNormal;
    QRgb m_rgbSelected;
    bool m_bHovered = false;
};

// One button of a CItemButtonBox; a left press reports itself.
class CItemButton : public QToolButton
{
    Q_OBJECT
public:
    explicit CItemButton(QWidget *parent = nullptr);
    CItemButton(const QString &text, QWidget *parent);

    void SetFixedSize(int width, int height);

signals:
    void pressed(QWidget *button);

protected:
    void mousePressEvent(QMouseEvent *e) override;
};

// A vertical box of buttons of which one is current.
class CItemButtonBox : public QFrame
{
    Q_OBJECT
public:
    explicit CItemButtonBox(QWidget *parent = nullptr);
    ~CItemButtonBox() override;

    void AddItem(const QString &text);
    void AddWidget(QWidget *widget);
    int CurrentIndex() const;
    QWidget *Item(int index) const;
    int Count() const { return m_items.size(); }

signals:
    void currentItemChanging(QWidget *item);
    void currentItemChanging(int index);
    void currentItemChanged(QWidget *item);
    void currentItemChanged(int index);

public slots:
    void setCurrentItem(QWidget *item);
    void setCurrentItem(int index);

private:
    static void SetButtonChecked(QAbstractButton *button, bool checked);

    QVBoxLayout *m_layout = nullptr;
    QList<QWidget *> m_items;
    QAbstractButton *m_current = nullptr;
};

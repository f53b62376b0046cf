#pragma once
// Two ways of stacking sections, each a header over a page:
// - CMyToolBox with CToolBoxItem headers: an accordion, one section open at a
//   time; pressing a header opens its page and closes the one open before.
// - CElasticWnd with a CEladticTitle (or any) title: one panel whose body a
//   left press or double click on the title shows or hides, unless the panel
//   is pinned open (SetAlwaysExpanded).
//
// GUI thread only; no locks.

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QToolButton>

class QVBoxLayout;

// A header of CMyToolBox: a checkable tool button dressed from the skin group
// "ItemTitle_type<type>" of PicSetting.Conf that paints its own title. A left
// press only reports itself (pressed); the box decides what is checked.
class CToolBoxItem : public QToolButton
{
    Q_OBJECT
public:
    CToolBoxItem(const QString &title, QWidget *page, int type);

    // Stores the page and hides it (when not null).
    void SetPage(QWidget *page);
    QWidget *Page() const { return m_page; }
    QString Title() const { return m_title; }
    // Shows the page when checked and hides it otherwise; bold when checked.
    void SetChecked(bool checked);

    int TextStart() const { return m_nFontStart; }
    QRgb NormalColor() const { return m_rgbNormal; }
    QRgb CheckedColor() const { return m_rgbChecked; }

signals:
    void pressed(QWidget *item);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void enterEvent(QEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QWidget *m_page = nullptr;
    int m_nType = 0;
    int m_nFontStart = 10;
    QString m_title;
    bool m_bHovered = false;
    QRgb m_rgbNormal = 0;
    QRgb m_rgbChecked = 0;
};

class CMyToolBox : public QFrame
{
    Q_OBJECT
public:
    explicit CMyToolBox(QWidget *parent = nullptr);

    // Appends a header for the page and then the page (hidden); returns the
    // new header.
    CToolBoxItem *AddItem(const QString &title, QWidget *page, int type = 0);
    // Index of the current header, -1 when none.
    int CurrentIndex() const;
    // Refreshes the current page from the page list; returns it.
    QWidget *SyncCurrentPage();
    int Count() const { return m_items.size(); }
    CToolBoxItem *Item(int index) const { return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr; }

signals:
    void currentItemChanging(QWidget *page);
    void currentItemChanging(int index);
    void currentItemChanged(QWidget *page);
    void currentItemChanged(int index);

public slots:
    // Makes a header of this box current (any other widget is ignored).
    void setCurrentItem(QWidget *item);
    // 0 or more: the header at that index becomes current; negative: the
    // current header is unchecked (its page closes) but stays current.
    void setCurrentItem(int index);

private:
    QVBoxLayout *m_layout = nullptr;
    QList<CToolBoxItem *> m_items;
    QList<QWidget *> m_pages;
    CToolBoxItem *m_currentItem = nullptr;
    QWidget *m_currentPage = nullptr;
};

// The title of a collapsible panel. Mode 0 is a picture title (background
// pictures "eladtic"/"eladticck" of the icon group MainWnd, no arrow); any
// other mode is a plain title with white text and a black arrow at the right
// (pointing right when collapsed, down when open). A left press on a
// clickable title flips its checked state and emits clicked().
class CEladticTitle : public QLabel
{
    Q_OBJECT
public:
    // A plain title without text, clickable.
    explicit CEladticTitle(QWidget *parent = nullptr);
    CEladticTitle(const QString &text, int mode);

    // Plain title (mode 1) with a bold text; the title's width is fixed to
    // the text's and the fold arrow's room beside it.
    void SetText(const QString &text);
    static constexpr int kFoldArrowRoom = 20;
    void SetClickable(bool clickable);

    bool IsChecked() const { return m_bChecked; }
    bool IsClickable() const { return m_bClickable; }
    int Mode() const { return m_nMode; }
    QLabel *TextLabel() { return &m_textLabel; }

signals:
    void clicked();
    void checked(bool checked);

public slots:
    void setChecked(bool checked);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool m_bChecked = false;
    int m_nMode = 1;
    bool m_bClickable = true;
    QLabel m_textLabel;
};

class CElasticWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CElasticWnd(QWidget *parent = nullptr);
    ~CElasticWnd() override;

    // Replaces (and deletes) the title; the panel watches the new title's
    // presses.
    void SetTitleWidget(QWidget *title, bool isEladticTitle);
    // Replaces (and deletes) the body; the new body keeps its own visibility.
    void SetBodyWidget(QWidget *body);
    // Shows or hides the body, and checks a CEladticTitle to match; emits
    // nothing.
    void SetExpanded(bool expanded);
    // Pinned open: the panel expands and title presses no longer collapse it.
    void SetAlwaysExpanded(bool always);
    void SetSpacing(int spacing);
    void SetMargin(int margin);

    QWidget *TitleWidget() const { return m_title; }
    QWidget *BodyWidget() const { return m_body; }
    bool IsExpanded() const { return m_bExpanded; }
    bool IsAlwaysExpanded() const { return m_bAlwaysExpanded; }

signals:
    void expanded(QWidget *panel);
    void sig_activeWidget();

public slots:
    // Shows the body when bExpand is true (and emits expanded), hides it
    // otherwise; returns bExpand.
    bool isExpanding(bool bExpand);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    // Guarded: a title or body that someone else deletes is simply gone.
    QPointer<QWidget> m_title;
    QPointer<QWidget> m_body;
    bool m_bExpanded = false;
    bool m_bAlwaysExpanded = false;
    bool m_bIsEladticTitle = false;
};

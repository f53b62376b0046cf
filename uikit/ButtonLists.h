#pragma once
// Vertical lists of named entries of which one is selected, each entry with a
// small close mark that removes it (tour plans, download tasks, monitor tasks,
// alarm sources):
// - CMyListItem: one entry, a CMyToolButton with a close mark at its right
//   and values that owners attach by role;
// - CMyCtrlList: a scroll area holding the entries in an exclusive button
//   group, so at most one is checked;
// - CListManageBase: the list plus an "add" button floating just below the
//   last entry, which creates an entry named "List.new Item". When the
//   entries leave no room for it, the button is pinned in a strip at the
//   list's bottom that the entries scroll above, so it never covers one.
//
// The list owns its entries. A removed entry is taken out of the layout, the
// group and the list at once and deleted when control returns to the event
// loop, so an entry may remove itself from its own signal (its close mark).
//
// GUI thread only; no locks.

#include "uikit/Buttons.h"

#include <QList>
#include <QMap>
#include <QRect>
#include <QScrollArea>
#include <QVariant>

class QButtonGroup;
class QVBoxLayout;
class CPushButton;

class CMyListItem : public CMyToolButton
{
    Q_OBJECT
public:
    // An entry with a text in the list entry style ("subItem" of the icon
    // group "bus_subitem").
    CMyListItem(const QString &text, QWidget *attached);
    // An entry without text; it keeps the CMyToolButton look.
    explicit CMyListItem(QWidget *attached = nullptr);

    virtual void SetData(int role, const QVariant &value);
    QVariant Data(int role) const;

    // The close mark: 10 x 10 at (width - 20, 8).
    QRect CloseRect() const { return m_rcClose; }
    bool IsOverClose() const { return m_bOverClose; }
    // The text ends before the close mark.
    QRect TextRect() const override;

signals:
    void close(CMyListItem *item);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void UpdateToolTip();

    QRect m_rcClose;
    bool m_bOverClose = false;
    bool m_bClosePressed = false;
    QMap<int, QVariant> m_data;
};

class CMyCtrlList : public QScrollArea
{
    Q_OBJECT
public:
    explicit CMyCtrlList(QWidget *parent = nullptr);
    ~CMyCtrlList() override;

    CMyListItem *AddNewItem(const QString &text);
    // Appends an entry (the list takes it over); returns its row. Selects
    // nothing.
    int AddItem(CMyListItem *item);
    // Removes and deletes the entry at the row, then selects the entry that
    // took its place, or the new last one (an emptied list reports null and
    // -1). A row outside the list changes nothing.
    virtual void RemoveItemAt(int row);
    // Takes the entry at `it` out of the list without deleting it (the caller
    // owns it now), selects a neighbour like RemoveItemAt and returns the
    // position after it. Emits no itemRemoved.
    QList<CMyListItem *>::iterator EraseItem(QList<CMyListItem *>::iterator it);
    // Removes and deletes every entry; current index -1; emits nothing.
    void RemoveAllItems();
    // Selects a row, clamped into the list; on an empty list reports null
    // and -1.
    void SetCurrentIndex(int row);
    // Makes an entry of this list current; with notify, reports the entry
    // and the current index (also for a null entry).
    void SetCurrentItem(CMyListItem *item, bool notify);
    CMyListItem *CurrentItem() const;
    int CurrentIndex() const;
    CMyListItem *ItemAt(int row) const;
    int IndexOf(CMyListItem *item) const;
    int Count() const { return m_items.size(); }
    QList<CMyListItem *>::iterator Begin() { return m_items.begin(); }
    QList<CMyListItem *>::iterator End() { return m_items.end(); }

signals:
    void itemClicked(int row);
    void itemClicked(CMyListItem *item);
    void currentItemChanged(int row);
    void currentItemChanged(CMyListItem *item);
    void itemRemoved(int row);
    // The entry that was current has been removed.
    void currentItemRemoved(int row);

public slots:
    void removeItem(CMyListItem *item);
    void buttonClicked(int id);

protected:
    // Entries are as wide as the list shows, never wider.
    void resizeEvent(QResizeEvent *e) override;
    void FitEntries();

private:
    // Takes an entry out of the layout, the group and its connections.
    void Detach(CMyListItem *item);
    // Re-reads the current index from the checked entry.
    void SyncCurrentIndex();
    // Selects the row after a removal at `row`.
    void SelectAfterRemoval(int row);

    QVBoxLayout *m_layout = nullptr;
    QList<CMyListItem *> m_items;
    QButtonGroup *m_group = nullptr;
    int m_nCurrentIndex = -1;
};

class CListManageBase : public CMyCtrlList
{
    Q_OBJECT
public:
    // The viewport height counted per entry for the capacity, and the space
    // between the add button and the entry above it.
    static constexpr int kCapacityStep = 26;
    static constexpr int kButtonGap = 3;

    explicit CListManageBase(QWidget *parent = nullptr);

    virtual CMyListItem *CreateItem(const QString &name);
    void ClearItems();
    void SetAddButtonText(const QString &text);

    CPushButton *AddButton() const { return m_btnAdd; }
    int Capacity() const { return m_nCapacity; }
    // The entries' size hint and room for the add button below them.
    QSize sizeHint() const override;

signals:
    void itemCreated();

public slots:
    virtual void newItem();
    void listItemRemoved(int row);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    // The entries' height as the layout stacks them.
    int EntriesHeight() const;
    // Below the last entry while it fits; else pinned in the bottom strip.
    void PlaceAddButton();

    CPushButton *m_btnAdd = nullptr;
    int m_nCapacity = 0;
    int m_nAddBtnX = 0;
    int m_nAddBtnWidth = 0;
};

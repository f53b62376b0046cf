#pragma once
// Where a list's add button lies against the list's entries: the rows whose
// visible part (inside the viewport) the button's rectangle covers, and the
// rectangle of the last entry. Header only.

#include "uikit/ButtonLists.h"

#include <QRect>
#include <QString>
#include <QStringList>

namespace listlayout {

// The last entry's rectangle in the list's coordinates; null for none.
inline QRect LastEntry(const CListManageBase &list)
{
    const CMyListItem *last = list.ItemAt(list.Count() - 1);
    return last ? QRect(last->mapTo(&list, QPoint(0, 0)), last->size()) : QRect();
}

// The rows the add button covers, "1,2"; empty when it covers none.
inline QString CoveredRows(const CListManageBase &list)
{
    const QRect button = list.AddButton()->geometry();
    const QRect shown = list.viewport()->geometry();
    QStringList covered;
    for (int row = 0; row < list.Count(); ++row) {
        const CMyListItem *item = list.ItemAt(row);
        const QRect entry = QRect(item->mapTo(&list, QPoint(0, 0)), item->size()).intersected(shown);
        if (entry.intersects(button))
            covered << QString::number(row);
    }
    return covered.join(QLatin1Char(','));
}

} // namespace listlayout

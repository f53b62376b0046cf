#pragma once
// Keys as the keyboard gives them: each one to the window that has the
// keyboard at that moment (QGuiApplication::focusWindow), which hands it to
// its focus widget; never straight to a widget. Clicks as the mouse gives
// them: to the native window the widget lies in. Header only; GUI thread.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace focuskeys {

// Types `text` (ASCII) key by key; false when no window had the keyboard
// for a key (the keys before it went out).
inline bool Type(const QString &text)
{
    for (const QChar c : text) {
        QWindow *focus = QGuiApplication::focusWindow();
        if (!focus)
            return false;
        QTest::keyClick(focus, c.toLatin1());
    }
    return true;
}

// One key, e.g. Return; false when no window had the keyboard.
inline bool Press(Qt::Key key)
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (!focus)
        return false;
    QTest::keyClick(focus, key);
    return true;
}

// A left click at `pos` of `target`, through its window. A click that opens
// a modal dialog or a menu returns when that has ended.
inline void Click(QWidget *target, const QPoint &pos)
{
    QWidget *top = target->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(top, pos));
    QCoreApplication::processEvents();
}

inline void Click(QWidget *target)
{
    Click(target, target->rect().center());
}

} // namespace focuskeys

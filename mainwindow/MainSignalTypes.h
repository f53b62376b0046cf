#pragma once
// Types that travel in the main window's queued signals and so must be known
// to Qt's meta-type system. Register them once (RegisterMainSignalTypes)
// before the first queued emission; the main window's constructor does.

#include "core/appcontext/PlayWndInfo.h"

#include <QMetaType>
#include <QTreeWidgetItem>

Q_DECLARE_METATYPE(QTreeWidgetItem *)
Q_DECLARE_METATYPE(CPlayWndInfo *)

void RegisterMainSignalTypes();

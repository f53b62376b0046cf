#pragma once
// Logging categories of the main window's message road. Debug output is off
// unless enabled (QT_LOGGING_RULES="ovx.mainwindow.*.debug=true").

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcMessageRoad)   // ovx.mainwindow.road
Q_DECLARE_LOGGING_CATEGORY(lcAlarmHandle)   // ovx.mainwindow.alarm
Q_DECLARE_LOGGING_CATEGORY(lcCloseDown)     // ovx.mainwindow.closedown

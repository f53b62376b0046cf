#pragma once
// Starting the client with the desktop session: an XDG autostart entry
// "OVXClient.desktop" in the user's autostart folder
// ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart), whose Exec line is
// the client's quoted path.
//
// Threads: any; no shared state.

#include <QString>

// Name of the entry in the autostart folder.
constexpr char AUTOSTART_ENTRY_NAME[] = "OVXClient.desktop";

// The user's autostart folder (not created).
QString AutoStartFolder();

// Writes the entry for `program` into `folder` (created when missing; the
// file is written to a temporary name and renamed into place). False when
// the folder or the file cannot be written.
bool WriteAutoStartEntry(const QString &folder, const QString &program);

// Removes the entry from `folder`; true also when there was none. False when
// it is there and cannot be removed.
bool RemoveAutoStartEntry(const QString &folder);

// The Exec value of `program`: the path in double quotes, with '"', '`', '$'
// and '\' escaped by a backslash, as the desktop entry format wants.
QString AutoStartExecValue(const QString &program);

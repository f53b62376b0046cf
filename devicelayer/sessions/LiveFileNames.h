#pragma once
// Names of the files that live video writes: manual recordings and
// snapshots, and the clock that stamps them.
//
// Names and addresses that come from a device pass through
// SanitizeFileNamePart before they become part of a file name, so a device
// name can never reach another folder or make a name the file system refuses.
//
// Threads: every function may be called from any thread; the clock is
// guarded by one internal mutex, held only to read or replace it.

#include "core/util/Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>

// The clock of live video's file names and record times (tests set a manual
// one); null restores the system clock.
void SetLiveClock(std::shared_ptr<CClock> clock);
std::shared_ptr<CClock> LiveClock();
// Current local date and time of that clock, to the second.
QDateTime LiveNow();

// Replaces "/", "\", ":", "*", "?", the double quote, "<", ">", "|", control
// characters and every leading "." with "_".
QString SanitizeFileNamePart(const QString &text);

// The snapshot source of a picture the user asked for; any other source is a
// device alarm code.
constexpr int CAPTURE_SOURCE_USER = 14;

// A manual recording: "<vendor as %02d>_<device name>_<channel from 1>_
// <yyyyMMdd_hhmmss>" with ".avi" for record file type 1 of a vendor other
// than 4 and 9, else ".h264".
QString MakeRecordFileName(int vendor, const QString &deviceName, int channel, int recordFileType,
                           const QDateTime &when);

// A snapshot: "<prefix>[<name>_<channel from 1>]<yyyyMMdd_hhmmss>" and ".jpg"
// for capture format 0, else ".bmp". The prefix is "[RealCapture]" for the
// user's source, else "[<alarm text>]" with the translated text of the alarm
// type of the device code. The name is the device name, or its address when
// the name is empty.
QString MakeCaptureFileName(const QString &deviceName, const QString &address, int channel, int captureSource,
                            int captureFormat, const QDateTime &when);

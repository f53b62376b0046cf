#pragma once
// Reading and editing one decoder channel's tour entry (DIGI_CH_TOUR) and its
// remote-channel configurations (REMOTE_CH_CFG) as the TV-wall page shows
// them. Plain functions over the records, apart from any widget.
//
// A device may report more configurations than the entry holds: everything
// here looks at most at the 32 configurations of the record.
//
// Any thread; no shared state.

#include "core/records/DeviceInfo.h"
#include "platform/sdkabi/NetSdkTypes.h"

#include <QString>
#include <QStringList>

namespace tourrecord {

// The configurations in use that the record holds: the count within 0..32.
int UsedCount(const DIGI_CH_TOUR &entry);

// "address:channel" of a configuration, the channel counted from 1.
QString SourceText(const REMOTE_CH_CFG &cfg);
// A list row's text: the configuration's name, else its source.
QString RowText(const REMOTE_CH_CFG &cfg);
// What a decoder screen shows: `multipleText` for a channel in multiple mode,
// else the source of the configuration its number names (a number outside
// the record shows an empty source, ":1").
QString ScreenText(const DIGI_CH_TOUR &entry, const QString &multipleText);

// Fills the first configuration in use that is not enabled with a channel of
// a client device (its address, port, user and password; device type 0,
// main stream, preset 0; preset switch and transport kept). The index, or -1
// when every configuration in use is enabled.
int FillFreeConfiguration(DIGI_CH_TOUR &entry, const DEVICE_INFO &device, int channel);

// The device-type list of the remote-channel form: its catalogue keys in
// list order, the list position a stored protocol code shows as (-1: none),
// and the code a position writes back. A position that still shows the
// stored code keeps that code.
const QStringList &DeviceTypeKeys();
int DeviceTypePosition(int code);
int DeviceTypeCode(int position, int storedCode);

// Text fields: UTF-8 cut at a character boundary, or Latin-1 (false, field
// untouched, when the text has a character outside Latin-1), both within the
// field and terminated.
void SetUtf8Field(char *field, std::size_t capacity, const QString &text);
bool SetLatin1Field(char *field, std::size_t capacity, const QString &text);
QString Latin1Field(const char *field, std::size_t capacity);
bool IsLatin1(const QString &text);

} // namespace tourrecord

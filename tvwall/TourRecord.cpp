/*
 * Reads and fills a decoder channel's tour record: the in-use count, the texts of list rows and
 * screens, the filling of a free remote configuration from a client device, the mapping between
 * stored device-type codes and list positions, and the writing and reading of fixed-size text
 * fields. Each function works only on the record it is given; kTypes is the only shared data and
 * nothing writes it.
 */
#include "tvwall/TourRecord.h"

#include "core/util/FixedText.h"

#include <algorithm>
#include <cstring>

namespace tourrecord {

namespace {

// Device-type list positions and the codes each shows; the first code is the
// one a newly chosen position writes.
struct TypeEntry {
    const char *key;
    // A -1 marks an unused second slot. DeviceTypePosition skips negative codes, so -1 never
    // matches.
    int codes[2];
};
const TypeEntry kTypes[] = {
    {"IPC", {0, -1}},        {"Rtsp", {3, 1}},        {"KD700", {2, -1}},       {"RtspSony", {5, 6}},
    {"RtspHuangHe", {8, 4}}, {"NCPT_BELL", {7, -1}},  {"VIVOTECK", {11, -1}},   {"RtspSANYO", {12, -1}},
    {"RtspSANSUMG", {13, -1}}, {"RtspXWRJ", {14, 9}},
};
constexpr int kTypeCount = int(sizeof kTypes / sizeof kTypes[0]);

} // namespace

int UsedCount(const DIGI_CH_TOUR &entry)
{
    // Clamped at both ends, so loops over stRemote can use the result as a bound: a negative
    // nCfgCount gives 0, and a count above REMOTE_CH_CFG_MAX gives REMOTE_CH_CFG_MAX.
    return std::max(0, std::min(int(entry.nCfgCount), int(REMOTE_CH_CFG_MAX)));
}

QString SourceText(const REMOTE_CH_CFG &cfg)
{
    return QStringLiteral("%1:%2")
        .arg(Latin1Field(cfg.szAddress, sizeof cfg.szAddress))
        .arg(qint64(cfg.nRemoteChannel) + 1);
}

QString RowText(const REMOTE_CH_CFG &cfg)
{
    const QString name = FixedTextToString(cfg.szName);
    return name.isEmpty() ? SourceText(cfg) : name;
}

QString ScreenText(const DIGI_CH_TOUR &entry, const QString &multipleText)
{
    if (entry.nLinkMode != DECODER_LINK_SINGLE)
        return multipleText;
    if (entry.nCfgNumber < 0 || entry.nCfgNumber >= REMOTE_CH_CFG_MAX)
        return QStringLiteral(":1");
    return SourceText(entry.stRemote[entry.nCfgNumber]);
}

int FillFreeConfiguration(DIGI_CH_TOUR &entry, const DEVICE_INFO &device, int channel)
{
    // Only the first UsedCount slots are searched, so a disabled slot past the count is never
    // taken.
    const int count = UsedCount(entry);
    for (int j = 0; j < count; ++j) {
        REMOTE_CH_CFG &cfg = entry.stRemote[j];
        if (cfg.nEnable != 0)
            continue;
        cfg.nEnable = 1;
        const QString address = FixedTextToString(device.szAddress);
        // The name is written as UTF-8, for example "address:4" for channel 3; the address, user
        // and password fields are copied field to field.
        SetUtf8Field(cfg.szName, sizeof cfg.szName, QStringLiteral("%1:%2").arg(address).arg(qint64(channel) + 1));
        CopyFixedField(cfg.szAddress, device.szAddress);
        cfg.nPort = device.nPort;
        CopyFixedField(cfg.szUserName, device.szUserName);
        CopyFixedField(cfg.szPassword, device.szPassword);
        cfg.nDevType = 0;
        cfg.nRemoteChannel = channel;
        cfg.nStreamType = 0;
        cfg.nPresetNo = 0;
        return j;
    }
    return -1;
}

const QStringList &DeviceTypeKeys()
{
    // Built once, on the first call, in kTypes order, so a key's index is the position that
    // DeviceTypePosition returns and DeviceTypeCode takes.
    static const QStringList keys = [] {
        QStringList out;
        for (const TypeEntry &t : kTypes)
            out << QString::fromLatin1(t.key);
        return out;
    }();
    return keys;
}

int DeviceTypePosition(int code)
{
    for (int i = 0; i < kTypeCount; ++i)
        for (int c : kTypes[i].codes)
            if (c >= 0 && c == code)
                return i;
    return -1;
}

int DeviceTypeCode(int position, int storedCode)
{
    if (position < 0 || position >= kTypeCount)
        return storedCode;
    // Position 1 ("Rtsp") with stored code 1 keeps 1, because 1 is Rtsp's second code. With stored
    // code 0, which shows at "IPC", it returns Rtsp's first code, 3.
    if (DeviceTypePosition(storedCode) == position)
        return storedCode;
    return kTypes[position].codes[0];
}

void SetUtf8Field(char *field, std::size_t capacity, const QString &text)
{
    CopyFixedText(field, capacity, text);
}

bool IsLatin1(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

bool SetLatin1Field(char *field, std::size_t capacity, const QString &text)
{
    if (!field || capacity == 0 || !IsLatin1(text))
        return false;
    const QByteArray bytes = text.toLatin1();
    // The whole field is zeroed and at most capacity - 1 bytes are copied, so a terminator always
    // follows: capacity 4 with "abcdef" stores "abc".
    const std::size_t n = std::min<std::size_t>(std::size_t(bytes.size()), capacity - 1);
    std::memset(field, 0, capacity);
    std::memcpy(field, bytes.constData(), n);
    return true;
}

QString Latin1Field(const char *field, std::size_t capacity)
{
    // strnlen stops at the field size, so a field filled without a terminator is read as exactly
    // capacity characters.
    return QString::fromLatin1(field, int(strnlen(field, capacity)));
}

} // namespace tourrecord

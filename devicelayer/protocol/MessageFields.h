#pragma once
// How the named command records travel in a PROCESS_MSG. Each record lists
// its fields once, in a static Fields(record, io) that pairs every member
// with the message field (the slot) it travels in:
//
//     template <class R, class Io> static void Fields(R &r, Io &io)
//     {
//         io(r.deviceId, &PROCESS_MSG::nDeviceId);
//         io(r.name, &PROCESS_MSG::szText, 32);   // a text with a smaller bound
//     }
//
// From walks that list with a MsgFieldReader, To with a MsgFieldWriter, so the
// two directions cannot disagree. How a member travels follows from its type
// and its slot's type (a pair not listed below does not compile):
//   int          a 32-bit slot as it is; nSeq takes its bits
//   unsigned     a 32-bit slot, bit for bit
//   bool         read as "slot is not 0", written as 1 or 0
//   intptr_t     nParam5 or nParam6 only (addresses, window handles)
//   QString      a text slot in UTF-8; written cut at a character boundary to
//                the bound (default the slot), terminated, the rest zero; read
//                up to the terminator or the end of the slot
//   QByteArray, std::string   the same, as bytes
//   QPoint       the first 8 bytes of a text slot (two 32-bit ints); the rest
//                of the slot is left as it is
//   plain record a text slot byte for byte, the rest zero
// To writes nothing else. What a record does beyond this list (its command
// code, a fixed value, a value normalised on reading) stays written out in
// its From or To, beside the list.
//
// Threads: plain values, no shared state.

#include "core/appcontext/ProcessMsg.h"
#include "core/util/FixedText.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

// A text field of PROCESS_MSG (&PROCESS_MSG::szText or szText2).
using MsgTextSlot = char (PROCESS_MSG::*)[PROCESS_MSG_TEXT_SIZE];

// Fills a record's fields from a message.
class MsgFieldReader
{
public:
    explicit MsgFieldReader(const PROCESS_MSG &msg) : m_msg(msg) {}

    void operator()(int &value, int PROCESS_MSG::*slot) const { value = m_msg.*slot; }
    void operator()(int &value, std::uint32_t PROCESS_MSG::*slot) const { value = static_cast<int>(m_msg.*slot); }
    void operator()(unsigned &value, int PROCESS_MSG::*slot) const { value = static_cast<unsigned>(m_msg.*slot); }
    void operator()(bool &value, int PROCESS_MSG::*slot) const { value = m_msg.*slot != 0; }
    void operator()(std::intptr_t &value, std::intptr_t PROCESS_MSG::*slot) const { value = m_msg.*slot; }

    void operator()(QString &text, MsgTextSlot slot, std::size_t = PROCESS_MSG_TEXT_SIZE) const
    {
        text = FixedTextToString(m_msg.*slot);
    }
    void operator()(QByteArray &bytes, MsgTextSlot slot, std::size_t = PROCESS_MSG_TEXT_SIZE) const
    {
        const char *field = m_msg.*slot;
        bytes = QByteArray(field, static_cast<int>(strnlen(field, PROCESS_MSG_TEXT_SIZE)));
    }
    void operator()(std::string &bytes, MsgTextSlot slot, std::size_t = PROCESS_MSG_TEXT_SIZE) const
    {
        bytes = FixedFieldBytes(m_msg.*slot);
    }
    void operator()(QPoint &point, MsgTextSlot slot) const
    {
        std::int32_t xy[2];
        std::memcpy(xy, m_msg.*slot, sizeof(xy));
        point = QPoint(xy[0], xy[1]);
    }
    template <class Block>
    void operator()(Block &block, MsgTextSlot slot) const
    {
        static_assert(std::is_class<Block>::value && std::is_trivially_copyable<Block>::value
                          && sizeof(Block) <= PROCESS_MSG_TEXT_SIZE,
                      "a plain record that fits a text field");
        std::memcpy(&block, m_msg.*slot, sizeof(Block));
    }

private:
    const PROCESS_MSG &m_msg;
};

// Fills the slots of a message from a record's fields.
class MsgFieldWriter
{
public:
    explicit MsgFieldWriter(PROCESS_MSG &msg) : m_msg(msg) {}

    void operator()(int value, int PROCESS_MSG::*slot) { m_msg.*slot = value; }
    void operator()(int value, std::uint32_t PROCESS_MSG::*slot) { m_msg.*slot = static_cast<std::uint32_t>(value); }
    void operator()(unsigned value, int PROCESS_MSG::*slot) { m_msg.*slot = static_cast<int>(value); }
    void operator()(bool value, int PROCESS_MSG::*slot) { m_msg.*slot = value ? 1 : 0; }
    void operator()(std::intptr_t value, std::intptr_t PROCESS_MSG::*slot) { m_msg.*slot = value; }

    void operator()(const QString &text, MsgTextSlot slot, std::size_t bound = PROCESS_MSG_TEXT_SIZE)
    {
        (*this)(text.toUtf8(), slot, bound);
    }
    void operator()(const QByteArray &bytes, MsgTextSlot slot, std::size_t bound = PROCESS_MSG_TEXT_SIZE)
    {
        PutBytes(m_msg.*slot, bytes.constData(), static_cast<std::size_t>(bytes.size()), bound);
    }
    void operator()(const std::string &bytes, MsgTextSlot slot, std::size_t bound = PROCESS_MSG_TEXT_SIZE)
    {
        PutBytes(m_msg.*slot, bytes.data(), bytes.size(), bound);
    }
    void operator()(const QPoint &point, MsgTextSlot slot)
    {
        const std::int32_t xy[2] = {point.x(), point.y()};
        std::memcpy(m_msg.*slot, xy, sizeof(xy));
    }
    template <class Block>
    void operator()(const Block &block, MsgTextSlot slot)
    {
        static_assert(std::is_class<Block>::value && std::is_trivially_copyable<Block>::value
                          && sizeof(Block) <= PROCESS_MSG_TEXT_SIZE,
                      "a plain record that fits a text field");
        std::memset(m_msg.*slot, 0, PROCESS_MSG_TEXT_SIZE);
        std::memcpy(m_msg.*slot, &block, sizeof(Block));
    }

private:
    static void PutBytes(char (&field)[PROCESS_MSG_TEXT_SIZE], const char *data, std::size_t size,
                         std::size_t bound)
    {
        std::memset(field, 0, sizeof(field));
        CopyFixedText(field, bound < sizeof(field) ? bound : sizeof(field), data, size);
    }

    PROCESS_MSG &m_msg;
};

// The record that a message carries, by the record's field list.
template <class Record>
Record ReadMsgFields(const PROCESS_MSG &msg)
{
    Record record;
    MsgFieldReader in(msg);
    Record::Fields(record, in);
    return record;
}

// Writes a record's fields into their slots; every other field of the
// message stays as it is.
template <class Record>
void WriteMsgFields(const Record &record, PROCESS_MSG &msg)
{
    MsgFieldWriter out(msg);
    Record::Fields(record, out);
}

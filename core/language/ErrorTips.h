#pragma once
// The translated tip of a failed command message: the key chosen by
// GetErrorTipKey (core/util/ResultCodes.h), looked up in the language
// catalogue. No state of its own; readable from every thread.

#include <QString>

// The catalogue text that explains a failed message, chosen by its command
// code and result fields; empty for a command without tips.
QString GetErrorTipText(int command, int result, int param2);

// Takes the command message record (nCommand, nResult and nParam2 are read).
template <typename Msg>
QString GetErrorTip(const Msg &msg)
{
    return GetErrorTipText(msg.nCommand, msg.nResult, msg.nParam2);
}

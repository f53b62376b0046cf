/*
 * Reads the two network records whose blocks arrive as raw bytes. It then terminates each text
 * field at its last byte and, for 274, zeroes the settings' reserved bytes, so every text can be
 * read as a C string within its array.
 */
#include "devicelayer/protocol/ConfigureMessages.h"

#include <cstring>

namespace {

// A text field of a record that came from outside: terminated in place.
template <std::size_t N>
void Terminate(char (&field)[N])
{
    // A text that fills the whole array loses its last character; szIP[20], for example, keeps at
    // most 19.
    field[N - 1] = '\0';
}

void TerminateTexts(LOGININFO &login)
{
    Terminate(login.szIP);
    Terminate(login.szUserName);
    Terminate(login.szPassword);
}

} // namespace

SetDeviceNetworkMsg SetDeviceNetworkMsg::From(const PROCESS_MSG &msg)
{
    SetDeviceNetworkMsg m = ReadMsgFields<SetDeviceNetworkMsg>(msg);
    Terminate(m.settings.szIP);
    Terminate(m.settings.szNetmask);
    Terminate(m.settings.szGateway);
    std::memset(m.settings.byReserved1, 0, sizeof(m.settings.byReserved1));
    std::memset(m.settings.byReserved2, 0, sizeof(m.settings.byReserved2));
    TerminateTexts(m.login);
    return m;
}

SetNetworkOverLanMsg SetNetworkOverLanMsg::From(const PROCESS_MSG &msg)
{
    SetNetworkOverLanMsg m = ReadMsgFields<SetNetworkOverLanMsg>(msg);
    TerminateTexts(m.login);
    return m;
}

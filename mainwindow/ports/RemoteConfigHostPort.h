#pragma once
// What the message thread hands to the host of the remote-configuration
// library: the outcome of a configuration read or write. The data block of
// the request is lent through the loan table under the request's sequence
// number, so the reply names the request by that number and carries no
// address.
//
// Threads: called on the main window's message thread.

class IRemoteConfigHost
{
public:
    virtual ~IRemoteConfigHost() = default;
    // `sequence` of the request, the configuration command (param 7 of the
    // reply) and the reply's result (0 success, -1 failure).
    virtual void OnGetConfigReply(unsigned sequence, int configCommand, int result) = 0;
    virtual void OnSetConfigReply(unsigned sequence, int configCommand, int result) = 0;
};

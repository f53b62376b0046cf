#pragma once
// A port on 127.0.0.1 that nothing listened on a moment ago, for a program a
// test starts (the backup program, say). It is drawn below the system's
// range for outgoing connections (32768 and up): a port from that range may
// be taken by any connection of the tests running alongside before the
// program listens on it.

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

inline quint16 FreePort()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const quint16 port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, port))
            return port;
    }
    return 0;
}

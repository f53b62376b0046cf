#pragma once
// Reads the backup stand-in's status file: one "key=value" line per entry
// (state, plan, the commands it got). Header only.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>

inline QMap<QString, QString> ReadArkivoStatus(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return values;
}

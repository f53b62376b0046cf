/*
 * Builds and removes the desktop autostart entry: AutoStartFolder picks the folder,
 * WriteAutoStartEntry fills the entry with an Exec line from AutoStartExecValue and replaces the
 * file as a whole through QSaveFile, and RemoveAutoStartEntry deletes it again.
 */
#include "platform/os/AutoStart.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString AutoStartFolder()
{
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is set and absolute; an empty or relative value falls
    // back to ~/.config under the home folder.
    const QString base = !config.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(config))
                             ? QString::fromLocal8Bit(config)
                             : QDir::homePath() + QStringLiteral("/.config");
    // cleanPath drops a doubled slash, so a base of "/cfg/" gives "/cfg/autostart".
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

QString AutoStartExecValue(const QString &program)
{
    QString escaped;
    for (const QChar c : program) {
        // A path such as /opt/a$b comes out as "/opt/a\$b", quotes included.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool WriteAutoStartEntry(const QString &folder, const QString &program)
{
    if (folder.isEmpty() || program.isEmpty() || !QDir().mkpath(folder))
        return false;
    // A line break in the path would start a new key of the entry.
    if (program.contains(QLatin1Char('\n')) || program.contains(QLatin1Char('\r')))
        return false;
    QSaveFile file(QDir(folder).filePath(QLatin1String(AUTOSTART_ENTRY_NAME)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=OVXClient\nExec=%1\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(AutoStartExecValue(program));
    const QByteArray bytes = text.toUtf8();
    // After a short write commit() is not reached, and QSaveFile then discards its temporary file,
    // leaving any earlier entry in place.
    return file.write(bytes) == bytes.size() && file.commit();
}

bool RemoveAutoStartEntry(const QString &folder)
{
    if (folder.isEmpty())
        return true;
    const QString path = QDir(folder).filePath(QLatin1String(AUTOSTART_ENTRY_NAME));
    // exists() follows links, so a dangling link counts as absent there; the isSymLink check still
    // has it removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return QFile::remove(path);
}

#include "core/util/FolderAccess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Reason(int error)
{
    return qt_error_string(error);
}

// Removes the folders made for the probe, the deepest first.
void RemoveMade(const std::vector<QByteArray> &made)
{
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        ::rmdir(it->constData());
}

} // namespace

QString FolderWriteFault(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return Reason(ENOENT);
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Walk down from the root: a part that is no folder ends the path, a
    // missing one is made (and removed afterwards).
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    std::vector<QByteArray> made;
    QString sofar;
    for (const QString &part : parts) {
        sofar += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(sofar);
        struct stat st = {};
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                RemoveMade(made);
                return Reason(ENOTDIR);
            }
            continue;
        }
        const int missing = errno;
        if (missing != ENOENT || ::mkdir(native.constData(), 0777) != 0) {
            const int error = missing != ENOENT ? missing : errno;
            RemoveMade(made);
            return Reason(error);
        }
        made.push_back(native);
    }
    QByteArray probe = QFile::encodeName(path) + "/.ovx-write-probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    const int error = errno;
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
    }
    RemoveMade(made);
    return fd >= 0 ? QString() : Reason(error);
}

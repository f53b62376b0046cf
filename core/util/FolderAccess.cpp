#include "core/util/FolderAccess.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Reason(int error)
{
    return qt_error_string(error);
}

} // namespace

QString FolderWriteFault(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return Reason(ENOENT);
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Walk down from the root to the deepest part that exists: a part that
    // is no folder (a file, a link to a file or to nothing, a link loop)
    // ends the path.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QByteArray deepest = "/";
    bool whole = true;
    QString sofar;
    for (const QString &part : parts) {
        sofar += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(sofar);
        struct stat st = {};
        if (::stat(native.constData(), &st) != 0) {
            if (errno != ENOENT)
                return Reason(errno);
            // A link to nothing takes the name: no folder can be made there
            // nor under it.
            struct stat link = {};
            if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
                return Reason(ENOENT);
            whole = false;
            break;
        }
        if (!S_ISDIR(st.st_mode))
            return Reason(ENOTDIR);
        deepest = native;
    }
    // Tried for real under a name of the probe's own: a file in the folder,
    // or, where the folder is still to be made, a folder in its deepest part
    // that exists. No folder or file that another thread makes or writes is
    // made or removed here.
    QByteArray probe = deepest + (deepest.endsWith('/') ? "" : "/") + ".ovx-write-probe-XXXXXX";
    if (whole) {
        const int fd = ::mkstemp(probe.data());
        if (fd < 0)
            return Reason(errno);
        ::close(fd);
        ::unlink(probe.constData());
    } else {
        if (!::mkdtemp(probe.data()))
            return Reason(errno);
        ::rmdir(probe.constData());
    }
    return QString();
}

/*
 * Wraps dlopen and dlsym, loading a library with a chosen folder as the current directory and
 * restoring the previous one afterwards, on success and on failure alike.
 */
#include "platform/os/DynamicLibrary.h"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

LibraryHandle LoadLibraryInFolder(const QString &path, const QString &folder, QString *error)
{
    const QString previous = QDir::currentPath();
    if (!folder.isEmpty())
        QDir::setCurrent(folder);
    // Clears any older loader message so that the dlerror below belongs to this dlopen.
    dlerror();
    LibraryHandle h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        const char *msg = dlerror();
        *error = msg ? QString::fromLocal8Bit(msg) : QStringLiteral("unknown load error");
    }
    QDir::setCurrent(previous);
    return h;
}

void *LookupExport(LibraryHandle module, const char *name)
{
    if (!module || !name)
        return nullptr;
    return dlsym(module, name);
}

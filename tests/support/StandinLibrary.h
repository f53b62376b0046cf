#pragma once
// A stand-in library opened by a test, and the functions the test needs
// looked up in it by name. A test's own record of functions derives from it
// and keeps its own list:
//
//     struct SimNet : StandinLibrary {
//         PFN_SimNet_Reset reset = nullptr;
//         bool Load(const QString &path) { return Open(path) && Resolve(&reset, "SimNet_Reset"); }
//     };
//     QVERIFY2(net.Load(path), net.Error());
//
// The first failure (the loader's message, or the missing export's name) is
// kept for the test's failure message. Libraries are never unloaded, like the
// client's SDK libraries, so the functions stay valid after the record goes.
//
// Threads: opened on one thread (the load may change the current directory
// for its duration, see platform/os/DynamicLibrary.h); the functions looked
// up may be called from any thread.

#include "platform/os/DynamicLibrary.h"

#include <QByteArray>
#include <QString>

class StandinLibrary
{
public:
    // Loads `path`, with `folder` made current during the load when given.
    bool Open(const QString &path, const QString &folder = QString())
    {
        QString error;
        m_path = path;
        m_module = LoadLibraryInFolder(path, folder, &error);
        if (!m_module)
            Fail(QStringLiteral("cannot load %1: %2").arg(path, error));
        return m_module != nullptr;
    }

    // Sets `*out` to export `name`; false (and null in `*out`) when the
    // library is not open or lacks it.
    template <typename Fn>
    bool Resolve(Fn *out, const char *name)
    {
        *out = reinterpret_cast<Fn>(LookupExport(m_module, name));
        if (!*out)
            Fail(QStringLiteral("%1 has no export %2").arg(m_path, QString::fromUtf8(name)));
        return *out != nullptr;
    }

    LibraryHandle Module() const { return m_module; }
    // The first failure, empty when there was none.
    const char *Error() const { return m_error.constData(); }

private:
    void Fail(const QString &what)
    {
        if (m_error.isEmpty())
            m_error = what.toUtf8();
    }

    LibraryHandle m_module = nullptr;
    QString m_path;
    QByteArray m_error;
};

#pragma once
// Loading a shared library at run time and looking its exports up by name.
// Libraries are loaded with RTLD_NOW | RTLD_LOCAL and never unloaded.
//
// Threads: LookupExport may be called from any thread. LoadLibraryInFolder
// changes the process's current directory for the duration of the load, so it
// is called on one thread while no other thread depends on the current
// directory (start-up, on the GUI thread).

#include <QString>

using LibraryHandle = void *;

// Makes `folder` the current directory (when not empty), loads `path`, and
// restores the previous current directory. Null on failure; `error` then
// holds the loader's message.
LibraryHandle LoadLibraryInFolder(const QString &path, const QString &folder, QString *error = nullptr);

// The address of export `name`, or null when the module is null or lacks it.
void *LookupExport(LibraryHandle module, const char *name);

// Looks export `name` up in `module` and calls it with `args`; `failure` when
// the module or the export is missing.
template <typename Fn, typename R, typename... Args>
inline R CallExport(LibraryHandle module, const char *name, R failure, Args... args)
{
    void *sym = LookupExport(module, name);
    if (!sym)
        return failure;
    return reinterpret_cast<Fn>(sym)(args...);
}

// The same for exports without a result.
template <typename Fn, typename... Args>
inline void CallVoidExport(LibraryHandle module, const char *name, Args... args)
{
    if (void *sym = LookupExport(module, name))
        reinterpret_cast<Fn>(sym)(args...);
}

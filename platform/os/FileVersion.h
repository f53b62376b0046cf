#pragma once
// The product version of a file we build, read back from its ELF note (see
// cmake/VersionNote.cpp.in): four numbers, each 0-65535, in the order major,
// minor, patch, tweak.
//
// Threads: any thread; no shared state.

#include <QString>

#include <array>
#include <optional>

using FileVersion = std::array<quint16, 4>;

// The note that carries the version: name, type and descriptor size.
constexpr const char kVersionNoteName[] = "OVX";
constexpr unsigned kVersionNoteType = 1;
constexpr unsigned kVersionNoteSize = 16;   // four 32-bit words

// The version of the file at `path`; nothing for a missing or unreadable
// file, a file that is not ELF or is cut short, or one without the note (or
// with a note whose numbers do not fit in 16 bits).
std::optional<FileVersion> ReadFileVersion(const QString &path);

// "a.b.c.d", or an empty text when the file has no version.
QString FileVersionText(const QString &path);

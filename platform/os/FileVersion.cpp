/*
 * Reads the version note of an ELF file with libelf. ReadFileVersion walks every note section and
 * each note in it, VersionOfNote accepts the first note whose name, type and size match and whose
 * four words fit in 16 bits, and FileVersionText formats the result as text.
 */
#include "platform/os/FileVersion.h"

#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

namespace {

// Owns the descriptor and the libelf handle of one read.
struct ElfFile {
    int fd = -1;
    Elf *elf = nullptr;
    // elf_end runs before close because the libelf handle reads from the descriptor.
    ~ElfFile()
    {
        if (elf)
            elf_end(elf);
        if (fd >= 0)
            ::close(fd);
    }
};

std::optional<FileVersion> VersionOfNote(const Elf_Data *data, const GElf_Nhdr &header,
                                         size_t nameOffset, size_t descOffset)
{
    // The name size includes the terminating zero, so "OVX" must be recorded as 4 bytes.
    if (header.n_type != kVersionNoteType || header.n_descsz != kVersionNoteSize
        || header.n_namesz != sizeof(kVersionNoteName))
        return std::nullopt;
    const char *bytes = static_cast<const char *>(data->d_buf);
    if (std::memcmp(bytes + nameOffset, kVersionNoteName, sizeof(kVersionNoteName)) != 0)
        return std::nullopt;
    FileVersion version{};
    for (int i = 0; i < 4; ++i) {
        quint32 word;
        // memcpy reads the word without assuming the buffer is aligned for a 32-bit load.
        std::memcpy(&word, bytes + descOffset + 4 * i, sizeof(word));
        if (word > 0xFFFFu)
            return std::nullopt;
        version[i] = static_cast<quint16>(word);
    }
    return version;
}

} // namespace

std::optional<FileVersion> ReadFileVersion(const QString &path)
{
    // libelf needs elf_version called before its other functions; EV_NONE means it cannot work
    // with the requested version.
    if (path.isEmpty() || elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    ElfFile file;
    file.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (file.fd < 0)
        return std::nullopt;
    file.elf = elf_begin(file.fd, ELF_C_READ, nullptr);
    if (!file.elf || elf_kind(file.elf) != ELF_K_ELF)
        return std::nullopt;

    Elf_Scn *section = nullptr;
    while ((section = elf_nextscn(file.elf, section)) != nullptr) {
        GElf_Shdr header;
        if (!gelf_getshdr(section, &header) || header.sh_type != SHT_NOTE)
            continue;
        Elf_Data *data = elf_getdata(section, nullptr);
        if (!data || !data->d_buf)
            continue;  // a section that lies beyond the end of a cut file
        size_t offset = 0;
        GElf_Nhdr note;
        size_t nameOffset = 0;
        size_t descOffset = 0;
        size_t next;
        // gelf_getnote returns 0 for a note that does not fit, which ends the scan of that
        // section; later note sections are still tried.
        while (offset < data->d_size
               && (next = gelf_getnote(data, offset, &note, &nameOffset, &descOffset)) > 0) {
            if (auto version = VersionOfNote(data, note, nameOffset, descOffset))
                return version;
            offset = next;
        }
    }
    return std::nullopt;
}

QString FileVersionText(const QString &path)
{
    const auto version = ReadFileVersion(path);
    if (!version)
        return QString();
    return QStringLiteral("%1.%2.%3.%4").arg((*version)[0]).arg((*version)[1]).arg((*version)[2]).arg((*version)[3]);
}

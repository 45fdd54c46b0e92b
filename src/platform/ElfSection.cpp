#include "ElfSection.h"

#include <QFile>
#include <cstring>
#include <elf.h>
#include <vector>

namespace {

template <typename T> bool ReadAt(QFile& file, std::uint64_t offset, T* out, std::size_t count = 1)
{
    const qint64 bytes = static_cast<qint64>(sizeof(T) * count);
    return file.seek(static_cast<qint64>(offset)) &&
           file.read(reinterpret_cast<char*>(out), bytes) == bytes;
}

} // namespace

std::optional<ElfSectionLocation> FindElfSection(const QString& fileName, const QByteArray& name)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Elf64_Ehdr header{};
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr) ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;

    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (!ReadAt(file, header.e_shoff, sections.data(), sections.size()))
        return std::nullopt;
    const Elf64_Shdr& names = sections[header.e_shstrndx];
    if (names.sh_size > static_cast<std::uint64_t>(file.size()))
        return std::nullopt;
    std::vector<char> nameTable(names.sh_size + 1, '\0');
    if (!ReadAt(file, names.sh_offset, nameTable.data(), names.sh_size))
        return std::nullopt;

    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name < names.sh_size && nameTable.data() + section.sh_name == name)
            return ElfSectionLocation{section.sh_offset, section.sh_size};
    }
    return std::nullopt;
}

#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// Finds a named section of a 64-bit ELF file, as the place where our
// executables carry their version resource.
struct ElfSectionLocation {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Nothing when the file cannot be read, is no 64-bit ELF file or lacks the section.
std::optional<ElfSectionLocation> FindElfSection(const QString& fileName, const QByteArray& name);

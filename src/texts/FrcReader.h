#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

// One text of a language file: the key and its decoded text.
struct FrcEntry {
    QString name;
    QString text;

    friend bool operator==(const FrcEntry&, const FrcEntry&) = default;
};

// What a language file contributes to the text table.
struct FrcTable {
    int codePage = 0;
    std::vector<FrcEntry> entries;

    friend bool operator==(const FrcTable&, const FrcTable&) = default;
};

// Why a language file was refused as a whole.
class FrcError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a language file (".frc": UTF-8 XML of the product family's own simple
// dialect). Returns nothing when the root element is not "Resources", so the
// file contributes nothing; throws FrcError when the file is refused. The
// whole input is checked before anything is returned.
std::optional<FrcTable> ReadFrc(QByteArrayView data);

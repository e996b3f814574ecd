#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <string_view>

// One row of a catalogue table: a platform key and the text stored for it.
struct CatalogueEntry {
    std::string_view key;
    std::string_view value;
};

// A fixed table indexed by platform key. A key the table lacks gives no value, never an empty
// string that a caller could mistake for an address or a file name.
class CatalogueTable {
public:
    constexpr explicit CatalogueTable(std::span<const CatalogueEntry> entries) : _entries(entries) {}

    std::optional<QString> lookup(QStringView key) const
    {
        for (const CatalogueEntry &entry : _entries) {
            if (key == QLatin1StringView(entry.key.data(), qsizetype(entry.key.size())))
                return QString::fromUtf8(entry.value.data(), qsizetype(entry.value.size()));
        }
        return std::nullopt;
    }

    constexpr std::span<const CatalogueEntry> entries() const { return _entries; }

private:
    std::span<const CatalogueEntry> _entries;
};

#pragma once

#include <QByteArray>
#include <QList>

// Edits the central directory of a small ZIP made by a well-behaved tool, to give a reader of
// the central directory another view of the archive than the entries themselves give.
namespace zip_patch {

inline quint32 le(const QByteArray &data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int index = bytes - 1; index >= 0; --index)
        value = (value << 8) | quint8(data[at + index]);
    return value;
}

inline void put_le(QByteArray &data, qsizetype at, int bytes, quint32 value)
{
    for (int index = 0; index < bytes; ++index, value >>= 8)
        data[at + index] = char(value & 0xFF);
}

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

inline qsizetype end_record(const QByteArray &zip) { return zip.lastIndexOf(QByteArray("PK\x05\x06", 4)); }
inline qsizetype central_directory(const QByteArray &zip) { return le(zip, end_record(zip) + 16, 4); }

// The same ZIP with its central directory listed back to front: the local entries keep their
// order, so only a reader of the central directory sees the last of them first.
inline QByteArray reverse_central_directory(QByteArray zip)
{
    const qsizetype end = end_record(zip);
    const quint32 count = le(zip, end + 10, 2);
    const quint32 size = le(zip, end + 12, 4);
    const quint32 offset = le(zip, end + 16, 4);
    QList<QByteArray> records;
    qsizetype position = offset;
    for (quint32 index = 0; index < count; ++index) {
        const qsizetype length = 46 + le(zip, position + 28, 2) + le(zip, position + 30, 2) + le(zip, position + 32, 2);
        records.prepend(zip.mid(position, length));
        position += length;
    }
    zip.replace(offset, size, records.join());
    return zip;
}

// The first record of the central directory renamed to `name`, which must be as long as the
// name it replaces; the local header keeps the old one.
inline QByteArray rename_first_central_entry(QByteArray zip, const QByteArray &name)
{
    const qsizetype record = central_directory(zip);
    Q_ASSERT(le(zip, record + 28, 2) == quint32(name.size()));
    zip.replace(record + 46, name.size(), name);
    return zip;
}

// The first record of the central directory given an Info-ZIP Unicode path field that names it
// `name`; its plain name, and the local header, are left as they were.
inline QByteArray add_unicode_path_to_first_central_entry(QByteArray zip, const QByteArray &name)
{
    const qsizetype record = central_directory(zip);
    const quint32 name_size = le(zip, record + 28, 2);
    const quint32 extra_size = le(zip, record + 30, 2);
    QByteArray field(9, '\0');
    put_le(field, 0, 2, 0x7075);
    put_le(field, 2, 2, quint32(5 + name.size()));
    field[4] = 1;
    put_le(field, 5, 4, crc32(zip.mid(record + 46, name_size)));
    field += name;
    zip.insert(record + 46 + name_size + extra_size, field);
    put_le(zip, record + 30, 2, extra_size + quint32(field.size()));
    const qsizetype end = end_record(zip);
    put_le(zip, end + 12, 4, le(zip, end + 12, 4) + quint32(field.size()));
    return zip;
}

} // namespace zip_patch

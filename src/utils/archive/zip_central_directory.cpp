#include "utils/archive/zip_central_directory.h"

#include <QByteArray>
#include <QFile>

#include <zlib.h>

namespace {

constexpr qint64 end_record_size = 22;
constexpr qint64 zip64_locator_size = 20;
constexpr qint64 zip64_end_record_size = 56;
constexpr qint64 central_header_size = 46;
constexpr quint16 flag_utf8_name = 1 << 11;
constexpr quint16 unicode_path_field = 0x7075;

quint64 little_endian(const QByteArray &data, qsizetype at, int bytes)
{
    quint64 value = 0;
    for (int index = bytes - 1; index >= 0; --index)
        value = (value << 8) | quint8(data[at + index]);
    return value;
}

QByteArray read_at(QFile &file, qint64 offset, qint64 size)
{
    if (offset < 0 || !file.seek(offset))
        return {};
    return file.read(size);
}

// Where the central directory starts, from the end-of-central-directory record (and its ZIP64
// counterpart when the archive needs one); no value when there is no entry or no such record.
std::optional<qint64> central_directory_offset(QFile &file)
{
    const qint64 tail_size = std::min<qint64>(file.size(), end_record_size + 0xFFFF);
    const QByteArray tail = read_at(file, file.size() - tail_size, tail_size);
    for (qsizetype at = tail.size() - end_record_size; at >= 0; --at) {
        if (!tail.mid(at, 4).startsWith(QByteArrayLiteral("PK\x05\x06")))
            continue;
        if (at + end_record_size + qsizetype(little_endian(tail, at + 20, 2)) > tail.size())
            continue;
        const quint64 entries = little_endian(tail, at + 10, 2);
        const quint64 offset = little_endian(tail, at + 16, 4);
        if (entries != 0xFFFF && offset != 0xFFFFFFFF)
            return entries == 0 ? std::nullopt : std::optional<qint64>(qint64(offset));
        const qint64 record = file.size() - tail_size + at;
        const QByteArray locator = read_at(file, record - zip64_locator_size, zip64_locator_size);
        if (locator.size() != zip64_locator_size || !locator.startsWith(QByteArrayLiteral("PK\x06\x07")))
            return std::nullopt;
        const QByteArray zip64 = read_at(file, qint64(little_endian(locator, 8, 8)), zip64_end_record_size);
        if (zip64.size() != zip64_end_record_size || !zip64.startsWith(QByteArrayLiteral("PK\x06\x06"))
            || little_endian(zip64, 32, 8) == 0)
            return std::nullopt;
        return qint64(little_endian(zip64, 48, 8));
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> ZipCentralDirectory::first_entry_name(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<qint64> offset = central_directory_offset(file);
    if (!offset)
        return std::nullopt;
    const QByteArray header = read_at(file, *offset, central_header_size);
    if (header.size() != central_header_size || !header.startsWith(QByteArrayLiteral("PK\x01\x02")))
        return std::nullopt;
    const qint64 name_size = qint64(little_endian(header, 28, 2));
    const qint64 extra_size = qint64(little_endian(header, 30, 2));
    const QByteArray variable = file.read(name_size + extra_size);
    if (variable.size() != name_size + extra_size)
        return std::nullopt;
    const QByteArray name = variable.left(name_size);

    // Extra fields: 2 bytes of id, 2 of size, then the data. The Unicode path field holds a
    // version byte and the CRC-32 of the plain name before the UTF-8 name; a CRC that does not
    // match means the plain name was changed since, and the field is stale.
    const uLong name_crc = crc32(0L, reinterpret_cast<const Bytef *>(name.constData()), uInt(name.size()));
    for (qsizetype at = name_size; at + 4 <= variable.size();) {
        const quint64 id = little_endian(variable, at, 2);
        const qsizetype size = qsizetype(little_endian(variable, at + 2, 2));
        if (id == unicode_path_field && size > 5 && at + 4 + size <= variable.size() && variable[at + 4] == 1
            && little_endian(variable, at + 5, 4) == name_crc)
            return QString::fromUtf8(variable.mid(at + 9, size - 5));
        at += 4 + size;
    }
    if (little_endian(header, 8, 2) & flag_utf8_name)
        return QString::fromUtf8(name);
    return QString::fromLocal8Bit(name);
}

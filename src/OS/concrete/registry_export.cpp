/*
 * Reads and writes Windows registry export text as an ordered list of key sections, each holding
 * named values whose data stays in its exported text form. parse decodes the bytes, puts each
 * value line under the bracketed key above it and joins continued binary lines. serialize writes
 * the header and then every section and value in the order they were added, as UTF-8. Key and
 * value names compare case-insensitively. The setters go through set_data, which first creates the
 * missing levels of the key below its first part.
 */
#include "OS/concrete/registry_export.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// Reads a text that an export escaped, from just after its opening quote; `position` ends just
// after the closing quote.
QString unescape(const QString &line, qsizetype &position)
{
    QString text;
    // Without a closing quote the text runs to the end of the line.
    while (position < line.size()) {
        const QChar c = line[position++];
        if (c == QLatin1Char('"'))
            break;
        // A backslash takes the next character literally, so `a\"b"` yields a"b; a backslash at
        // the very end of the line is kept as it is.
        if (c == QLatin1Char('\\') && position < line.size())
            text += line[position++];
        else
            text += c;
    }
    return text;
}

bool same(const QString &left, const QString &right)
{
    return left.compare(right, Qt::CaseInsensitive) == 0;
}

QString decode(const QByteArray &bytes)
{
    // A UTF-16LE byte-order mark selects UTF-16 decoding, a UTF-8 mark is dropped, and anything
    // else is read as UTF-8; removing the mark keeps it out of the first line.
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(bytes.mid(2));
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    return QString::fromUtf8(bytes);
}

} // namespace

RegistryExport RegistryExport::parse(const QByteArray &bytes)
{
    RegistryExport result;
    // Splitting on LF alone leaves any CR at the line ends; trimmed() below removes it.
    const QStringList lines = decode(bytes).split(QLatin1Char('\n'));
    QString current_key;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString line = lines[index].trimmed();
        // Blank lines, comments and either header line are skipped wherever they stand, not only
        // at the top.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line == QLatin1String(header)
            || line == QLatin1String("REGEDIT4"))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[HKEY_CURRENT_USER\Software\X]" gives the key HKEY_CURRENT_USER\Software\X; a key
            // seen again reuses its section, so their values merge.
            current_key = line.mid(1, line.size() - 2);
            // "[-KEY]" deletes a key on import; there is nothing here to delete.
            if (current_key.startsWith(QLatin1Char('-')))
                current_key.clear();
            else if (!result.section(current_key))
                result._sections.append(Section{current_key, {}});
            continue;
        }
        // Value lines before any key, under a deletion section, or starting with neither @ nor a
        // quote are skipped.
        if (current_key.isEmpty() || !(line.startsWith(QLatin1Char('@')) || line.startsWith(QLatin1Char('"'))))
            continue;
        qsizetype position = 1;
        // @ marks the default value, stored with an empty name; after a quoted name `position`
        // stands past its closing quote, so an '=' inside the name is not taken for the separator.
        const QString name = line.startsWith(QLatin1Char('@')) ? QString() : unescape(line, position);
        const qsizetype equals = line.indexOf(QLatin1Char('='), position);
        if (equals < 0)
            continue;
        // The data keeps its exported text, e.g. "dword:00000001" or a quoted string;
        // "hex:01,02,\" followed by a line "03" becomes "hex:01,02,03".
        QString data = line.mid(equals + 1).trimmed();
        // Binary data runs on over lines that end with a backslash.
        while (!data.startsWith(QLatin1Char('"')) && data.endsWith(QLatin1Char('\\')) && index + 1 < lines.size()) {
            data.chop(1);
            data += lines[++index].trimmed();
        }
        // set_data replaces an earlier value of the same name in that key, so the last line for a
        // name wins.
        result.set_data(current_key, name, data);
    }
    return result;
}

QByteArray RegistryExport::serialize() const
{
    // Data is written back untouched; only the names are quoted again.
    QString text = QLatin1String(header) + QLatin1String("\n\n");
    for (const Section &section : _sections) {
        text += QLatin1Char('[') + section.key + QLatin1String("]\n");
        for (const Value &value : section.values)
            text += (value.name.isEmpty() ? QStringLiteral("@") : quoted(value.name)) + QLatin1Char('=') + value.data
                    + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    // Always UTF-8 without a byte-order mark, whatever encoding was read.
    return text.toUtf8();
}

bool RegistryExport::key_exists(const QString &key) const
{
    // A key exists when it has its own section or any section lies below it; the added backslash
    // keeps "Soft" from matching "Software".
    const QString below = key + QLatin1Char('\\');
    for (const Section &section : _sections) {
        if (same(section.key, key) || section.key.startsWith(below, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void RegistryExport::create_key(const QString &key)
{
    const QStringList parts = key.split(QLatin1Char('\\'));
    QString path = parts.first();
    for (qsizetype index = 1; index < parts.size(); ++index) {
        path += QLatin1Char('\\') + parts[index];
        // Middle levels only need to exist through some deeper section, but the last level needs
        // its own section to hold values. With only A\B\C\D present, create_key("A\B\C") adds
        // nothing for A\B and adds A\B\C. The first part never gets a section.
        const bool missing = index + 1 == parts.size() ? !section(path) : !key_exists(path);
        if (missing)
            _sections.append(Section{path, {}});
    }
}

void RegistryExport::set_string(const QString &key, const QString &name, const QString &text)
{
    set_data(key, name, quoted(text));
}

void RegistryExport::set_dword(const QString &key, const QString &name, quint32 value)
{
    // Eight hex digits, lowercase and padded with zeros: 255 gives "dword:000000ff".
    set_data(key, name, QStringLiteral("dword:%1").arg(value, 8, 16, QLatin1Char('0')));
}

std::optional<QString> RegistryExport::string_value(const QString &key, const QString &name) const
{
    const Value *found = value(key, name);
    // Only data that begins with a quote counts as a string; hex or dword data gives nullopt.
    if (!found || found->data.size() < 2 || !found->data.startsWith(QLatin1Char('"')))
        return std::nullopt;
    qsizetype position = 1;
    return unescape(found->data, position);
}

std::optional<quint32> RegistryExport::dword_value(const QString &key, const QString &name) const
{
    const Value *found = value(key, name);
    if (!found || !found->data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive))
        return std::nullopt;
    bool ok = false;
    // The text after "dword:" is read in base 16; text that is not hex, or too large for 32 bits,
    // leaves ok false and gives nullopt.
    const quint32 number = found->data.mid(6).toUInt(&ok, 16);
    return ok ? std::optional<quint32>(number) : std::nullopt;
}

QString RegistryExport::quoted(const QString &text)
{
    QString escaped = text;
    // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
    // not doubled again; unescape reverses both.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

RegistryExport::Section *RegistryExport::section(const QString &key)
{
    for (Section &candidate : _sections) {
        if (same(candidate.key, key))
            return &candidate;
    }
    return nullptr;
}

const RegistryExport::Section *RegistryExport::section(const QString &key) const
{
    // The const overload reuses the same search and only hands back a const pointer.
    return const_cast<RegistryExport *>(this)->section(key);
}

const RegistryExport::Value *RegistryExport::value(const QString &key, const QString &name) const
{
    const Section *found = section(key);
    if (!found)
        return nullptr;
    for (const Value &candidate : found->values) {
        if (same(candidate.name, name))
            return &candidate;
    }
    return nullptr;
}

void RegistryExport::set_data(const QString &key, const QString &name, const QString &data)
{
    create_key(key);
    Section *target = section(key);
    // Names match case-insensitively, so setting "Path" after "PATH" replaces the data but keeps
    // the first spelling of the name.
    for (Value &existing : target->values) {
        if (same(existing.name, name)) {
            existing.data = data;
            return;
        }
    }
    target->values.append(Value{name, data});
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The text of a Windows registry export (.reg): the header line, then a section per key,
//
//     Windows Registry Editor Version 5.00
//
//     [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\OrbHaven]
//     "DisplayName"="OrbHaven"
//     "UninstallString"="\"C:\\Games\\OrbHaven\\Uninstall.exe\""
//     "EstimatedSize"=dword:0000000a
//     @="default value"
//
// Keys and value names match without regard to letter case, as in the registry; a key exists
// when it has a section or a subkey of it has one. Values of other types (hex:, hex(2):, ...)
// are kept as written. Reading accepts UTF-8 and the UTF-16LE with byte-order mark that regedit
// writes; serialize() writes UTF-8 with line feeds.
class RegistryExport {
public:
    static constexpr char header[] = "Windows Registry Editor Version 5.00";

    static RegistryExport parse(const QByteArray &bytes);
    QByteArray serialize() const;

    // `key` is the full name, root first: "HKEY_CLASSES_ROOT\orbhaven".
    bool key_exists(const QString &key) const;
    // Gives the key a section of its own, and the missing keys above it theirs, as creating a key
    // with its parents does.
    void create_key(const QString &key);

    // Sets a value, replacing one of that name in place; an empty name is the default value ("@").
    // A key without a section gets one, as create_key gives it.
    void set_string(const QString &key, const QString &name, const QString &text);
    void set_dword(const QString &key, const QString &name, quint32 value);

    std::optional<QString> string_value(const QString &key, const QString &name) const;
    std::optional<quint32> dword_value(const QString &key, const QString &name) const;

    // A text as an export writes it: in double quotes, with backslashes and quotes escaped.
    static QString quoted(const QString &text);

private:
    struct Value {
        QString name;
        // Everything after "=", as the file holds it: "\"text\"", "dword:0000000a", "hex:...".
        QString data;
    };
    struct Section {
        QString key;
        QList<Value> values;
    };

    Section *section(const QString &key);
    const Section *section(const QString &key) const;
    const Value *value(const QString &key, const QString &name) const;
    void set_data(const QString &key, const QString &name, const QString &data);

    QList<Section> _sections;
};

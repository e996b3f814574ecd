/*
 * Unpacks a gzip-compressed tar or a ZIP into an existing directory with libarchive. open_archive
 * chooses the reader. extract_to resolves the destination and feeds each header to
 * Extraction::prepare. prepare checks the entry's name, any link it carries and its type, then
 * rewrites its names to absolute paths below the resolved destination before archive_write_disk
 * writes it. first_entry_name opens the archive only to report the first name. Every failure
 * throws InstallError with a Russian reason for the player and a detail naming the file and the
 * libarchive or gzip message.
 */
#include "utils/archive/archive_extractor.h"

#include "utils/archive/gzip_reader.h"
#include "utils/archive/zip_central_directory.h"
#include "utils/install_error.h"
#include "utils/logger.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Entry names are handled in the form the file system takes them, so nothing is re-encoded
// between the check and the write: bytes on Unix, UTF-16 on Windows.
using NativeString = fs::path::string_type;
using NativeChar = NativeString::value_type;
using NativeView = std::basic_string_view<NativeChar>;

// Only the forward slash separates components; a backslash anywhere in a name or a link target
// rejects it outright.
constexpr NativeChar slash = '/';
// 1 << 20 is 1048576 bytes per read when libarchive reads a ZIP file.
constexpr int read_block_size = 1 << 20;
// Besides restoring modes and times, the two SECURE flags make libarchive itself refuse writes
// through links and names with "..". This holds in addition to the checks in Extraction.
constexpr int write_flags = ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS
                            | ARCHIVE_EXTRACT_SECURE_NODOTDOT;

#ifdef _WIN32
// The wide-character accessors keep names in UTF-16 on Windows, so the text that is checked is the
// text that is written.
const NativeChar *entry_pathname(archive_entry *entry) { return archive_entry_pathname_w(entry); }
const NativeChar *entry_hardlink(archive_entry *entry) { return archive_entry_hardlink_w(entry); }
const NativeChar *entry_symlink(archive_entry *entry) { return archive_entry_symlink_w(entry); }
void set_entry_pathname(archive_entry *entry, const NativeString &name) { archive_entry_copy_pathname_w(entry, name.c_str()); }
void set_entry_hardlink(archive_entry *entry, const NativeString &name) { archive_entry_copy_hardlink_w(entry, name.c_str()); }
QString to_qstring(NativeView text) { return QString::fromWCharArray(text.data(), qsizetype(text.size())); }
#else
const NativeChar *entry_pathname(archive_entry *entry) { return archive_entry_pathname(entry); }
const NativeChar *entry_hardlink(archive_entry *entry) { return archive_entry_hardlink(entry); }
const NativeChar *entry_symlink(archive_entry *entry) { return archive_entry_symlink(entry); }
void set_entry_pathname(archive_entry *entry, const NativeString &name) { archive_entry_copy_pathname(entry, name.c_str()); }
void set_entry_hardlink(archive_entry *entry, const NativeString &name) { archive_entry_copy_hardlink(entry, name.c_str()); }
// Used only to build messages, so the decoding affects no path that is written.
QString to_qstring(NativeView text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
#endif

// These deleters free the handles on every path, including when an exception is thrown.
struct ReadFree {
    void operator()(archive *handle) const { archive_read_free(handle); }
};
struct WriteFree {
    void operator()(archive *handle) const { archive_write_free(handle); }
};
using ReadHandle = std::unique_ptr<archive, ReadFree>;
using WriteHandle = std::unique_ptr<archive, WriteFree>;

QString error_text(archive *handle)
{
    const char *text = archive_error_string(handle);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown libarchive error");
}

QString damaged_reason(const QString &archive_name)
{
    return QStringLiteral("Архив %1 повреждён. Скачайте его заново.").arg(archive_name);
}

// The components of a relative name with "." and empty ones dropped; no value when the name is
// absolute, has a drive prefix or a backslash, or climbs with "..".
std::optional<std::vector<NativeView>> safe_components(NativeView name)
{
    // An empty name, a leading slash or any backslash fails.
    if (name.empty() || name.front() == slash || name.find(NativeChar('\\')) != NativeView::npos)
        return std::nullopt;
    // An ASCII letter followed by a colon, as in "C:foo", is rejected on every platform.
    if (name.size() >= 2 && name[1] == NativeChar(':')
        && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return std::nullopt;
    std::vector<NativeView> components;
    std::size_t start = 0;
    // The <= bound also processes the last component after the final slash; an npos from find is
    // clamped to the size. For example "./a//b/" yields "a","b", and "." or "./" yields an empty
    // list, which means the destination itself.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find(slash, start), name.size());
        const NativeView component = name.substr(start, end - start);
        // ".." fails wherever it appears, even in "a/../b", which would stay inside.
        if (component.size() == 2 && component[0] == '.' && component[1] == '.')
            return std::nullopt;
        if (!component.empty() && !(component.size() == 1 && component[0] == '.'))
            components.push_back(component);
        start = end + 1;
    }
    return components;
}

// Whether a symbolic link at `link_components` whose text is `target` points inside the
// destination. ".." may only lead the target: once it has descended, climbing back could run
// through another link and leave the destination although the text itself stays inside.
bool symlink_target_is_safe(const std::vector<NativeView> &link_components, NativeView target)
{
    if (target.empty() || target.front() == slash || target.find(NativeChar('\\')) != NativeView::npos)
        return false;
    // Unlike in safe_components, any character before a colon rejects the target.
    if (target.size() >= 2 && target[1] == NativeChar(':'))
        return false;
    // The caller must pass a non-empty list, otherwise size() - 1 wraps; prepare checks this
    // first. depth counts the directories above the link, so "a/b/l" gives 2.
    std::size_t depth = link_components.size() - 1;
    bool descended = false;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find(slash, start), target.size());
        const NativeView component = target.substr(start, end - start);
        if (component.size() == 2 && component[0] == '.' && component[1] == '.') {
            // With the link "a/b/l", "../../x" ends at depth 0 and passes. "../../../x" fails at
            // depth 0, and "x/../y" fails because it has already descended.
            if (descended || depth == 0)
                return false;
            --depth;
        } else if (!component.empty() && !(component.size() == 1 && component[0] == '.')) {
            descended = true;
        }
        start = end + 1;
    }
    return true;
}

// Joins with '/' whatever the platform; an empty list gives an empty string.
NativeString join(const std::vector<NativeView> &components)
{
    NativeString joined;
    for (const NativeView component : components) {
        if (!joined.empty())
            joined += slash;
        joined += component;
    }
    return joined;
}

// The symbolic links this archive has created, by relative name.
class PlantedLinks {
public:
    // Links are kept by joined relative name; a repeated name is stored once.
    void add(const std::vector<NativeView> &components) { _names.insert(join(components)); }

    // Whether a name lies below one of the links, so that writing it would go through the link.
    bool passes_through(const std::vector<NativeView> &components) const
    {
        if (_names.empty())
            return false;
        NativeString prefix;
        // Only proper prefixes are tested, never the whole name. With the link "a/l", "a/l/x"
        // passes through it but "a/l" itself does not.
        for (std::size_t index = 0; index + 1 < components.size(); ++index) {
            if (index > 0)
                prefix += slash;
            prefix += components[index];
            if (_names.count(prefix))
                return true;
        }
        return false;
    }

private:
    std::unordered_set<NativeString> _names;
};

class Extraction {
public:
    // The prefix is the resolved destination and already ends with a separator, so relative names
    // are simply appended.
    Extraction(QString archive_name, NativeString destination_prefix)
        : _archive_name(std::move(archive_name)), _prefix(std::move(destination_prefix))
    {
    }

    // Checks `entry` and rewrites its names below the destination. False: the entry is the
    // destination itself and has nothing to write.
    bool prepare(archive_entry *entry)
    {
        const NativeChar *raw_name = entry_pathname(entry);
        // libarchive gives no name when it cannot convert it to the native encoding.
        if (!raw_name)
            throw InstallError(damaged_reason(_archive_name), QStringLiteral("an entry name cannot be decoded"));
        const NativeView name(raw_name);
        const std::optional<std::vector<NativeView>> components = safe_components(name);
        // Only links from earlier entries are known here, so the check depends on the order of
        // entries.
        if (!components || _planted.passes_through(*components))
            refuse(name);

        const NativeChar *raw_hardlink = entry_hardlink(entry);
        std::optional<std::vector<NativeView>> hardlink_components;
        if (raw_hardlink) {
            hardlink_components = safe_components(raw_hardlink);
            // A hard link target follows the same rules and must not be empty, since it cannot
            // point at the destination itself.
            if (!hardlink_components || hardlink_components->empty() || _planted.passes_through(*hardlink_components))
                refuse(name, raw_hardlink);
        } else {
            // Only regular files, directories and symbolic links are accepted; any other type
            // stops the whole extraction.
            switch (archive_entry_filetype(entry)) {
            case AE_IFREG:
            case AE_IFDIR:
                break;
            case AE_IFLNK: {
                const NativeChar *target = entry_symlink(entry);
                // components->empty() is tested first, which keeps the size() - 1 in
                // symlink_target_is_safe from wrapping.
                if (components->empty() || !target || !symlink_target_is_safe(*components, target))
                    refuse(name, target ? NativeView(target) : NativeView());
                // The link is recorded once it has passed the checks, so every later entry below
                // it is refused.
                _planted.add(*components);
                break;
            }
            default:
                throw InstallError(QStringLiteral("Архив %1 содержит запись недопустимого типа и не распакован.").arg(_archive_name),
                                   QStringLiteral("entry %1").arg(to_qstring(name)));
            }
        }
        // A name such as "." is the destination, which already exists, so nothing is written for
        // it.
        if (components->empty())
            return false;

        // For example, the prefix "/home/u/dest/" and the name "./bin//run" become
        // "/home/u/dest/bin/run". On Windows the prefix ends with a backslash and the rest keeps
        // '/'.
        set_entry_pathname(entry, _prefix + join(*components));
        if (hardlink_components)
            set_entry_hardlink(entry, _prefix + join(*hardlink_components));
        return true;
    }

private:
    // Declared noreturn so callers need no return after it; the detail adds the link target when
    // one is given.
    [[noreturn]] void refuse(NativeView name, NativeView link_target = {}) const
    {
        QString detail = QStringLiteral("refused entry %1").arg(to_qstring(name));
        if (!link_target.empty())
            detail += QStringLiteral(" -> ") + to_qstring(link_target);
        throw InstallError(
            QStringLiteral("Архив %1 содержит запись за пределами папки распаковки и не распакован.").arg(_archive_name),
            detail);
    }

    QString _archive_name;
    NativeString _prefix;
    PlantedLinks _planted;
};

} // namespace

// Only stores the path and format; nothing is opened until a member is called.
ArchiveExtractor::ArchiveExtractor(QString archive_path, Format format)
    : _archive_path(std::move(archive_path)), _format(format)
{
}

namespace {

// An archive open for reading. A gzip-compressed tar is decompressed by GzipReader, which
// checks what libarchive's gzip filter does not; a ZIP is read by libarchive through its central
// directory.
struct OpenArchive {
    // The GzipReader lives on the heap, so its address stays the same when OpenArchive is returned
    // by value. Members are destroyed in reverse order, so reader is freed before gzip.
    std::unique_ptr<GzipReader> gzip;
    ReadHandle reader;
};

OpenArchive open_archive(const QString &path, ArchiveExtractor::Format format)
{
    OpenArchive opened{nullptr, ReadHandle(archive_read_new())};
    archive *reader = opened.reader.get();
    int status = ARCHIVE_OK;
    QString problem;
    if (format == ArchiveExtractor::Format::Zip) {
        // The seekable ZIP reader works from the central directory.
        archive_read_support_format_zip_seekable(reader);
#ifdef _WIN32
        status = archive_read_open_filename_w(reader, path.toStdWString().c_str(), read_block_size);
#else
        status = archive_read_open_filename(reader, QFile::encodeName(path).constData(), read_block_size);
#endif
        // The message is taken at once and used only if the open failed.
        problem = error_text(reader);
    } else {
        archive_read_support_format_tar(reader);
        opened.gzip = std::make_unique<GzipReader>(path);
        status = opened.gzip->open_for(reader);
        // GzipReader's own error comes first, because it describes the compressed data; otherwise
        // libarchive's message is used.
        problem = opened.gzip->error().isEmpty() ? error_text(reader) : opened.gzip->error();
    }
    if (status != ARCHIVE_OK) {
        const QString name = QFileInfo(path).fileName();
        // A file that exists but cannot be opened counts as damaged; an absent path counts as not
        // found.
        const QString reason = QFileInfo(path).isFile() ? damaged_reason(name) : QStringLiteral("Архив %1 не найден.").arg(name);
        throw InstallError(reason, path + QStringLiteral(": ") + problem);
    }
    return opened;
}

} // namespace

QString ArchiveExtractor::first_entry_name() const
{
    const QString name = QFileInfo(_archive_path).fileName();
    if (_format == Format::Zip) {
        // Opening through libarchive first tells a missing file from a damaged one.
        open_archive(_archive_path, _format);
        if (const std::optional<QString> first = ZipCentralDirectory::first_entry_name(_archive_path))
            return *first;
        throw InstallError(QStringLiteral("Архив %1 пуст или повреждён. Скачайте его заново.").arg(name), _archive_path);
    }
    const OpenArchive opened = open_archive(_archive_path, _format);
    archive_entry *entry = nullptr;
    const int status = archive_read_next_header(opened.reader.get(), &entry);
    if (status == ARCHIVE_EOF)
        throw InstallError(QStringLiteral("Архив %1 пуст.").arg(name), _archive_path);
    // ARCHIVE_WARN is accepted; only failed and fatal statuses count as damage.
    if (status < ARCHIVE_WARN)
        throw InstallError(damaged_reason(name), _archive_path + QStringLiteral(": ") + error_text(opened.reader.get()));
    const NativeChar *entry_name = entry_pathname(entry);
    // A name that cannot be decoded gives an empty string.
    return entry_name ? to_qstring(entry_name) : QString();
}

void ArchiveExtractor::extract_to(const QString &destination) const
{
    const QString archive_name = QFileInfo(_archive_path).fileName();
    // libarchive refuses to write through any symbolic link on the way, the destination's own
    // path included, so it is given with every link resolved.
    std::error_code error;
    // canonical fails for a missing path, so the destination must already exist.
    const fs::path real_destination = fs::canonical(QFileInfo(destination).filesystemFilePath(), error);
    if (error || !fs::is_directory(real_destination))
        throw InstallError(QStringLiteral("Папка %1 недоступна для распаковки архива %2.").arg(destination, archive_name),
                           error ? QString::fromStdString(error.message()) : QStringLiteral("not a directory"));

    const OpenArchive opened = open_archive(_archive_path, _format);
    archive *const reader = opened.reader.get();
    const WriteHandle writer(archive_write_disk_new());
    archive_write_disk_set_options(writer.get(), write_flags);

    // A trailing separator is added unless one is already there, so "/" stays "/".
    NativeString prefix = real_destination.native();
    if (prefix.empty() || prefix.back() != fs::path::preferred_separator)
        prefix += fs::path::preferred_separator;
    // One Extraction per call, so planted links are tracked for this archive alone.
    Extraction extraction(archive_name, prefix);

    const auto write_failure = [&](const QString &what) {
        return InstallError(QStringLiteral("Не удалось распаковать архив %1 в папку %2.").arg(archive_name, destination),
                            what + QStringLiteral(": ") + error_text(writer.get()));
    };
    const auto damage = [&] {
        return InstallError(damaged_reason(archive_name), _archive_path + QStringLiteral(": ") + error_text(reader));
    };

    for (;;) {
        archive_entry *entry = nullptr;
        const int header = archive_read_next_header(reader, &entry);
        if (header == ARCHIVE_EOF)
            break;
        // Warnings on a header are tolerated; only worse statuses count as damage.
        if (header < ARCHIVE_WARN)
            throw damage();
        // A skipped entry's data is left unread; the next header read moves past it.
        if (!extraction.prepare(entry))
            continue;

        const int written = archive_write_header(writer.get(), entry);
        if (written < ARCHIVE_WARN)
            throw write_failure(QStringLiteral("entry %1").arg(to_qstring(entry_pathname(entry))));
        if (written == ARCHIVE_WARN)
            log_line(QStringLiteral("%1: %2").arg(to_qstring(entry_pathname(entry)), error_text(writer.get())));
        // Data is copied when the size is unknown or positive; entries whose size is set to 0 skip
        // the copy.
        if (!archive_entry_size_is_set(entry) || archive_entry_size(entry) > 0) {
            for (;;) {
                const void *block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                // Each block comes with its offset, and the writer puts it at that position in the
                // file.
                const int read = archive_read_data_block(reader, &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                // A warning here is a failed checksum: the data is not what was packed.
                if (read != ARCHIVE_OK)
                    throw damage();
                // Any status other than OK from the writer counts as a failure here.
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    throw write_failure(QStringLiteral("data of %1").arg(to_qstring(entry_pathname(entry))));
            }
        }
        const int finished = archive_write_finish_entry(writer.get());
        if (finished < ARCHIVE_WARN)
            throw write_failure(QStringLiteral("entry %1").arg(to_qstring(entry_pathname(entry))));
        if (finished == ARCHIVE_WARN)
            log_line(QStringLiteral("%1: %2").arg(to_qstring(entry_pathname(entry)), error_text(writer.get())));
    }
    // Directories get their permission bits and times only now, once nothing more goes into them.
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        throw write_failure(QStringLiteral("closing"));
    // The gzip check runs only after every entry has been written, so damage found here is
    // reported after the files are already on disk.
    if (opened.gzip && !opened.gzip->finish())
        throw InstallError(damaged_reason(archive_name), _archive_path + QStringLiteral(": ") + opened.gzip->error());
}

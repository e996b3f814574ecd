// The Windows operations over the native backend, as the installer runs them: the registry
// entries, the shortcuts, the JDK package through the real msiexec, and the start of the client.

#include "OS/concrete/win32_native_backend.h"
#include "OS/concrete/win32_operation_error.h"
#include "OS/concrete/win32_operations.h"

#include "check.h"
#include "fixtures.h"
#include "inheritable_marker.h"
#include "registry_sequence.h"

#include <knownfolders.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace {

// The registration writes ExecutionPolicy under this key, and the case at the start of
// add_registry_cases deletes its parent to show that write_to_registry fails when the key is
// missing.
const std::wstring powershell_key = L"SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell";
const std::wstring uninstall_parent = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The uninstall entry is a subkey of uninstall_parent, so the other subkeys of that parent can be
// listed before and after a write to show that only this entry was added.
const std::wstring uninstall_key = uninstall_parent + L"\\OrbHaven";
const std::wstring jdk_keys = L"SOFTWARE\\Eclipse Adoptium\\JDK";

// The operations with a log that the case can read.
class LoggedOperations {
public:
    // Each line the operations log is appended to _lines, so a case can later ask whether a given
    // message was logged.
    LoggedOperations()
        : _operations(_backend, [this](const std::string &line) { _lines.push_back(line); },
                      {std::chrono::milliseconds(100), std::chrono::seconds(120)})
    {
    }
    Win32Operations &operator*() { return _operations; }
    Win32Operations *operator->() { return &_operations; }
    // Matches a whole logged line exactly, so a message that only starts with the given text does
    // not count.
    bool logged(const std::string &line) const
    {
        return std::find(_lines.begin(), _lines.end(), line) != _lines.end();
    }

private:
    // The declaration order matters: _backend and _lines are built before _operations, which takes
    // the backend and a callback that fills _lines.
    Win32NativeBackend _backend;
    std::vector<std::string> _lines;
    Win32Operations _operations;
};

// Lays out the installation's files, so its size is known.
void make_installation(const Installation &installation)
{
    // The old tree is removed first, so files from an earlier installation in the sequence do not
    // add to the size that EstimatedSize must match.
    std::filesystem::remove_all(installation.path);
    for (const InstalledFile &file : installation.files) {
        const std::wstring path = join(installation.path, file.relative_path);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        write_file(path, file.size);
    }
}

// Deletes both the uninstall entry and the URL scheme key, so a case starts with no registration
// from an earlier run.
void forget_registration()
{
    delete_key_tree(HKEY_LOCAL_MACHINE, uninstall_key);
    delete_key_tree(HKEY_CLASSES_ROOT, L"orbhaven");
}

// Comparing sets ignores the order in which the registry lists names.
std::set<std::wstring> as_set(const std::vector<std::wstring> &names)
{
    return {names.begin(), names.end()};
}

// Every registry value the installation's registration consists of, read back.
void check_registration(const Installation &installation)
{
    const std::wstring directory = installation.path;
    struct Expected {
        HKEY root;
        std::wstring key;
        std::wstring name;
        DWORD type;
        std::wstring text;
        DWORD number;
    };
    // The text column is compared only for REG_SZ rows and the number column only for REG_DWORD
    // rows.
    const Expected values[] = {
        {HKEY_LOCAL_MACHINE, powershell_key, L"ExecutionPolicy", REG_SZ, L"RemoteSigned", 0},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"DisplayName", REG_SZ, L"OrbHaven", 0},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"DisplayIcon", REG_SZ, directory + L"\\OrbHaven.exe", 0},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"Publisher", REG_SZ, L"OrbHaven Academy", 0},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"DisplayVersion", REG_SZ, L"" ORBHAVEN_INSTALLER_VERSION, 0},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"EstimatedSize", REG_DWORD, L"", installation.size_kib},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"UninstallString", REG_SZ, L'"' + directory + L"\\Uninstall.exe\"", 0},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"NoModify", REG_DWORD, L"", 1},
        {HKEY_LOCAL_MACHINE, uninstall_key, L"NoRepair", REG_DWORD, L"", 1},
        {HKEY_CLASSES_ROOT, L"orbhaven", L"", REG_SZ, L"URL:OrbHaven Link", 0},
        {HKEY_CLASSES_ROOT, L"orbhaven", L"URL Protocol", REG_SZ, L"", 0},
        {HKEY_CLASSES_ROOT, L"orbhaven\\shell\\open\\command", L"", REG_SZ, L'"' + directory + L"\\OrbHaven.exe\"", 0},
    };
    for (const Expected &expected : values) {
        const std::optional<RegistryValue> value = read_value(expected.root, expected.key, expected.name);
        // A missing value is reported with its key and name before any of its fields are read.
        if (!value)
            fail_check(__FILE__, __LINE__, "missing value " + to_utf8(expected.key) + " " + to_utf8(expected.name));
        CHECK_EQUAL(value->type, expected.type);
        if (expected.type == REG_SZ) {
            CHECK_EQUAL(value->text(), expected.text);
            // The stored string data must include exactly one terminating null: "RemoteSigned" has
            // 12 characters, so 13 wide characters, which is 26 bytes.
            CHECK_EQUAL(value->data.size(), (expected.text.size() + 1) * sizeof(wchar_t));
        } else {
            CHECK_EQUAL(value->dword(), expected.number);
        }
    }
    // Nothing besides: the entry has its eight values, the scheme its two and its command one.
    CHECK(as_set(value_names(HKEY_LOCAL_MACHINE, uninstall_key)) ==
          as_set({L"DisplayName", L"DisplayIcon", L"Publisher", L"DisplayVersion", L"EstimatedSize",
                  L"UninstallString", L"NoModify", L"NoRepair"}));
    CHECK(as_set(value_names(HKEY_CLASSES_ROOT, L"orbhaven")) == as_set({L"", L"URL Protocol"}));
    CHECK(as_set(value_names(HKEY_CLASSES_ROOT, L"orbhaven\\shell\\open\\command")) == as_set({L""}));
}

void add_java_cases(TestRun &run, const Fixtures &fixtures)
{
    run.run("check_java_installed is false while only another JDK version is recorded", [] {
        delete_key_tree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Eclipse Adoptium");
        create_key(HKEY_LOCAL_MACHINE, jdk_keys + L"\\17.0.9.9");
        LoggedOperations operations;
        CHECK(!operations->check_java_installed());
    });

    run.run("install_java_21 installs the package with the real msiexec from a folder with blanks", [&] {
        // The script built the package and put it there.
        const std::wstring directory = join(fixtures.root(), L"Orb Haven Java");
        const std::wstring package = join(directory, L"java-21.msi");
        CHECK(is_file(package));
        // An msiexec.exe planted beside the program, where a bare name is looked for first.
        const std::wstring program_directory = std::filesystem::path(fixtures.test_client()).parent_path().wstring();
        const std::wstring planted = join(program_directory, L"msiexec.exe");
        const std::wstring planted_ran = join(program_directory, L"planted-msiexec-ran.txt");
        // The copy is the test client renamed. The later check that planted-msiexec-ran.txt is
        // absent shows that install_java_21 did not run the copy.
        CHECK(CopyFileW(fixtures.test_client().c_str(), planted.c_str(), FALSE));
        LoggedOperations operations;
        // Establishes that no JDK 21 key exists before the install, so the key found afterwards
        // must come from this install.
        CHECK(!operations->check_java_installed());
        operations->install_java_21(directory);
        // The planted copy is removed right after the install returns, before the checks run.
        DeleteFileW(planted.c_str());
        CHECK(!is_file(planted_ran));
        CHECK(key_present(HKEY_LOCAL_MACHINE, jdk_keys + L"\\21.0.1.12"));
        CHECK(operations->check_java_installed());
        // A successful install deletes the package and logs the cleanup line checked below.
        CHECK(!is_file(package));
        CHECK(operations.logged("Удаление файлов установки..."));
        // The key was there at the first look.
        CHECK(!operations.logged("Установка...."));
    });

    // The package file holds plain text, so the real installer rejects it and install_java_21 must
    // throw a Win32OperationError whose message names the exit status.
    run.run("install_java_21 fails at once with msiexec's status when the package is no package", [&] {
        const std::wstring directory = fixtures.fresh_directory(L"not a package");
        write_text(join(directory, L"java-21.msi"), "not a Windows Installer package");
        LoggedOperations operations;
        std::string reason;
        try {
            operations->install_java_21(directory);
        } catch (const Win32OperationError &error) {
            reason = error.what();
        }
        // The code itself is the system's to choose (Windows and Wine differ); the reason names it.
        CHECK(reason.starts_with("Java не установлена: установщик Windows завершился с кодом "));
        // The installing line is never logged, which shows the failure is reported straight from
        // the installer's status. The package is left in place.
        CHECK(!operations.logged("Установка...."));
        CHECK(is_file(join(directory, L"java-21.msi")));
    });
}

void add_registry_cases(TestRun &run)
{
    // Runs first in add_registry_cases because it deletes the PowerShell key, which the next case
    // must create again.
    run.run("write_to_registry without the PowerShell key fails and writes none of the entries", [] {
        delete_key_tree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\PowerShell");
        forget_registration();
        // Uses the first installation of the sequence. Neither the uninstall entry nor the scheme
        // key may exist after the failure.
        const Installation &installation = registry_sequence[0];
        make_installation(installation);
        LoggedOperations operations;
        bool failed = false;
        try {
            operations->write_to_registry(installation.path);
        } catch (const std::exception &) {
            failed = true;
        }
        CHECK(failed);
        CHECK(!key_present(HKEY_LOCAL_MACHINE, uninstall_key));
        CHECK(!key_present(HKEY_CLASSES_ROOT, L"orbhaven"));
    });

    // The last run of this case leaves the registry that the script compares with the simulation's.
    run.run("write_to_registry writes the table, and a second installation overwrites it in place", [] {
        // Restores the PowerShell key that the previous case deleted.
        create_key(HKEY_LOCAL_MACHINE, powershell_key);
        forget_registration();
        // Snapshot of the other products' uninstall entries, taken after this entry is removed.
        const std::set<std::wstring> other_entries = as_set(subkey_names(HKEY_LOCAL_MACHINE, uninstall_parent));
        // Each installation writes over the last, so check_registration passing each time shows
        // the values were replaced in place. A new LoggedOperations per pass keeps each write's
        // log separate.
        for (const Installation &installation : registry_sequence) {
            make_installation(installation);
            LoggedOperations operations;
            operations->write_to_registry(installation.path);
            check_registration(installation);
            CHECK(operations.logged("Записываю в реестр."));
            CHECK(operations.logged("Запись завершена"));
            std::set<std::wstring> entries = as_set(subkey_names(HKEY_LOCAL_MACHINE, uninstall_parent));
            // erase returns 1 only if the entry exists. The remaining set must then equal the
            // snapshot.
            CHECK_EQUAL(entries.erase(L"OrbHaven"), 1u);
            CHECK(entries == other_entries);
        }
    });
}

void add_shortcut_cases(TestRun &run, const Fixtures &fixtures)
{
    struct ShortcutCase {
        const char *name;
        // A pointer to a member function, so one case body can test both shortcut methods. It is
        // called through (*operations).*create.
        void (Win32Operations::*create)(const std::wstring &);
        const KNOWNFOLDERID *folder;
    };
    const ShortcutCase cases[] = {
        {"create_desktop_shortcut", &Win32Operations::create_desktop_shortcut, &FOLDERID_Desktop},
        {"create_start_menu_shortcut", &Win32Operations::create_start_menu_shortcut, &FOLDERID_Programs},
    };
    for (const ShortcutCase &row : cases)
        run.run(std::string(row.name) + " leaves one shortcut to the latest installation's client", [&] {
            const std::wstring folder = known_folder(*row.folder);
            const std::wstring link = join(folder, L"OrbHaven.lnk");
            // Removes any earlier link, so the first target checked comes from this case.
            std::filesystem::remove(link);
            const std::wstring first = fixtures.fresh_directory(L"Shortcut First");
            const std::wstring latest = fixtures.fresh_directory(L"Shortcut Latest");
            write_file(join(first, L"OrbHaven.exe"), 10);
            write_file(join(latest, L"OrbHaven.exe"), 10);
            LoggedOperations operations;
            ((*operations).*row.create)(first);
            CHECK(same_path(shortcut_target(link), join(first, L"OrbHaven.exe")));
            ((*operations).*row.create)(latest);
            // The second call must retarget the same OrbHaven.lnk, not create another one.
            CHECK(same_path(shortcut_target(link), join(latest, L"OrbHaven.exe")));
            // Every .lnk in the folder is counted, so the case needs a folder with no other
            // shortcuts in it.
            int links = 0;
            for (const auto &entry : std::filesystem::directory_iterator(folder))
                links += entry.path().extension() == L".lnk" ? 1 : 0;
            CHECK_EQUAL(links, 1);
        });
}

void add_launch_cases(TestRun &run, const Fixtures &fixtures)
{
    // launch_game gives the client none of the installer's handles; the inheriting start of the
    // same client shows that it would notice one.
    struct LaunchCase {
        const char *name;
        std::function<void(const std::wstring &directory)> start;
        std::wstring report;
    };
    const LaunchCase cases[] = {
        {"launch_game starts the client from a folder with blanks, without handles, and waits for it",
         [](const std::wstring &directory) { LoggedOperations()->launch_game(directory); },
         L"launched, handle unusable"},
        {"an inheriting start of the same client reaches the handle",
         [](const std::wstring &directory) {
             // The same client started with handle inheritance switched on. It is expected to
             // report the handle as usable, which shows the client can tell the two starts apart.
             Win32NativeBackend().run_and_wait(join(directory, L"OrbHaven.exe"), {}, true);
         },
         L"launched, handle usable"},
    };
    for (const LaunchCase &row : cases)
        run.run(row.name, [&] {
            // Stored under the download's name; launch_game asks for "Orbhaven.exe".
            const std::wstring directory = fixtures.fresh_directory(L"Orb Haven Game");
            std::filesystem::copy_file(fixtures.test_client(), join(directory, L"OrbHaven.exe"));
            // The marker's handle value is passed to the client through TEST_CLIENT_HANDLE. The
            // client writes into launched.txt whether that handle worked.
            const InheritableMarker marker(join(fixtures.fresh_directory(L"launch handles"), L"marker.bin"));
            SetEnvironmentVariableW(L"TEST_CLIENT_HANDLE", marker.handle_value().c_str());
            // The exception is held so the environment variable is cleared even when the start
            // fails. Otherwise later cases would inherit it.
            std::exception_ptr failure;
            try {
                row.start(directory);
            } catch (...) {
                failure = std::current_exception();
            }
            SetEnvironmentVariableW(L"TEST_CLIENT_HANDLE", nullptr);
            if (failure)
                std::rethrow_exception(failure);
            // Read at once: the start returned only after the client had ended.
            CHECK_EQUAL(read_utf16(join(directory, L"launched.txt")), row.report);
        });

    // With no client in the directory, launch_game must return without throwing. The empty
    // directory shows that no launched.txt was written, so no client ran.
    run.run("launch_game without a client starts nothing", [&] {
        const std::wstring directory = fixtures.fresh_directory(L"Orb Haven Empty");
        LoggedOperations()->launch_game(directory);
        CHECK(std::filesystem::is_empty(directory));
    });
}

} // namespace

// Runs the Java cases first, then shortcuts and launching. The registry cases come last.
void add_operations_cases(TestRun &run, const Fixtures &fixtures)
{
    add_java_cases(run, fixtures);
    add_shortcut_cases(run, fixtures);
    add_launch_cases(run, fixtures);
    // Last, so the registry it leaves is the one the script exports.
    add_registry_cases(run);
}

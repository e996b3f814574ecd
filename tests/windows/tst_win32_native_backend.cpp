// The native backend on its own, against the real registry, shell and processes of the prefix.

#include "OS/concrete/win32_native_backend.h"

#include "check.h"
#include "fixtures.h"
#include "inheritable_marker.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shobjidl.h>

#include <filesystem>
#include <iostream>
#include <thread>

namespace {

// Every key that the registry cases create lives below this path. Each case deletes the tree
// first, and add_registry_cases deletes it in both roots at its end.
const std::wstring test_keys = L"SOFTWARE\\OrbHaven Native Tests";

// Pairs the backend's root with the raw key that the fixtures read through, so each registry case
// is run once for each root.
struct RootCase {
    const char *name;
    RegistryRoot root;
    HKEY key;
};
const RootCase roots[] = {
    {"HKLM", RegistryRoot::LocalMachine, HKEY_LOCAL_MACHINE},
    {"HKCR", RegistryRoot::ClassesRoot, HKEY_CLASSES_ROOT},
};

// Runs `work` on a thread of its own and hands on what it threw.
void on_new_thread(const std::function<void()> &work)
{
    std::exception_ptr failure;
    // The exception is caught inside the thread, because one escaping a std::thread body would end
    // the whole program. It is rethrown after join, once the thread is finished and `failure` is
    // safe to read.
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    thread.join();
    if (failure)
        std::rethrow_exception(failure);
}

void add_command_line_cases(TestRun &run)
{
    struct Case {
        const char *name;
        std::wstring program;
        std::vector<std::wstring> arguments;
        std::wstring expected;
    };
    // The expected lines show the quoting rules. An argument is quoted only when it is empty or
    // holds a blank, a tab or a quote. Backslashes are doubled only before a quote, including the
    // closing one: a\\"b becomes "a\\\\\"b", with two backslashes turned into four and one more
    // escaping the quote. A trailing backslash stays single when no quotes follow it.
    const Case cases[] = {
        {"the msiexec call", L"msiexec",
         {L"/i", LR"(C:\Program Files\OrbHaven\java-21.msi)", L"/passive", L"/norestart"},
         LR"(msiexec /i "C:\Program Files\OrbHaven\java-21.msi" /passive /norestart)"},
        {"a program path with blanks", LR"(C:\Program Files\OrbHaven\Orbhaven.exe)", {},
         LR"("C:\Program Files\OrbHaven\Orbhaven.exe")"},
        {"an empty argument", L"p", {L""}, LR"(p "")"},
        {"a trailing backslash inside quotes", L"p", {LR"(C:\Orb Haven\)"}, LR"(p "C:\Orb Haven\\")"},
        {"a trailing backslash needing no quotes", L"p", {LR"(C:\OrbHaven\)"}, LR"(p C:\OrbHaven\)"},
        {"quotes", L"p", {LR"(say "hi")"}, LR"(p "say \"hi\"")"},
        {"backslashes before a quote", L"p", {LR"(a\\"b)"}, LR"(p "a\\\\\"b")"},
        {"backslashes before other characters", L"p", {LR"(\\server\share name)"}, LR"(p "\\server\share name")"},
        {"a tab", L"p", {L"a\tb"}, L"p \"a\tb\""},
    };
    for (const Case &row : cases)
        run.run(std::string("command_line: ") + row.name,
                [&] { CHECK_EQUAL(Win32NativeBackend::command_line(row.program, row.arguments), row.expected); });
}

void add_process_cases(TestRun &run, const Fixtures &fixtures)
{
    // The client is started from a folder with blanks, as the game is from Program Files.
    const auto client_with_blanks = [&fixtures] {
        // The client is copied into a directory whose name has blanks. fresh_directory empties it
        // first, so the copy never meets an existing file.
        const std::wstring directory = fixtures.fresh_directory(L"Orb Haven Client");
        const std::wstring client = join(directory, L"test_client.exe");
        std::filesystem::copy_file(fixtures.test_client(), client);
        return client;
    };

    run.run("run_and_wait hands each argument over as one", [&] {
        const std::wstring client = client_with_blanks();
        const std::wstring received = join(fixtures.fresh_directory(L"arguments"), L"received.txt");
        const std::vector<std::wstring> arguments = {
            L"/i", LR"(C:\Program Files\OrbHaven\java-21.msi)", L"", LR"(C:\Orb Haven\)", LR"(say "hi")",
            LR"(a\\"b)", LR"(\\server\share name)", L"a\tb", L"Установка", L"\"", L"\\"};
        std::vector<std::wstring> call = {L"--write-arguments", received};
        call.insert(call.end(), arguments.begin(), arguments.end());
        Win32NativeBackend backend;
        CHECK_EQUAL(backend.run_and_wait(client, call, false), 0ul);
        const std::wstring written = read_utf16(received);
        std::vector<std::wstring> got;
        // The client ends each argument with a NUL, so each NUL closes one piece, and an empty
        // argument shows up as a NUL right after the previous one. The count check catches
        // arguments that were split or merged.
        for (std::size_t start = 0, end; (end = written.find(L'\0', start)) != std::wstring::npos; start = end + 1)
            got.push_back(written.substr(start, end - start));
        CHECK_EQUAL(got.size(), arguments.size());
        for (std::size_t index = 0; index < arguments.size(); ++index)
            CHECK_EQUAL(got[index], arguments[index]);
    });

    // 1603 shows that a status other than 0 and 1 is passed on unchanged.
    for (const unsigned long status : {0ul, 1ul, 1603ul})
        run.run("run_and_wait gives the exit status " + std::to_string(status), [&] {
            Win32NativeBackend backend;
            CHECK_EQUAL(backend.run_and_wait(fixtures.test_client(), {L"--exit", std::to_wstring(status)}, false),
                        status);
        });

    // A child inheriting nothing cannot read through the test program's inheritable handle; the
    // inheriting run shows that the probe would see it.
    struct InheritCase {
        const char *name;
        bool inherit;
        unsigned long expected;
    };
    // 3 and 7 are the exit statuses the test client returns when it cannot or can read the marker
    // through the handle value it was given.
    const InheritCase inherit_cases[] = {
        {"run_and_wait without inheritance gives the child none of the handles", false, 3},
        {"run_and_wait with inheritance gives the child the inheritable handles", true, 7},
    };
    for (const InheritCase &row : inherit_cases)
        run.run(row.name, [&] {
            // The marker lives until the end of the case, so the handle is still open while the
            // child tries it.
            const InheritableMarker marker(join(fixtures.fresh_directory(L"handles"), L"marker.bin"));
            Win32NativeBackend backend;
            CHECK_EQUAL(backend.run_and_wait(fixtures.test_client(), {L"--read-handle", marker.handle_value()},
                                             row.inherit),
                        row.expected);
        });

    run.run("an inheriting child writes its output and its errors to the standard output", [&] {
        const std::wstring capture = join(fixtures.fresh_directory(L"output"), L"stdout.txt");
        // The file takes this process's standard output, and an inheriting child receives that
        // handle. Finding both the out: and err: lines in it shows that the child's standard error
        // goes there too.
        const HANDLE file = CreateFileW(capture.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        CHECK(file != INVALID_HANDLE_VALUE);
        const HANDLE original = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, file);
        unsigned long status = 0;
        std::exception_ptr failure;
        try {
            status = Win32NativeBackend().run_and_wait(fixtures.test_client(), {L"--print", L"joined"}, true);
        } catch (...) {
            failure = std::current_exception();
        }
        // Standard output is restored before any rethrow, so a failing run does not leave the rest
        // of the report going into the file.
        SetStdHandle(STD_OUTPUT_HANDLE, original);
        CloseHandle(file);
        if (failure)
            std::rethrow_exception(failure);
        CHECK_EQUAL(status, 0ul);
        CHECK_EQUAL(read_file(capture), std::string("out:joined\nerr:joined\n"));
    });

    run.run("run_and_wait finds a program by name on the search path", [] {
        Win32NativeBackend backend;
        // A bare name with no directory or extension must be found on the search path; "exit 5"
        // makes its status 5.
        CHECK_EQUAL(backend.run_and_wait(L"cmd", {L"/c", L"exit 5"}, true), 5ul);
    });

    run.run("run_and_wait fails on a missing program with its error code", [&] {
        Win32NativeBackend backend;
        // The missing program must fail with the system's own error code, not merely any failure.
        CHECK_BACKEND_ERROR(backend.run_and_wait(join(fixtures.root(), L"no such program.exe"), {}, false),
                            ERROR_FILE_NOT_FOUND);
    });
}

void add_registry_cases(TestRun &run)
{
    for (const RootCase &root : roots) {
        const std::string prefix = std::string(root.name) + ": ";

        // Deleting the tree first means a key left by an earlier run cannot pass the first check;
        // the key below `present` shows that a prefix of the path is not enough.
        run.run(prefix + "key_exists tells a present key from a missing one", [&] {
            delete_key_tree(root.key, test_keys);
            Win32NativeBackend backend;
            CHECK(!backend.key_exists(root.root, test_keys + L"\\present"));
            create_key(root.key, test_keys + L"\\present");
            CHECK(backend.key_exists(root.root, test_keys + L"\\present"));
            CHECK(!backend.key_exists(root.root, test_keys + L"\\present\\below"));
        });

        run.run(prefix + "setting a value in a missing key that must exist fails and creates nothing", [&] {
            delete_key_tree(root.key, test_keys);
            Win32NativeBackend backend;
            const std::wstring path = test_keys + L"\\missing";
            CHECK_BACKEND_ERROR(backend.set_string(root.root, path, L"Text", L"x", KeyAccess::OpenExisting),
                                ERROR_FILE_NOT_FOUND);
            CHECK_BACKEND_ERROR(backend.set_dword(root.root, path, L"Number", 1, KeyAccess::OpenExisting),
                                ERROR_FILE_NOT_FOUND);
            // Not even the parent below `test_keys` may appear, so OpenExisting creates nothing
            // along the path.
            CHECK(!key_present(root.key, test_keys));
        });

        run.run(prefix + "values are set in an existing key opened to set values", [&] {
            delete_key_tree(root.key, test_keys);
            create_key(root.key, test_keys + L"\\existing");
            Win32NativeBackend backend;
            backend.set_string(root.root, test_keys + L"\\existing", L"Text", L"kept", KeyAccess::OpenExisting);
            const std::optional<RegistryValue> value = read_value(root.key, test_keys + L"\\existing", L"Text");
            CHECK(value.has_value());
            CHECK_EQUAL(value->text(), std::wstring(L"kept"));
        });

        run.run(prefix + "values are stored with their types, NUL counted, under created parents", [&] {
            delete_key_tree(root.key, test_keys);
            const std::wstring path = test_keys + L"\\a\\b\\c";
            Win32NativeBackend backend;
            struct TextCase {
                std::wstring name;
                std::wstring value;
            };
            // The cases cover quotes inside the text, an empty string, the default value (empty
            // name) and non-Latin text.
            const TextCase texts[] = {
                {L"Quoted", LR"("C:\Orb Haven\OrbHaven.exe")"},
                {L"Empty", L""},
                {L"", L"Default value"},
                {L"Russian", L"Установка"},
            };
            for (const TextCase &text : texts)
                backend.set_string(root.root, path, text.name, text.value, KeyAccess::CreateIfMissing);
            // 0xFFFFFFFF checks that all 32 bits survive the round trip.
            backend.set_dword(root.root, path, L"Number", 0xFFFFFFFFu, KeyAccess::CreateIfMissing);

            for (const TextCase &text : texts) {
                const std::optional<RegistryValue> value = read_value(root.key, path, text.name);
                CHECK(value.has_value());
                CHECK_EQUAL(value->type, static_cast<DWORD>(REG_SZ));
                // The stored size counts the terminating NUL: "" is 2 bytes and a 4-letter value
                // is 10. The next check makes sure that those last two bytes are zero.
                CHECK_EQUAL(value->data.size(), (text.value.size() + 1) * sizeof(wchar_t));
                CHECK(value->data[value->data.size() - 1] == 0 && value->data[value->data.size() - 2] == 0);
                CHECK_EQUAL(value->text(), text.value);
            }
            const std::optional<RegistryValue> number = read_value(root.key, path, L"Number");
            CHECK(number.has_value());
            CHECK_EQUAL(number->type, static_cast<DWORD>(REG_DWORD));
            CHECK_EQUAL(number->dword(), 0xFFFFFFFFul);
        });

        run.run(prefix + "setting a value again replaces it in place", [&] {
            delete_key_tree(root.key, test_keys);
            Win32NativeBackend backend;
            backend.set_string(root.root, test_keys, L"Text", L"first", KeyAccess::CreateIfMissing);
            backend.set_string(root.root, test_keys, L"Text", L"second", KeyAccess::CreateIfMissing);
            backend.set_dword(root.root, test_keys, L"Number", 1, KeyAccess::CreateIfMissing);
            // The key exists by now, so OpenExisting must succeed and overwrite the value.
            backend.set_dword(root.root, test_keys, L"Number", 2, KeyAccess::OpenExisting);
            CHECK_EQUAL(read_value(root.key, test_keys, L"Text")->text(), std::wstring(L"second"));
            CHECK_EQUAL(read_value(root.key, test_keys, L"Number")->dword(), 2ul);
            // Two names after four writes shows that each write replaced its value instead of
            // adding one.
            CHECK_EQUAL(value_names(root.key, test_keys).size(), 2u);
        });
    }

    run.run("HKCR: a created key lands in the machine-wide classes", [] {
        delete_key_tree(HKEY_CLASSES_ROOT, L"orbhaven-native-test");
        Win32NativeBackend backend;
        backend.set_string(RegistryRoot::ClassesRoot, L"orbhaven-native-test\\shell\\open\\command", L"", L"x",
                           KeyAccess::CreateIfMissing);
        // A key created through the classes root must appear under the machine's SOFTWARE\Classes,
        // where the 64-bit view of HKLM shows it; the key is removed before and after the case.
        CHECK(key_present(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\orbhaven-native-test\\shell\\open\\command"));
        delete_key_tree(HKEY_CLASSES_ROOT, L"orbhaven-native-test");
    });

    // Removes whatever the cases left under the test path in both roots.
    delete_key_tree(HKEY_LOCAL_MACHINE, test_keys);
    delete_key_tree(HKEY_CLASSES_ROOT, test_keys);
}

void add_shell_cases(TestRun &run, const Fixtures &fixtures)
{
    struct FolderCase {
        const char *name;
        SpecialFolder folder;
        const KNOWNFOLDERID *known;
    };
    const FolderCase folders[] = {
        {"the desktop", SpecialFolder::Desktop, &FOLDERID_Desktop},
        {"the start-menu programs", SpecialFolder::StartMenuPrograms, &FOLDERID_Programs},
    };
    for (const FolderCase &row : folders)
        run.run(std::string("special_folder gives ") + row.name, [&] {
            Win32NativeBackend backend;
            const std::wstring folder = backend.special_folder(row.folder);
            // The backend's answer is compared, letter case aside, with the known-folder API,
            // which the backend does not use for this.
            CHECK(same_path(folder, known_folder(*row.known)));
        });

    run.run("COM is set up for the call and torn down again on a thread that had none", [] {
        HRESULT afterwards = E_FAIL;
        on_new_thread([&] {
            Win32NativeBackend().special_folder(SpecialFolder::Desktop);
            // Had the call left its apartment behind, the thread could not join another one.
            afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            if (SUCCEEDED(afterwards))
                CoUninitialize();
        });
        // On a thread without an apartment, joining the multithreaded one gives S_OK. An apartment
        // left behind by the call would give S_FALSE if it was multithreaded, or
        // RPC_E_CHANGED_MODE if it was single-threaded.
        CHECK_EQUAL(afterwards, S_OK);
    });

    run.run("a thread already in the multithreaded apartment keeps it", [&] {
        const std::wstring link = join(fixtures.fresh_directory(L"multithreaded"), L"OrbHaven.lnk");
        HRESULT afterwards = E_FAIL;
        on_new_thread([&] {
            CHECK_EQUAL(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
            try {
                Win32NativeBackend().create_shortcut(link, LR"(C:\Orb Haven\OrbHaven.exe)");
            } catch (...) {
                // Balances the thread's own initialisation before the failure is passed on.
                CoUninitialize();
                throw;
            }
            // S_FALSE means that the thread is still in its multithreaded apartment after the
            // call. That second, successful initialisation needs an uninitialisation of its own,
            // hence the two calls below.
            afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            CoUninitialize();
            CoUninitialize();
        });
        CHECK_EQUAL(afterwards, S_FALSE);
        CHECK(is_file(link));
    });

    run.run("create_shortcut writes the target, and a second one replaces the first", [&] {
        const std::wstring directory = fixtures.fresh_directory(L"shortcut");
        const std::wstring link = join(directory, L"OrbHaven.lnk");
        const std::wstring first = join(fixtures.fresh_directory(L"Orb Haven First"), L"OrbHaven.exe");
        const std::wstring second = join(fixtures.fresh_directory(L"Orb Haven Second"), L"OrbHaven.exe");
        write_file(first, 10);
        write_file(second, 10);
        Win32NativeBackend backend;
        // The second call writes over an existing .lnk file, and reading the target back after
        // each call shows that the second target replaced the first.
        backend.create_shortcut(link, first);
        CHECK(same_path(shortcut_target(link), first));
        backend.create_shortcut(link, second);
        CHECK(same_path(shortcut_target(link), second));
    });

    run.run("create_shortcut into a missing folder fails", [&] {
        const std::wstring link = join(fixtures.root(), L"no such folder\\OrbHaven.lnk");
        bool failed = false;
        try {
            Win32NativeBackend().create_shortcut(link, LR"(C:\Orb Haven\OrbHaven.exe)");
        } catch (const Win32BackendError &error) {
            // Any backend error with a non-zero code counts; the case then also checks that no
            // file was left behind.
            failed = error.code() != 0;
        }
        CHECK(failed);
        CHECK(!is_file(link));
    });
}

void add_file_cases(TestRun &run, const Fixtures &fixtures)
{
    struct FindCase {
        const char *name;
        std::wstring directory;
        std::wstring file;
        bool found;
    };
    const FindCase cases[] = {
        {"with the letter case of the disk", L"game", L"OrbHaven.exe", true},
        {"with another letter case", L"game", L"Orbhaven.exe", true},
        {"in capitals", L"game", L"ORBHAVEN.EXE", true},
        {"not for another name", L"game", L"Orbhaven.ex", false},
        {"not for a directory of that name", L"game", L"Folder.exe", false},
        {"not in a missing directory", L"no such game", L"OrbHaven.exe", false},
    };
    for (const FindCase &row : cases)
        run.run(std::string("find_file ") + row.name, [&] {
            // Each case rebuilds the directory with a file and with a subdirectory named like a
            // program, so that a directory match can be told from a file match.
            const std::wstring game = fixtures.fresh_directory(L"game");
            write_file(join(game, L"OrbHaven.exe"), 10);
            std::filesystem::create_directory(join(game, L"Folder.exe"));
            const std::wstring directory = join(fixtures.root(), row.directory);
            const std::optional<std::wstring> found = Win32NativeBackend().find_file(directory, row.file);
            CHECK_EQUAL(found.has_value(), row.found);
            // same_path ignores letter case, so this check covers the directory and the name, but
            // not which letter case the result carries.
            if (row.found)
                CHECK(same_path(*found, join(game, L"OrbHaven.exe")));
        });
}

void add_app_id_case(TestRun &run)
{
    run.run("set_app_user_model_id is accepted and kept where the system reports it", [] {
        const std::wstring id = L"mycompany.myproduct.subproduct.version";
        Win32NativeBackend().set_app_user_model_id(id);
        PWSTR kept = nullptr;
        const HRESULT status = GetCurrentProcessExplicitAppUserModelID(&kept);
        const std::wstring read_back = SUCCEEDED(status) && kept ? kept : L"";
        CoTaskMemFree(kept);
        // A system that does not implement the read-back only gets a note, and the case ends
        // without checks. The buffer has already been freed, and freeing a null pointer does
        // nothing.
        if (status == E_NOTIMPL) {
            std::cout << "NOTE this system does not report the application user model ID back" << std::endl;
            return;
        }
        CHECK_EQUAL(status, S_OK);
        CHECK_EQUAL(read_back, id);
    });
}

} // namespace

void add_backend_cases(TestRun &run, const Fixtures &fixtures)
{
    // The groups are registered in this order: command lines, processes, registry, shell, files,
    // then the application ID.
    add_command_line_cases(run);
    add_process_cases(run, fixtures);
    add_registry_cases(run);
    add_shell_cases(run, fixtures);
    add_file_cases(run, fixtures);
    add_app_id_case(run);
}

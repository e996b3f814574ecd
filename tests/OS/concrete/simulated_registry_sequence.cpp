// Writes the registry tests' sequence of installations (windows/registry_sequence.h) through the
// Windows operations over the simulated backend, below ORBHAVEN_ROOT. Not a test by itself:
// tools/wine/run-tests.sh compares the registry file it leaves with the registry that the native
// test program leaves under Wine after the same sequence.

#include "OS/concrete/registry_export.h"
#include "OS/concrete/simulated_win32_backend.h"
#include "OS/concrete/win32_operations.h"
#include "windows/registry_sequence.h"

#include <QSaveFile>

#include <filesystem>
#include <fstream>
#include <iostream>

namespace {

// As under Wine, the PowerShell key is there, without values, before the first installation.
void create_powershell_key()
{
    RegistryExport registry = SimulatedWin32Backend::read_registry();
    registry.create_key(SimulatedWin32Backend::key_name(
        RegistryRoot::LocalMachine, L"SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell"));
    QSaveFile file(SimulatedWin32Backend::registry_file());
    if (!file.open(QIODevice::WriteOnly) || file.write(registry.serialize()) < 0 || !file.commit())
        throw std::runtime_error("cannot write " + SimulatedWin32Backend::registry_file().toStdString());
}

void make_installation(Win32Backend &backend, const Installation &installation)
{
    for (const InstalledFile &file : installation.files) {
        const std::filesystem::path path = backend.host_path(std::wstring(installation.path) + L'\\' + file.relative_path);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(file.size, 'x');
    }
}

} // namespace

int main()
{
    try {
        SimulatedWin32Backend backend;
        Win32Operations operations(backend, [](const std::string &) {});
        create_powershell_key();
        for (const Installation &installation : registry_sequence) {
            make_installation(backend, installation);
            operations.write_to_registry(installation.path);
        }
    } catch (const std::exception &error) {
        std::cerr << "simulated registry sequence failed: " << error.what() << std::endl;
        return 1;
    }
    std::cout << SimulatedWin32Backend::registry_file().toStdString() << std::endl;
    return 0;
}

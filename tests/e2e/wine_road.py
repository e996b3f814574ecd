#!/usr/bin/env python3
"""The Windows installer, OrbHaven-Installer.exe, walked whole under Wine in a throwaway prefix,
driven through its screens with xdotool clicks on a virtual display like the whole-program tests
of e2e_road.py, against the local HTTPS server. The JDK package is a real Windows Installer
package (built with wixl) that Wine's own msiexec installs; the client is a small Windows program
that notes beside itself that it was started.

    wine_road.py --installer EXE --client EXE --jdk-package MSI [--work-dir DIR] [--keep]
                                                        (run inside tools/virtual-display.sh)

The cases run one after the other in the same prefix:
- imports-only-system-dlls: the program imports nothing but Windows' own DLLs (objdump -p).
- whole-road: licence; settings with both shortcuts, in a Program Files folder whose name holds
  blanks and Cyrillic letters; the JDK (by the system's msiexec, never one planted beside the
  program), JavaFX, the client and its uninstaller; the registry entries as `reg export` shows
  them; the shortcuts; the finish screen starts the client; status 0.
- failure-retry: the JavaFX host answers 500 three times; the failure state's retry completes.
- untrusted-server: the program is given another CA than the server's; it refuses the server,
  shows the failure state and ends with status 1 by its exit button.
- close-mid-download: the window is closed while the JavaFX archive is coming in; the installer
  ends with status 0 and leaves no part of the archive.
The last line reads "N passed, M failed".
"""

import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
import time
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "roads"))
import e2e_road as e2e  # noqa: E402
import registry_file  # noqa: E402
import road as roads  # noqa: E402
from registry_file import reg_string  # noqa: E402
from e2e_road import Failure, Prefix, expect  # noqa: E402

MAKE_PREFIX = os.path.join(SOURCE_DIR, "tools", "wine", "make-prefix.sh")

JDK_PATH = ("/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/"
            "OpenJDK21U-jdk_x64_windows_hotspot_21.0.1_12.msi")
CLIENT_PATH = e2e.CLIENT_PATH + "OrbHaven.exe"
UNINSTALLER_PATH = e2e.CLIENT_PATH + "Uninstall.exe"

# The version the program reports as DisplayVersion: the project's.
with open(os.path.join(SOURCE_DIR, "CMakeLists.txt"), encoding="utf-8") as project_file:
    INSTALLER_VERSION = re.search(r"project\(\w+ VERSION ([0-9.]+)", project_file.read()).group(1)

# The Program Files folder the settings screen starts from, and so the installation directory.
PROGRAM_FILES = "C:\\Программы и игры"
INSTALL_PATH = PROGRAM_FILES + "\\OrbHaven"
# The road's own folder on drive C: the server's certificates and the installer's working directory.
ROAD_FOLDER = "C:\\orbhaven road"

POWERSHELL_KEY = "HKLM\\SOFTWARE\\Microsoft\\PowerShell\\1\\ShellIds\\Microsoft.PowerShell"
EXPORTED_KEYS = [POWERSHELL_KEY, "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OrbHaven",
                 "HKCR\\orbhaven"]

FAULT_JAVAFX_500 = {"kind": "status", "status": 500, "match": "openjfx", "times": 3}
FAULT_JAVAFX_STALL = {"kind": "stall", "match": "openjfx", "method": "GET", "after": 100, "seconds": 300}

UNPACKING_LINES = ["Создаю рабочую директорию...", "Распаковываю JavaFX"]
REGISTRY_LINES = ["Записываю в реестр.", "Запись завершена"]


def expected_registry(estimated_size_kib):
    """The three keys, subkeys included, as the installation must leave them: {key: {value: data}}."""
    client = INSTALL_PATH + "\\OrbHaven.exe"
    return {
        roads.POWERSHELL_KEY: {"ExecutionPolicy": reg_string("RemoteSigned")},
        roads.UNINSTALL_ROOT_KEY + "\\OrbHaven": {
            "DisplayName": reg_string("OrbHaven"),
            "DisplayIcon": reg_string(client),
            "Publisher": reg_string("OrbHaven Academy"),
            "DisplayVersion": reg_string(INSTALLER_VERSION),
            "EstimatedSize": "dword:%08x" % estimated_size_kib,
            "UninstallString": reg_string('"%s\\Uninstall.exe"' % INSTALL_PATH),
            "NoModify": "dword:00000001",
            "NoRepair": "dword:00000001"},
        "HKEY_CLASSES_ROOT\\orbhaven": {"@": reg_string("URL:OrbHaven Link"), "URL Protocol": reg_string("")},
        "HKEY_CLASSES_ROOT\\orbhaven\\shell": {},
        "HKEY_CLASSES_ROOT\\orbhaven\\shell\\open": {},
        "HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command": {"@": reg_string('"%s"' % client)},
    }


class WineRoad:
    """The prefix, the server and the environment of the installer under Wine; shaped like
    tools/roads/road.py's Road where e2e_road.py's Installer looks (env, directory)."""

    def __init__(self, work_dir, options):
        self.work_dir = work_dir
        self.options = options
        self.prefix = os.path.join(work_dir, "prefix")
        self.base_env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                             WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", LC_ALL="C.UTF-8")
        self.user_dir = subprocess.run([MAKE_PREFIX], env=self.base_env, check=True, capture_output=True,
                                       text=True).stdout.strip()
        self.home = self.user_dir
        self.running = None
        self.road_dir = self.host_path(ROAD_FOLDER)
        self.directory = os.path.join(self.road_dir, "work")
        os.makedirs(self.directory)
        os.makedirs(os.path.join(self.road_dir, "bin"))
        self.installer = os.path.join(self.road_dir, "bin", "OrbHaven-Installer.exe")
        shutil.copy(options.installer, self.installer)
        # An msiexec.exe planted beside the program and in its working directory, where a
        # search by bare name would find it before the system's: it notes that it ran.
        self.planted = [os.path.join(folder, "msiexec.exe") for folder in (os.path.dirname(self.installer), self.directory)]
        for planted in self.planted:
            shutil.copy(options.client, planted)
        # The machine's PowerShell key, which the installation opens (never creates).
        self.wine("reg", "add", POWERSHELL_KEY, "/v", "ExecutionPolicy", "/d", "Restricted", "/f")
        # Wine sets ProgramFiles in every process from this value, whatever the environment says.
        self.wine("reg", "add", "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "/v", "ProgramFilesDir",
                  "/d", PROGRAM_FILES, "/f")
        self.server = roads.LocalServer(os.path.join(self.road_dir, "server"), commands=True)
        self.server_info = self.server.info
        self.serve(JDK_PATH, options.jdk_package)
        self.serve(CLIENT_PATH, options.client)
        # By name: the certificate names localhost and 127.0.0.1, and Schannel's own host-name check
        # matches names only.
        base_url = "https://localhost:%d" % self.server_info["port"]
        self.env = dict(self.base_env, **{
            "ORBHAVEN_JAVA_BASE_URL": base_url,
            "ORBHAVEN_JAVAFX_BASE_URL": base_url,
            "ORBHAVEN_STORAGE_BASE_URL": base_url,
            "ORBHAVEN_UNINSTALLER_BASE_URL": base_url,
            "ORBHAVEN_EXTRA_CA": ROAD_FOLDER + "\\server\\ca.pem",
            "ORBHAVEN_PINNED_SHA256": "off",
        })

    def host_path(self, windows_path):
        """Where a path of drive C lies on this host."""
        expect(windows_path[:3].upper() == "C:\\", "not on drive C: %s" % windows_path)
        return os.path.join(self.prefix, "drive_c", *windows_path[3:].split("\\"))

    def wine(self, *command):
        return subprocess.run(["wine", *command], env=self.base_env, check=True, capture_output=True)

    def serve(self, path, local_file):
        with open(local_file, "rb") as source:
            data = base64.b64encode(source.read()).decode("ascii")
        self.server.command(cmd="payload", path=path, base64=data)

    def served(self, path):
        return base64.b64decode(self.server.command(cmd="payload_info", path=path, content=True)["base64"])

    def stop(self):
        self.server.stop()
        subprocess.run(["wineserver", "-k"], env=self.base_env, capture_output=True)

    # ------------------------------------------------------------ what a run left

    def exports(self):
        """`reg export` of each of the three keys, as files on this host."""
        files = []
        for number, key in enumerate(EXPORTED_KEYS, 1):
            name = "export-%d.reg" % number
            target = os.path.join(self.road_dir, name)
            if os.path.exists(target):
                os.remove(target)
            subprocess.run(["wine", "reg", "export", key, ROAD_FOLDER + "\\" + name, "/y"], env=self.base_env,
                           capture_output=True)
            expect(os.path.exists(target), "reg export wrote nothing for %s" % key)
            files.append(target)
        return files


def check_lines(installer, wanted_lines):
    lines = installer.lines()
    position = 0
    for wanted in wanted_lines:
        matches = (lambda line: line.startswith(wanted)) if isinstance(wanted, Prefix) else (lambda line: line == wanted)
        while position < len(lines) and not matches(lines[position]):
            position += 1
        expect(position < len(lines), "the log lacks %r in its place" % wanted)
        position += 1


def check_no_failure_lines(installer):
    failures = [line for line in installer.lines() if line.startswith("Ошибка")]
    expect(not failures, "the log reports failures: %s" % failures)


def check_javafx(road):
    lib = os.path.join(road.user_dir, ".orbhaven", "v2", "javafx", "lib")
    expect(os.path.isdir(lib), "the JavaFX SDK is not unpacked into %s" % lib)
    expect(sorted(os.listdir(lib)) == e2e.JAVAFX_JARS, "%s holds %s" % (lib, sorted(os.listdir(lib))))
    expect(not os.path.exists(os.path.join(road.directory, "openjfx.zip")), "the JavaFX archive was left behind")


def check_installation(road):
    install = road.host_path(INSTALL_PATH)
    held = sorted(os.listdir(install))
    expect(held == ["OrbHaven.exe", "Uninstall.exe", "launched.txt"],
           "the installation directory holds %s instead of the client, its uninstaller and the client's note"
           % held)
    for name, path in (("OrbHaven.exe", CLIENT_PATH), ("Uninstall.exe", UNINSTALLER_PATH)):
        expect(e2e.read_bytes(os.path.join(install, name)) == road.served(path), "%s differs from the served file" % name)
    note = e2e.read_bytes(os.path.join(install, "launched.txt")).decode("utf-16-le")
    expect(note == "launched", "the client's note reads %r" % note)


def registry_differences(exported, expected):
    """What differs between the keys `reg export` wrote (a RegistryFile) and the expected table."""
    wanted = {key.lower(): (key, values) for key, values in expected.items()}
    differences = ["[%s] is missing" % wanted[key][0] for key in sorted(set(wanted) - set(exported.keys))]
    differences += ["[%s] should not be there" % exported.keys[key].name for key in sorted(set(exported.keys) - set(wanted))]
    for key in sorted(set(wanted) & set(exported.keys)):
        name, values = wanted[key]
        held = exported.keys[key]
        wanted_names = {value.lower() if value != "@" else "" for value in values}
        for value, data in values.items():
            if held.data(value) != data:
                differences.append("[%s] %s is %s instead of %s" % (name, value, held.data(value), data))
        differences += ["[%s] %s should not be there" % (name, entry[0] or "@")
                        for value, entry in sorted(held.values.items()) if value not in wanted_names]
    return differences


def check_registry(road):
    size = sum(len(road.served(path)) for path in (CLIENT_PATH, UNINSTALLER_PATH)) // 1024
    exported = registry_file.parse("".join(registry_file.decode(e2e.read_bytes(path)) + "\n"
                                           for path in road.exports()))
    expect(not exported.repeated, "the exports hold %s twice" % ", ".join(exported.repeated))
    differences = registry_differences(exported, expected_registry(size))
    expect(not differences, "the registry differs from the expected entries:\n" + "\n".join(differences))
    jdk = subprocess.run(["wine", "reg", "query", "HKLM\\SOFTWARE\\Eclipse Adoptium\\JDK\\21.0.1.12"],
                         env=road.base_env, capture_output=True)
    expect(jdk.returncode == 0, "msiexec did not leave the JDK's registry key")


def check_shortcuts(road):
    for folder in (("Desktop",), ("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")):
        link = os.path.join(road.user_dir, *folder, "OrbHaven.lnk")
        expect(os.path.isfile(link), "no shortcut %s" % link)
        data = e2e.read_bytes(link)
        expect(b"OrbHaven.exe" in data or "OrbHaven.exe".encode("utf-16-le") in data,
               "the shortcut %s does not point at the client" % link)


def start(road):
    """Starts the installer (from the road's folder, in its working directory) as the case's run."""
    road.running = e2e.Installer(["wine", ROAD_FOLDER + "\\bin\\OrbHaven-Installer.exe"], road, environment={})
    return road.running


def through_settings(installer, desktop, start_menu):
    licence = installer.wait_for_screen("licence screen with the install button disabled", e2e.TALL,
                                        e2e.strip_is(e2e.LICENCE_BUTTON_STRIP, e2e.GREY))
    e2e.click(licence, e2e.LICENCE_ACCEPT)
    installer.wait_for_screen("install button enabled by accepting the licence", e2e.TALL,
                              e2e.strip_is(e2e.LICENCE_BUTTON_STRIP, e2e.GREEN))
    e2e.click(licence, e2e.LICENCE_INSTALL)
    settings = installer.wait_for_screen("settings screen", e2e.TALL, e2e.strip_is(e2e.SETTINGS_BUTTON_STRIP, e2e.GREEN))
    if desktop:
        e2e.click(settings, e2e.SETTINGS_DESKTOP)
    if start_menu:
        e2e.click(settings, e2e.SETTINGS_START_MENU)
    e2e.click(settings, e2e.SETTINGS_INSTALL)


def press_finish(installer):
    finish = installer.wait_for_screen("finish screen", e2e.SHORT, e2e.strip_is(e2e.FINISH_BUTTON_STRIP, e2e.GREEN))
    e2e.click(finish, e2e.FINISH_BUTTON)


def whole_road(road):
    installer = start(road)
    through_settings(installer, True, True)
    press_finish(installer)
    status = installer.wait_for_exit()
    expect(status == 0, "the installer ended with status %d" % status)
    check_lines(installer, ["win32 defined like operating system", "Java not installed", "Удаление файлов установки..."]
                + UNPACKING_LINES + REGISTRY_LINES)
    check_no_failure_lines(installer)
    check_javafx(road)
    check_installation(road)
    check_registry(road)
    check_shortcuts(road)
    expect(not os.path.exists(road.host_path(INSTALL_PATH + "\\java-21.msi")), "the JDK package was left behind")
    ran = [planted for planted in road.planted
           if os.path.exists(os.path.join(os.path.dirname(planted), "planted-msiexec-ran.txt"))]
    expect(not ran, "the planted %s ran instead of the system's msiexec" % ran)


def failure_retry(road):
    road.server.command(cmd="clear_faults")
    road.server.command(cmd="fault", **FAULT_JAVAFX_500)
    installer = start(road)
    through_settings(installer, False, False)
    installer.wait_for_line("failure in the log", lambda line: line.startswith("Ошибка"))
    progress = installer.wait_for_screen("failure state", e2e.SHORT, e2e.strip_is(e2e.RETRY_BUTTON_STRIP, e2e.GREEN))
    e2e.click(progress, e2e.FAILURE_RETRY)
    press_finish(installer)
    status = installer.wait_for_exit()
    expect(status == 0, "the installer ended with status %d" % status)
    check_lines(installer, ["win32 defined like operating system", Prefix("Ошибка: ")] + UNPACKING_LINES
                + REGISTRY_LINES)
    check_javafx(road)


def untrusted_server(road):
    """The program trusts the road's CA only; a server whose certificate another CA issued is
    refused (curl checks it against the given CA itself: Wine's Schannel would accept it)."""
    other = os.path.join(road.road_dir, "other-ca")
    os.makedirs(other, exist_ok=True)
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=Other CA",
                    "-keyout", os.path.join(other, "ca.key"), "-out", os.path.join(other, "ca.pem")],
                   check=True, capture_output=True)
    road.server.command(cmd="clear_faults")
    road.server.command(cmd="clear_log")
    road.running = installer = e2e.Installer(["wine", ROAD_FOLDER + "\\bin\\OrbHaven-Installer.exe"], road,
                                             environment={"ORBHAVEN_EXTRA_CA": ROAD_FOLDER + "\\other-ca\\ca.pem"})
    through_settings(installer, False, False)
    failure = installer.wait_for_line("failure in the log", lambda line: line.startswith("Ошибка"))
    expect("Не удалось проверить подлинность сервера загрузки" in failure, "the failure is not the certificate's: %s" % failure)
    progress = installer.wait_for_screen("failure state", e2e.SHORT, e2e.strip_is(e2e.EXIT_BUTTON_STRIP, e2e.GREEN))
    e2e.click(progress, e2e.FAILURE_EXIT)
    status = installer.wait_for_exit()
    expect(status == 1, "the installer ended with status %d" % status)
    asked = [entry["path"] for entry in road.server.command(cmd="log")["entries"] if entry.get("event") == "request"]
    expect(not asked, "the server was asked for %s over a connection the program should have refused" % asked)


def close_mid_download(road):
    road.server.command(cmd="clear_faults")
    road.server.command(cmd="fault", **FAULT_JAVAFX_STALL)
    archive = os.path.join(road.directory, "openjfx.zip")
    installer = start(road)
    through_settings(installer, False, False)
    installer.wait_for("the JavaFX download under way", lambda: True if os.path.exists(archive) else None)
    e2e.close_window(installer.wait_for_screen("progress screen", e2e.SHORT, lambda image: True))
    status = installer.wait_for_exit()
    expect(status == 0, "the installer ended with status %d" % status)
    check_lines(installer, [Prefix("Загрузка отменена: ")])
    check_no_failure_lines(installer)
    # The working directory, where the archive was coming in, holds nothing but this test's
    # screenshot and the planted msiexec.
    left = [name for name in os.listdir(road.directory) if name not in (os.path.basename(installer.shot), "msiexec.exe")]
    expect(left == [], "the working directory holds %s" % left)


# What a Windows program may import: DLLs of Windows itself, never a runtime that would have to ship
# beside it (Qt, curl, libarchive, zlib, libstdc++, libgcc, winpthread).
SYSTEM_DLL_PREFIXES = ("api-ms-win-", "advapi32", "bcrypt", "comctl32", "comdlg32", "crypt32", "d3d", "dwmapi",
                       "dwrite", "dxgi", "gdi32", "imm32", "kernel32", "msvcrt", "netapi32", "ntdll", "ole32",
                       "oleaut32", "opengl32", "secur32", "setupapi", "shcore", "shell32", "shlwapi", "user32",
                       "userenv", "uxtheme", "version", "winmm", "ws2_32", "wtsapi32", "authz", "normaliz")


def imports_only_system_dlls(road):
    dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", road.options.installer], capture_output=True,
                          text=True, check=True).stdout
    imported = sorted({line.split(":", 1)[1].strip() for line in dump.splitlines() if "DLL Name:" in line})
    expect(imported, "the program imports no DLL at all")
    foreign = [name for name in imported if not name.lower().startswith(SYSTEM_DLL_PREFIXES)]
    expect(not foreign, "the program imports DLLs that Windows does not have: %s" % foreign)
    print("imports: %s" % " ".join(imported), flush=True)


CASES = [("imports-only-system-dlls", imports_only_system_dlls), ("whole-road", whole_road), ("failure-retry", failure_retry),
         ("untrusted-server", untrusted_server), ("close-mid-download", close_mid_download)]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--installer", required=True, help="OrbHaven-Installer.exe built with the development overrides")
    parser.add_argument("--client", required=True, help="the Windows program served as the client")
    parser.add_argument("--jdk-package", required=True, help="the Windows Installer package served as the JDK")
    parser.add_argument("--work-dir", help="where the prefix and the road are made; kept when a case fails")
    parser.add_argument("--keep", action="store_true", help="keep the work directory after passing too")
    parser.add_argument("--case", action="append", help="run only this case (repeatable)")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        parser.error("no DISPLAY: run under tools/virtual-display.sh")
    work_dir = os.path.abspath(options.work_dir or "wine-road")
    if os.path.exists(work_dir):
        shutil.rmtree(work_dir)
    os.makedirs(work_dir)

    passed = failed = 0
    started = time.monotonic()
    road = WineRoad(work_dir, options)
    print("prefix and server ready in %.1f s" % (time.monotonic() - started), flush=True)
    try:
        for name, case in CASES:
            if options.case and name not in options.case:
                continue
            case_started = time.monotonic()
            road.running = None
            try:
                case(road)
                print("PASS %s (%.1f s)" % (name, time.monotonic() - case_started), flush=True)
                passed += 1
            except Exception as error:  # every fault of a case is reported with what shows it
                failed += 1
                if not isinstance(error, (Failure, roads.RoadError)):
                    traceback.print_exc()
                shot = os.path.join(work_dir, "failure-%s.png" % name)
                if e2e.run_tool("import", "-window", "root", shot) is None:
                    shot = "(none taken)"
                print("FAIL %s: %s\nscreenshot: %s" % (name, error, shot), flush=True)
                if road.running:
                    print("---- installer standard output\n%s" % bytes(road.running.stdout).decode("utf-8", "replace"))
                    print("---- installer standard error\n%s" % bytes(road.running.stderr).decode("utf-8", "replace"))
            finally:
                if road.running:
                    road.running.stop()
                subprocess.run(["wineserver", "-w"], env=road.base_env, capture_output=True, timeout=60)
    finally:
        road.stop()
    print("%d passed, %d failed" % (passed, failed))
    if not failed and not options.keep:
        shutil.rmtree(work_dir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Whole-program tests: the real installer binary walks one road (tools/roads/road.py) against
the local HTTPS server, driven through its screens with xdotool clicks on a virtual display.
It checks what a player's machine would be left with: files, registry entries, commands run, the
log on standard output and in ~/.orbhaven/installer.log, and the exit status.

    e2e_road.py CASE --installer PATH [--work-dir DIR]    (run inside tools/virtual-display.sh)
    e2e_road.py --list
"""

import argparse
import ctypes
import ctypes.util
import os
import shutil
import ssl
import stat
import subprocess
import sys
import threading
import time
import traceback
import urllib.request
from dataclasses import dataclass, field

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools", "roads"))
import road as roads  # noqa: E402
from registry_file import reg_string  # noqa: E402
import registry_file  # noqa: E402

# Every wait for the installer is bounded by this; the roads themselves take seconds.
WAIT_SECONDS = 60
TITLE = "OrbHaven Installer"

CLIENT_PATH = "/api/v1/storage/downloadFile/common/"
LINUX_JDK_PATH = ("/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/"
                  "OpenJDK21U-jdk_x64_linux_hotspot_21.0.1_12.tar.gz")
JAVAFX_JARS = ["javafx.base.jar", "javafx.controls.jar", "javafx.fxml.jar", "javafx.graphics.jar"]
JDK_TOP = "jdk-21.0.1+12"

GREEN = (0x16, 0x8B, 0x4C)  # the active install button
GREY = (0x26, 0x33, 0x33)   # the inactive one

# Window-relative click targets.
LICENCE_ACCEPT = (60, 500)
LICENCE_INSTALL = (400, 610)
SETTINGS_DESKTOP = (200, 380)
SETTINGS_START_MENU = (480, 380)
SETTINGS_INSTALL = (395, 575)
FAILURE_RETRY = (255, 313)
FAILURE_EXIT = (545, 313)
FINISH_CHECKBOX = (310, 270)
FINISH_BUTTON = (400, 355)
NOTICE_EXIT = (400, 370)

# Strips (x, y, width, height) inside a button, clear of its border and its text, whose colour
# tells which screen and state is up.
LICENCE_BUTTON_STRIP = (262, 592, 20, 6)
SETTINGS_BUTTON_STRIP = (257, 556, 20, 6)
RETRY_BUTTON_STRIP = (142, 292, 20, 6)
EXIT_BUTTON_STRIP = (432, 292, 20, 6)
FINISH_BUTTON_STRIP = (262, 372, 20, 6)
NOTICE_BUTTON_STRIP = (262, 387, 20, 6)

# The progress screen's heading (x, y, width, height), and how it looks when it reads
# "Ошибка установки" and "Перенесите иконку".
HEADING = (280, 185, 400, 40)
HERE = os.path.dirname(os.path.abspath(__file__))
FAILURE_HEADING = os.path.join(HERE, "heading-failure.png")
DRAG_HEADING = os.path.join(HERE, "heading-drag.png")
PROGRESS_BAR = (400, 255)
DIALOG = (250, 200)

TALL = (800, 670)
SHORT = (800, 430)


class Failure(Exception):
    pass


def expect(condition, message):
    if not condition:
        raise Failure(message)


class Prefix(str):
    """An expected log line of which only the beginning is fixed."""


# ---------------------------------------------------------------- the virtual display

# A tool that has not answered by then is given up, so every wait stays bounded: import, for
# one, can wait forever for an event of a window that is unmapped while it grabs it.
TOOL_SECONDS = 10


def run_tool(*command, complaint=None):
    """The tool's standard output, or None when it failed or did not end in time; then
    `complaint`, when given, receives what the tool said."""
    try:
        result = subprocess.run(command, capture_output=True, text=True, timeout=TOOL_SECONDS)
    except subprocess.TimeoutExpired:
        if complaint is not None:
            complaint.append("no answer within %d s" % TOOL_SECONDS)
        return None
    if result.returncode == 0:
        return result.stdout
    if complaint is not None:
        complaint.append("status %d: %s" % (result.returncode, result.stderr.strip()))
    return None


def window_geometry(window):
    """The window's (x, y, width, height) on the screen, or None when it has gone."""
    text = run_tool("xdotool", "getwindowgeometry", "--shell", window)
    if not text:
        return None
    values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    try:
        return tuple(int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT"))
    except (KeyError, ValueError):
        return None


def visible_windows():
    """The installer's visible windows as (id, (width, height))."""
    found = run_tool("xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE) or ""
    windows = []
    for window in found.split():
        geometry = window_geometry(window)
        if geometry:
            windows.append((window, geometry[2:]))
    return windows


def screenshot(window, path):
    """The window's part of the screen. Taken from the root window: a window unmapped while
    import grabs it directly can leave import waiting for good."""
    geometry = window_geometry(window)
    if not geometry:
        return False
    x, y, width, height = geometry
    return run_tool("import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                    path) is not None


def strip_colour(image, strip):
    """The mean colour of a strip of the image, as (r, g, b) in 0..255."""
    x, y, width, height = strip
    text = run_tool("convert", image, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                    "-scale", "1x1!", "-format",
                    "%[fx:int(255*r+.5)],%[fx:int(255*g+.5)],%[fx:int(255*b+.5)]", "info:")
    if not text:
        return None
    return tuple(int(part) for part in text.split(","))


def differing_pixels(image, area, reference):
    """How many pixels of an area of the image differ clearly from the reference image."""
    x, y, width, height = area
    crop = image + ".crop.png"
    if run_tool("convert", image, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", crop) is None:
        return None
    try:
        result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "20%", reference, crop, "null:"],
                                capture_output=True, text=True, timeout=TOOL_SECONDS)
    except subprocess.TimeoutExpired:
        return None
    try:
        return int(float(result.stderr.split()[0]))
    except (IndexError, ValueError):
        return None


def close_to(colour, wanted, tolerance=24):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))


def strip_is(strip, colour):
    return lambda image: close_to(strip_colour(image, strip), colour)


def area_like(area, reference):
    """A loose match: antialiasing may change a few pixels, another picture changes thousands."""
    def looks(image):
        differing = differing_pixels(image, area, reference)
        return differing is not None and differing < area[2] * area[3] // 100
    return looks


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(window):
    """Asks the window to close, as its title bar's close button does (WM_DELETE_WINDOW)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11"))
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the display to close a window")
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    sent = xlib.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)
    expect(sent, "the close request did not reach window %s" % window)


def click(window, point, times=1):
    complaint = []
    expect(run_tool("xdotool", "mousemove", "--window", window, str(point[0]), str(point[1]),
                    "click", "--repeat", str(times), "--delay", "60", "1", complaint=complaint) is not None,
           "could not click at %s in window %s (xdotool %s)" % (point, window, "".join(complaint)))


# ---------------------------------------------------------------- one installer run

class Installer:
    """One run of the installer on the road: `command` starts it (the binary, or the binary
    under a loader such as wine), with the road's environment plus `environment`."""

    def __init__(self, command, road, environment=None):
        self.road = road
        self.stdout = bytearray()
        self.stderr = bytearray()
        self.shot = os.path.join(road.directory, "screen.png")
        self.started = time.monotonic()
        env = dict(road.env, **(environment if environment is not None else {"QT_QPA_PLATFORM": "xcb"}))
        self.process = subprocess.Popen(command, env=env, cwd=road.directory, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self._readers = [threading.Thread(target=self._drain, args=(self.process.stdout, self.stdout), daemon=True),
                         threading.Thread(target=self._drain, args=(self.process.stderr, self.stderr), daemon=True)]
        for reader in self._readers:
            reader.start()

    @staticmethod
    def _drain(stream, into):
        for chunk in iter(lambda: stream.read1(65536), b""):
            into.extend(chunk)

    def lines(self):
        return bytes(self.stdout).decode("utf-8", "replace").splitlines()

    def wait_for(self, what, probe, seconds=WAIT_SECONDS):
        """Polls `probe` until it gives something other than None; fails after `seconds` or as
        soon as the installer has ended."""
        print("%6.1f s  waiting for %s" % (time.monotonic() - self.started, what), flush=True)
        deadline = time.monotonic() + seconds
        while True:
            result = probe()
            if result is not None:
                return result
            if self.process.poll() is not None:
                raise Failure("the installer ended with status %d while waiting for %s"
                              % (self.process.returncode, what))
            if time.monotonic() > deadline:
                raise Failure("no %s within %d s" % (what, seconds))
            time.sleep(0.1)

    def wait_for_screen(self, what, size, looks):
        """The visible window of the given size whose screenshot `looks` right. A screen hands
        over by showing the next window, at the same place, before the old one goes; while that
        happens the screenshot may show either. So the window must be the only one of its size,
        before and after the screenshot."""
        def sized():
            return [window for window, geometry in visible_windows() if geometry == size]

        def probe():
            windows = sized()
            if len(windows) == 1 and screenshot(windows[0], self.shot) and looks(self.shot) and sized() == windows:
                return windows[0]
            return None
        return self.wait_for(what, probe)

    def wait_for_line(self, what, matches):
        return self.wait_for(what, lambda: next((line for line in self.lines() if matches(line)), None))

    def wait_for_exit(self):
        try:
            status = self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise Failure("the installer did not end within %d s" % WAIT_SECONDS)
        for reader in self._readers:
            reader.join(timeout=10)
        return status

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for reader in self._readers:
            reader.join(timeout=10)


# ---------------------------------------------------------------- the cases

@dataclass
class Case:
    road: str
    # Lines the log must hold, in this order (others may come between).
    lines: list
    # Checks of what the run left, each called with the road and the installer.
    checks: list = field(default_factory=list)
    java_present: bool = False
    faults: list = field(default_factory=list)
    # Windows settings: tick the desktop and the start-menu shortcut boxes.
    shortcuts: tuple = (False, False)
    # Finish screen: untick "Запустить игру" before pressing the button.
    untick_start: bool = False
    # The start of the game fails on the finish screen; the button is then pressed again.
    start_fails: bool = False
    # After a failure on the progress screen: "retry", "exit" or "close" (the window).
    on_failure: str = None
    # Close the window "download" (mid-download), "java" (while the Windows JDK installation is
    # awaited), "waiting" (for the dragged application) or at the "finish" screen.
    close_at: str = None
    # Windows: the JDK installation never completes (the player cancelled it).
    java_never_installed: bool = False
    # macOS: the test drags the application itself once the screen asks for it, instead of the
    # stand-in open a moment after the volume opened.
    player_drags: bool = False
    # ... and double-clicks the bar first, so the "Все?" dialog is open when the application appears.
    dialog_while_waiting: bool = False
    # The failure state offers " ПОВТОРИТЬ" (not when nothing can be retried).
    can_retry: bool = True
    # The installer runs this often on the same road; the checks look at the last run.
    runs: int = 1
    # Environment variables set on the road for this case (another ProgramFiles, another platform).
    environment: dict = field(default_factory=dict)
    # The first screen is the unsupported-platform notice, left by its exit button.
    not_supported: bool = False
    # Every request goes through the local server's tunnelling proxy, named by https_proxy.
    through_proxy: bool = False
    status: int = 0


def payload(road, path):
    """What the local server serves at `path`."""
    context = ssl.create_default_context(cafile=road.server_info["ca"])
    with urllib.request.urlopen(road.server_info["base_url"] + path, context=context, timeout=30) as answer:
        return answer.read()


def read_bytes(path):
    with open(path, "rb") as source:
        return source.read()


def check_javafx(road, installer):
    lib = os.path.join(road.home, ".orbhaven", "v2", "javafx", "lib")
    expect(os.path.isdir(lib), "the JavaFX SDK is not unpacked into %s" % lib)
    expect(sorted(os.listdir(lib)) == JAVAFX_JARS,
           "%s holds %s instead of %s" % (lib, sorted(os.listdir(lib)), JAVAFX_JARS))
    for jar in JAVAFX_JARS:
        expect(read_bytes(os.path.join(lib, jar)) == b"sample " + jar.encode() + b"\n", "%s differs from the archive's" % jar)
    expect(not os.path.exists(os.path.join(road.directory, "openjfx.zip")),
           "a JavaFX archive was left in the working directory")


def check_nothing_installed(road, installer):
    expect(not os.path.exists(os.path.join(road.home, ".orbhaven", "v2")), "a common data directory was made")
    expect(not os.listdir(road.path("tmp")), "/tmp holds %s" % os.listdir(road.path("tmp")))
    asked = [entry["path"] for entry in road.requests() if entry.get("event") == "request"]
    expect(not asked, "the server was asked for %s" % asked)


def check_no_javafx(road, installer):
    expect(not os.path.exists(os.path.join(road.home, ".orbhaven", "v2", "javafx")),
           "a JavaFX SDK exists although its download failed")


def tmp_holds(*names):
    def check(road, installer):
        held = sorted(os.listdir(road.path("tmp")))
        expect(held == sorted(names), "/tmp holds %s instead of %s" % (held, sorted(names)))
    return check


def check_linux_jdk_package(road, installer):
    package = road.path("tmp", "java-21.tar.gz")
    expect(read_bytes(package) == payload(road, LINUX_JDK_PATH), "/tmp/java-21.tar.gz is not the served package")


def calls_are(*expected):
    """The stub calls other than `java -version`, in order; each expected call may name paths of
    the road as format fields: {root}, {home}, {install} (the Windows installation directory)."""
    def check(road, installer):
        fields = {"root": road.root, "home": road.home, "install": install_path(road) if road.is_windows else ""}
        wanted = [[part.format(**fields) for part in call] for call in expected]
        made = [call for call in road.calls() if call != ["java", "-version"]]
        expect(made == wanted, "the commands run were %s instead of %s" % (made, wanted))
    return check


def jdk_downloaded(wanted):
    def check(road, installer):
        asked = any("/adoptium/" in entry.get("path", "") and entry.get("event") == "request"
                    for entry in road.requests())
        expect(asked == wanted, "the JDK was %sdownloaded" % ("not " if wanted else ""))
    return check


def mac_jdk_installed(installations=1):
    """The JDK in ~/Java21-Temurin, and one JAVA_HOME line in ~/.zshrc per installation."""
    def check(road, installer):
        java = os.path.join(road.home, "Java21-Temurin", JDK_TOP, "Contents", "Home", "bin", "java")
        expect(os.path.isfile(java) and os.stat(java).st_mode & stat.S_IXUSR, "no executable %s" % java)
        held = sorted(os.listdir(os.path.join(road.home, "Java21-Temurin")))
        expect(held == ["java-21.tar.gz", JDK_TOP], "~/Java21-Temurin holds %s" % held)
        startup = os.path.join(road.home, ".zshrc")
        expect(os.path.isfile(startup), "no ~/.zshrc for the zsh user")
        wanted = "export JAVA_HOME=%s/Java21-Temurin/%s/Contents/Home\n" % (road.home, JDK_TOP) * installations
        with open(startup, encoding="utf-8") as source:
            text = source.read()
        expect(text == wanted, "~/.zshrc holds %r instead of %r" % (text, wanted))
    return check


def check_mac_finish(road, installer):
    expect(os.path.isdir(road.path("Applications", "OrbHaven.app")), "no /Applications/OrbHaven.app")
    expect(not os.path.exists(road.path("Volumes", "OrbHaven")), "the disk image is still mounted")


def install_path(road):
    """The installation directory the settings screen proposes: ProgramFiles, then OrbHaven."""
    return road.env["ProgramFiles"] + "\\OrbHaven"


def check_windows_registry(road, installer):
    registry = registry_file.read(road.path("registry.reg"))
    expect(not registry.repeated, "the registry file holds %s twice" % ", ".join(registry.repeated))
    directory = install_path(road)
    install = road.windows_path(directory)
    size_kib = sum(os.path.getsize(os.path.join(install, name)) for name in os.listdir(install)) // 1024
    wanted = {
        roads.POWERSHELL_KEY: {"executionpolicy": reg_string("RemoteSigned"),
                               "path": reg_string("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe")},
        roads.UNINSTALL_ROOT_KEY + "\\OrbHaven": {
            "displayname": reg_string("OrbHaven"),
            "displayicon": reg_string(directory + "\\OrbHaven.exe"),
            "publisher": reg_string("OrbHaven Academy"),
            "displayversion": reg_string(os.environ["INSTALLER_VERSION"]),
            "estimatedsize": "dword:%08x" % size_kib,
            "uninstallstring": reg_string('"%s\\Uninstall.exe"' % directory),
            "nomodify": "dword:00000001",
            "norepair": "dword:00000001"},
        "HKEY_CLASSES_ROOT\\orbhaven": {"@": reg_string("URL:OrbHaven Link"), "url protocol": reg_string("")},
        "HKEY_CLASSES_ROOT\\orbhaven\\shell\\open\\command": {"@": reg_string('"%s\\OrbHaven.exe"' % directory)},
        roads.UNINSTALL_ROOT_KEY + "\\{90160000-008C-0000-1000-0000000FF1CE}": {
            "displayname": reg_string("Office 16 Click-to-Run Extensibility Component"),
            "systemcomponent": "dword:00000001"},
    }
    for key, values in wanted.items():
        held = registry.key(key)
        expect(held is not None, "the registry has no key %s" % key)
        for name, data in values.items():
            expect(held.data(name) == data, "%s: %s is %s instead of %s" % (key, name, held.data(name), data))
    expect(registry.key(roads.JDK_KEY) is not None, "the registry lost the JDK's key")


def check_windows_installation(road, installer):
    install = road.windows_path(install_path(road))
    held = sorted(os.listdir(install))
    expect(held == ["OrbHaven.exe", "Uninstall.exe"],
           "the installation directory holds %s instead of the client and the uninstaller" % held)
    for name in held:
        expect(read_bytes(os.path.join(install, name)) == payload(road, CLIENT_PATH + name),
               "%s differs from the served file" % name)


def shortcuts_are(desktop, start_menu):
    def check(road, installer):
        for wanted, folder in ((desktop, road.path("Desktop")), (start_menu, road.path("StartMenu", "Programs"))):
            link = os.path.join(folder, "OrbHaven.lnk")
            expect(sorted(os.listdir(folder)) == (["OrbHaven.lnk"] if wanted else []),
                   "%s holds %s" % (folder, sorted(os.listdir(folder))))
            if wanted:
                target = read_bytes(link).decode("utf-8").strip()
                expect(target == install_path(road) + "\\OrbHaven.exe", "%s points at %s" % (link, target))
    return check


def check_no_failure_lines(road, installer):
    failures = [line for line in installer.lines() if line.startswith("Ошибка")]
    expect(not failures, "the log reports failures: %s" % failures)


def check_tunnelled(road, installer):
    """Every request the server answered came through a tunnel of its proxy, one a request."""
    entries = road.requests()
    tunnels = [entry["path"] for entry in entries if entry.get("event") == "connect"]
    requests = [entry["path"] for entry in entries if entry.get("event") == "request"]
    target = "127.0.0.1:%d" % road.server_info["port"]
    expect(tunnels and all(tunnel == target for tunnel in tunnels), "the proxy was asked for %s" % tunnels)
    expect(len(tunnels) == len(requests), "%d tunnels for the requests %s" % (len(tunnels), requests))


def check_mac_left_mounted(road, installer):
    expect(os.path.isdir(road.path("Volumes", "OrbHaven", "OrbHaven.app")), "the disk image was detached")


FAULT_JAVAFX_500 = '{"kind": "status", "status": 500, "match": "openjfx", "times": 3}'
FAULT_JAVAFX_STALL = '{"kind": "stall", "match": "openjfx", "method": "GET", "after": 100, "seconds": 300}'

UBUNTU_LINES = ["linux defined like operating system", "Java not installed"]
UNPACKING_LINES = ["Создаю рабочую директорию...", "Распаковываю JavaFX"]
FAILED_JAVAFX_LINES = [Prefix("Повторяю загрузку (попытка 2 из 3)"), Prefix("Повторяю загрузку (попытка 3 из 3)"),
                       Prefix("Ошибка: ")]
MAC_LINES = ["darwin defined like operating system", "Java not installed"] + UNPACKING_LINES
MAC_ARM_ATTACH = [["hdiutil", "attach", "{root}/tmp/OrbHaven-arm.dmg"], ["open", "{root}/Volumes/OrbHaven/"]]
MAC_ARM_FINISH = [["hdiutil", "detach", "{root}/Volumes/OrbHaven/"], ["open", "{root}/Applications/OrbHaven.app"]]
MAC_ARM_CHECKS = [check_no_failure_lines, check_javafx, mac_jdk_installed(), check_mac_finish, tmp_holds(),
                  calls_are(*MAC_ARM_ATTACH, *MAC_ARM_FINISH)]
WINDOWS_LINES = ["win32 defined like operating system", "Java not installed", "Установка....",
                 "Удаление файлов установки..."] + UNPACKING_LINES + ["Записываю в реестр.", "Запись завершена"]
WINDOWS_CHECKS = [check_no_failure_lines, check_javafx, check_windows_installation, check_windows_registry,
                  shortcuts_are(True, True), tmp_holds(),
                  calls_are(["msiexec.exe", "/i", "{install}\\java-21.msi", "/passive", "/norestart"])]

CASES = {
    "ubuntu": Case(
        road="ubuntu", lines=UBUNTU_LINES + UNPACKING_LINES,
        checks=[check_no_failure_lines, check_javafx, tmp_holds("java-21.tar.gz"), check_linux_jdk_package,
                calls_are()]),
    "ubuntu-java-present": Case(
        road="ubuntu", java_present=True,
        lines=["linux defined like operating system", "Java installed"] + UNPACKING_LINES,
        checks=[check_no_failure_lines, check_javafx, tmp_holds(), jdk_downloaded(False), calls_are()]),
    "macos-arm": Case(road="macos-arm", lines=MAC_LINES, checks=MAC_ARM_CHECKS),
    "macos-intel-java-present": Case(
        road="macos-intel", java_present=True, untick_start=True,
        lines=["darwin defined like operating system", "Java installed"] + UNPACKING_LINES,
        checks=[check_no_failure_lines, check_javafx, check_mac_finish, tmp_holds(), jdk_downloaded(False),
                calls_are(["hdiutil", "attach", "{root}/tmp/OrbHaven-i386.dmg"],
                          ["open", "{root}/Volumes/OrbHaven/"],
                          ["hdiutil", "detach", "{root}/Volumes/OrbHaven/"])]),
    "windows": Case(road="windows", shortcuts=(True, True), untick_start=True, lines=WINDOWS_LINES,
                    checks=WINDOWS_CHECKS),
    "windows-java-present-cyrillic-directory": Case(
        road="windows", java_present=True, start_fails=True, environment={"ProgramFiles": "D:\\Игры"},
        lines=["win32 defined like operating system"] + UNPACKING_LINES
        + ["Записываю в реестр.", "Запись завершена", Prefix("Ошибка: Не удалось запустить игру.")],
        checks=[check_javafx, check_windows_installation, check_windows_registry, shortcuts_are(False, False),
                jdk_downloaded(False), calls_are()]),
    # The second installation finds the JDK, rewrites the registry entries and the shortcuts in place.
    "windows-second-run": Case(
        road="windows", runs=2, shortcuts=(True, True), untick_start=True,
        lines=["win32 defined like operating system"] + UNPACKING_LINES + ["Записываю в реестр.", "Запись завершена"],
        checks=WINDOWS_CHECKS),
    # The second installation rebuilds the JDK, adds a second JAVA_HOME line and finds the
    # application already in /Applications.
    "macos-arm-through-proxy": Case(road="macos-arm", through_proxy=True, lines=MAC_LINES,
                                    checks=MAC_ARM_CHECKS + [check_tunnelled]),
    "macos-arm-second-run": Case(
        road="macos-arm", runs=2, lines=MAC_LINES,
        checks=[check_no_failure_lines, check_javafx, mac_jdk_installed(2), check_mac_finish, tmp_holds(),
                calls_are(*MAC_ARM_ATTACH, *MAC_ARM_FINISH, *MAC_ARM_ATTACH, *MAC_ARM_FINISH)]),
    "debian-not-supported": Case(
        road="ubuntu", environment={"ORBHAVEN_DISTRIBUTION": "Debian"}, not_supported=True, lines=[],
        checks=[check_nothing_installed, calls_are()]),
    # Start-up admits every Mac; the catalogue has nothing for this one.
    "macos-unknown-processor": Case(
        road="macos-arm", environment={"ORBHAVEN_PROCESSOR": "powerpc"}, on_failure="exit", can_retry=False,
        status=1, lines=["darwin defined like operating system", Prefix("Ошибка: ")],
        checks=[check_nothing_installed, calls_are()]),
    "ubuntu-failure-retry": Case(
        road="ubuntu", faults=[FAULT_JAVAFX_500], on_failure="retry",
        lines=UBUNTU_LINES + FAILED_JAVAFX_LINES + UNPACKING_LINES,
        checks=[check_javafx, tmp_holds("java-21.tar.gz")]),
    "ubuntu-failure-exit": Case(
        road="ubuntu", faults=[FAULT_JAVAFX_500], on_failure="exit", status=1,
        lines=UBUNTU_LINES + FAILED_JAVAFX_LINES, checks=[check_no_javafx, tmp_holds("java-21.tar.gz")]),
    "ubuntu-failure-close": Case(
        road="ubuntu", faults=[FAULT_JAVAFX_500], on_failure="close", status=1,
        lines=UBUNTU_LINES + FAILED_JAVAFX_LINES, checks=[check_no_javafx, tmp_holds("java-21.tar.gz")]),
    # A platform operation is allowed to end, but the wait for a JDK that never comes is not one.
    "windows-close-while-java-installs": Case(
        road="windows", java_never_installed=True, close_at="java",
        lines=["win32 defined like operating system", "Java not installed", "Установка....",
               "Ожидание установки Java прервано"],
        checks=[check_no_failure_lines, check_no_javafx,
                calls_are(["msiexec.exe", "/i", "{install}\\java-21.msi", "/passive", "/norestart"])]),
    "ubuntu-close-mid-download": Case(
        road="ubuntu", faults=[FAULT_JAVAFX_STALL], close_at="download",
        lines=UBUNTU_LINES + [Prefix("Загрузка отменена: ")],
        checks=[check_no_failure_lines, check_no_javafx, tmp_holds("java-21.tar.gz")]),
    "macos-arm-close-while-waiting": Case(
        road="macos-arm", player_drags=True, close_at="waiting", lines=MAC_LINES,
        checks=[check_no_failure_lines, check_mac_left_mounted, tmp_holds("OrbHaven-arm.dmg"),
                calls_are(*MAC_ARM_ATTACH)]),
    "macos-arm-dialog-open-when-dragged": Case(
        road="macos-arm", player_drags=True, dialog_while_waiting=True, lines=MAC_LINES, checks=MAC_ARM_CHECKS),
    "macos-arm-close-finish": Case(
        road="macos-arm", close_at="finish", lines=MAC_LINES,
        checks=[check_no_failure_lines, check_mac_left_mounted, tmp_holds("OrbHaven-arm.dmg"),
                calls_are(*MAC_ARM_ATTACH)]),
}


# ---------------------------------------------------------------- the walk

def check_log(case, installer, road):
    lines = installer.lines()
    position = 0
    for wanted in case.lines:
        matches = (lambda line: line.startswith(wanted)) if isinstance(wanted, Prefix) else (lambda line: line == wanted)
        while position < len(lines) and not matches(lines[position]):
            position += 1
        expect(position < len(lines), "the log lacks %r in its place" % wanted)
        position += 1
    log_file = os.path.join(road.home, ".orbhaven", "installer.log")
    if not installer.stdout:
        # A run with nothing to log (the unsupported-platform notice) writes no file.
        expect(not os.path.exists(log_file), "~/.orbhaven/installer.log written by a run that logged nothing")
        return
    expect(os.path.isfile(log_file), "no ~/.orbhaven/installer.log")
    expect(read_bytes(log_file) == bytes(installer.stdout), "~/.orbhaven/installer.log differs from standard output")


def drag_application(road):
    staging = road.path("Applications", ".OrbHaven.app.part")
    shutil.copytree(road.path("Volumes", "OrbHaven", "OrbHaven.app"), staging)
    os.rename(staging, road.path("Applications", "OrbHaven.app"))


def walk(case, installer, road):
    """Clicks through the screens as the case asks; returns once the installer should end."""
    if case.not_supported:
        notice = installer.wait_for_screen("unsupported-platform notice", SHORT, strip_is(NOTICE_BUTTON_STRIP, GREEN))
        click(notice, NOTICE_EXIT)
        return
    licence = installer.wait_for_screen("licence screen with the install button disabled", TALL,
                                        strip_is(LICENCE_BUTTON_STRIP, GREY))
    click(licence, LICENCE_ACCEPT)
    installer.wait_for_screen("install button enabled by accepting the licence", TALL,
                              strip_is(LICENCE_BUTTON_STRIP, GREEN))
    click(licence, LICENCE_INSTALL)

    if road.is_windows:
        settings = installer.wait_for_screen("settings screen", TALL, strip_is(SETTINGS_BUTTON_STRIP, GREEN))
        if case.shortcuts[0]:
            click(settings, SETTINGS_DESKTOP)
        if case.shortcuts[1]:
            click(settings, SETTINGS_START_MENU)
        click(settings, SETTINGS_INSTALL)

    if case.close_at == "java":
        installer.wait_for_line("the wait for the JDK installation", lambda line: line == "Установка....")
        close_window(installer.wait_for_screen("progress screen", SHORT, lambda image: True))
        return

    if case.close_at == "download":
        archive = os.path.join(road.directory if road.is_windows else road.path("tmp"), "openjfx.zip")
        installer.wait_for("the JavaFX download under way", lambda: True if os.path.exists(archive) else None)
        close_window(installer.wait_for_screen("progress screen", SHORT, lambda image: True))
        return

    if case.on_failure:
        installer.wait_for_line("failure in the log", lambda line: line.startswith("Ошибка"))
        progress = installer.wait_for_screen("failure state with its exit button", SHORT,
                                             strip_is(EXIT_BUTTON_STRIP, GREEN))
        expect(close_to(strip_colour(installer.shot, RETRY_BUTTON_STRIP), GREEN) == case.can_retry,
               "the failure state %s a retry button (screen: %s)"
               % ("lacks" if case.can_retry else "shows", installer.shot))
        expect(area_like(HEADING, FAILURE_HEADING)(installer.shot),
               "the heading does not read \"Ошибка установки\" (screen: %s)" % installer.shot)
        shutil.copy(installer.shot, os.path.join(road.directory, "failure-state.png"))
        if case.on_failure == "close":
            close_window(progress)
            return
        if case.on_failure == "exit":
            click(progress, FAILURE_EXIT)
            return
        click(progress, FAILURE_RETRY)

    if case.player_drags:
        progress = installer.wait_for_screen("the request to drag the application (\"Перенесите иконку\")", SHORT,
                                             area_like(HEADING, DRAG_HEADING))
        if case.close_at == "waiting":
            close_window(progress)
            return
        if case.dialog_while_waiting:
            click(progress, PROGRESS_BAR, times=2)
            installer.wait_for("the \"Все?\" dialog",
                               lambda: next((window for window, size in visible_windows() if size == DIALOG), None))
        drag_application(road)

    finish = installer.wait_for_screen("finish screen", SHORT, strip_is(FINISH_BUTTON_STRIP, GREEN))
    if case.close_at == "finish":
        close_window(finish)
        return
    if case.untick_start:
        click(finish, FINISH_CHECKBOX)
    click(finish, FINISH_BUTTON)
    if case.start_fails:
        installer.wait_for_line("failed start of the game in the log",
                                lambda line: line.startswith("Ошибка: Не удалось запустить игру."))
        expect(installer.process.poll() is None, "the installer ended although the game did not start")
        click(finish, FINISH_BUTTON)


def run_case(name, binary, work_dir, keep=False):
    case = CASES[name]
    if os.path.exists(work_dir):
        shutil.rmtree(work_dir)
    road = roads.Road(case.road, work_dir, case.faults, case.java_present,
                      drag_seconds=None if case.player_drags else 2,
                      msiexec_seconds=None if case.java_never_installed else 1.5)
    installer = None
    started = time.monotonic()
    try:
        road.start()
        road.env.update(case.environment)
        if case.through_proxy:
            for variable in ("no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "HTTPS_PROXY"):
                road.env.pop(variable, None)
            road.env["https_proxy"] = "http://127.0.0.1:%d" % road.server_info["proxy_port"]
        for run in range(1, case.runs + 1):
            installer = Installer([binary], road)
            walk(case, installer, road)
            status = installer.wait_for_exit()
            errors = bytes(installer.stderr).decode("utf-8", "replace")
            for report in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"):
                expect(report not in errors, "the sanitizers report an error (standard error below)")
            wanted = case.status if run == case.runs else 0
            expect(status == wanted, "run %d of the installer ended with status %d instead of %d" % (run, status, wanted))
        check_log(case, installer, road)
        for check in case.checks:
            check(road, installer)
    except Exception as error:  # every fault of the run is reported with what shows it
        shot = os.path.join(road.directory, "failure-screen.png")
        if run_tool("import", "-window", "root", shot) is None:
            shot = "(none taken)"
        if installer:
            installer.stop()
        road.stop()
        if not isinstance(error, (Failure, roads.RoadError)):
            traceback.print_exc()
        print("FAILED %s: %s" % (name, error), flush=True)
        print("screenshot: %s\nroad: %s" % (shot, road.directory))
        if installer:
            print("---- installer standard output\n%s" % bytes(installer.stdout).decode("utf-8", "replace"))
            print("---- installer standard error\n%s" % bytes(installer.stderr).decode("utf-8", "replace"))
        return 1
    finally:
        road.stop()
    print("passed %s in %.1f s" % (name, time.monotonic() - started), flush=True)
    if not keep:
        shutil.rmtree(work_dir, ignore_errors=True)
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", nargs="?", choices=sorted(CASES))
    parser.add_argument("--installer", help="the orbhaven-installer binary (built with the development overrides)")
    parser.add_argument("--work-dir", help="where the road is set up; kept when the case fails")
    parser.add_argument("--keep", action="store_true", help="keep the road after a passing run too")
    parser.add_argument("--list", action="store_true", help="print the case names, one a line")
    options = parser.parse_args()
    if options.list:
        print("\n".join(CASES))
        return 0
    if not options.case or not options.installer:
        parser.error("a case and --installer are needed")
    if not os.environ.get("DISPLAY"):
        parser.error("no DISPLAY: run under tools/virtual-display.sh")
    work_dir = os.path.abspath(options.work_dir or os.path.join(os.getcwd(), "e2e-" + options.case))
    return run_case(options.case, os.path.abspath(options.installer), work_dir, options.keep)


if __name__ == "__main__":
    sys.exit(main())

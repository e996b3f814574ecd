#!/usr/bin/env python3
"""The scratch machine one installer run walks on: a stand-in root, a home directory, stub
programs for the system's commands and the local HTTPS server, with the environment that makes a
build with the development overrides take this host for Ubuntu, a Mac or Windows.

Used by tools/demo.sh and by the whole-program tests (tests/e2e). As a program it sets a road
up, runs one command on it in the foreground and stops the server afterwards:

    road.py ROAD [--dir DIR] [--fault JSON]... [--java-present] -- COMMAND [ARG]...

The command runs in the road's directory, which is also the installer's working directory.

ROAD is one of: ubuntu, macos-arm, macos-intel, windows.
"""

import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVER = os.path.join(SOURCE_DIR, "tools", "test-server", "server.py")

# The platform values each road reports: system, processor, machine, distribution.
ROADS = {
    "ubuntu": {"ORBHAVEN_SYSTEM": "linux", "ORBHAVEN_PROCESSOR": "x86_64",
               "ORBHAVEN_MACHINE": "x86_64", "ORBHAVEN_DISTRIBUTION": "Ubuntu"},
    "macos-arm": {"ORBHAVEN_SYSTEM": "darwin", "ORBHAVEN_PROCESSOR": "arm",
                  "ORBHAVEN_MACHINE": "arm64"},
    "macos-intel": {"ORBHAVEN_SYSTEM": "darwin", "ORBHAVEN_PROCESSOR": "i386",
                    "ORBHAVEN_MACHINE": "x86_64"},
    "windows": {"ORBHAVEN_SYSTEM": "win32",
                "ORBHAVEN_PROCESSOR": "Intel64 Family 6 Model 158 Stepping 10, GenuineIntel",
                "ORBHAVEN_MACHINE": "AMD64"},
}

JDK_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Eclipse Adoptium\JDK\21.0.1.12"
POWERSHELL_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\PowerShell\1\ShellIds\Microsoft.PowerShell"
UNINSTALL_ROOT_KEY = r"HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"

# What a fresh Windows machine holds of the keys the installer touches, as regedit exports it:
# UTF-16LE with a byte-order mark and CR LF line ends.
SEEDED_REGISTRY = "\r\n".join([
    "Windows Registry Editor Version 5.00",
    "",
    "[" + POWERSHELL_KEY + "]",
    r'"Path"="C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"',
    r'"ExecutionPolicy"="Restricted"',
    "",
    "[" + UNINSTALL_ROOT_KEY + "]",
    "",
    "[" + UNINSTALL_ROOT_KEY + r"\{90160000-008C-0000-1000-0000000FF1CE}]",
    r'"DisplayName"="Office 16 Click-to-Run Extensibility Component"',
    r'"SystemComponent"=dword:00000001',
    "",
    "",
])

# The key the JDK's Windows package adds.
JDK_SECTION = "\r\n".join([
    "[" + JDK_KEY + "]",
    r'"Path"="C:\\Program Files\\Eclipse Adoptium\\jdk-21.0.1.12-hotspot\\"',
    "",
    "",
])

# Every stub first records its name and arguments in calls.log (one call a line, fields
# separated by tabs), then does its part.
STUB_HEAD = """#!/bin/sh
{ printf '%s' "$(basename "$0")"; for a in "$@"; do printf '\\t%s' "$a"; done; printf '\\n'; } >> "$ROAD_CALLS_LOG"
"""

JAVA_ABSENT = """echo 'openjdk version "17.0.9" 2023-10-17' >&2
echo 'OpenJDK Runtime Environment (build 17.0.9+9-Debian-1deb12u1)' >&2
echo 'OpenJDK 64-Bit Server VM (build 17.0.9+9-Debian-1deb12u1, mixed mode, sharing)' >&2
"""

JAVA_PRESENT = """echo 'openjdk version "21.0.1" 2023-10-17 LTS' >&2
echo 'OpenJDK Runtime Environment Temurin-21.0.1+12 (build 21.0.1+12-LTS)' >&2
echo 'OpenJDK 64-Bit Server VM Temurin-21.0.1+12 (build 21.0.1+12-LTS, mixed mode, sharing)' >&2
"""

# hdiutil attach <rooted /tmp image> mounts the image's application at /Volumes/OrbHaven;
# hdiutil detach /Volumes/OrbHaven/ unmounts it.
HDIUTIL = """volume="$ORBHAVEN_ROOT/Volumes/OrbHaven"
case "$1" in
attach)
  case "$2" in "$ORBHAVEN_ROOT"/tmp/*.dmg) ;; *) echo "hdiutil: attach failed - not a disk image here: $2" >&2; exit 1 ;; esac
  [ -f "$2" ] || { echo "hdiutil: attach failed - No such file or directory" >&2; exit 1; }
  [ -e "$volume" ] && { echo "hdiutil: attach failed - resource busy" >&2; exit 16; }
  mkdir -p "$volume/OrbHaven.app/Contents/MacOS" &&
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict/></plist>\n' > "$volume/OrbHaven.app/Contents/Info.plist" &&
  cp "$2" "$volume/OrbHaven.app/Contents/MacOS/OrbHaven" &&
  echo "/dev/disk4s1	Apple_HFS	/Volumes/OrbHaven"
  ;;
detach)
  case "$2" in "$volume"|"$volume"/) ;; *) echo "hdiutil: detach failed - No such file or directory" >&2; exit 1 ;; esac
  [ -d "$volume" ] || { echo "hdiutil: detach failed - No such file or directory" >&2; exit 1; }
  rm -rf "$volume" && echo '"disk4" ejected.'
  ;;
*) echo "hdiutil: unknown verb $1" >&2; exit 1 ;;
esac
"""

# open on the mounted volume shows it in Finder; the player drags the application out of it
# ROAD_DRAG_SECONDS later (never when that is empty). open on anything else is a launch, which
# the record above keeps.
OPEN = """volume="$ORBHAVEN_ROOT/Volumes/OrbHaven"
[ -e "$1" ] || { echo "The file $1 does not exist." >&2; exit 1; }
case "$1" in
"$volume"|"$volume"/)
  if [ -n "$ROAD_DRAG_SECONDS" ]; then
    ( sleep "$ROAD_DRAG_SECONDS"
      mkdir -p "$ORBHAVEN_ROOT/Applications"
      rm -rf "$ORBHAVEN_ROOT/Applications/.OrbHaven.app.part"
      cp -R "$volume/OrbHaven.app" "$ORBHAVEN_ROOT/Applications/.OrbHaven.app.part" &&
      mv "$ORBHAVEN_ROOT/Applications/.OrbHaven.app.part" "$ORBHAVEN_ROOT/Applications/OrbHaven.app"
    ) </dev/null >/dev/null 2>&1 &
  fi
  ;;
esac
exit 0
"""

# msiexec /i <package> /passive /norestart: the package must be where the installer says; the
# JDK's registry key appears ROAD_MSIEXEC_SECONDS later, as a real installation takes a while
# (never when that is empty: the player cancelled it). The key goes in the file's own encoding
# (regedit's UTF-16LE, or UTF-8 once the installer has rewritten it).
MSIEXEC = """[ "$1" = /i ] || { echo "msiexec: unknown option $1" >&2; exit 1; }
package=$(printf '%s' "$2" | sed -e 's|^\\([A-Za-z]\\):|/\\1|' -e 's|\\\\|/|g')
[ -f "$ORBHAVEN_ROOT$package" ] || { echo "msiexec: cannot open $2" >&2; exit 1; }
[ -n "$ROAD_MSIEXEC_SECONDS" ] || exit 0
registry="$ORBHAVEN_ROOT/registry.reg"
( sleep "$ROAD_MSIEXEC_SECONDS"
  if [ "$(od -An -tx1 -N2 "$registry" | tr -d ' ')" = fffe ]; then
    cat "$ROAD_STUB_DATA/jdk-key.utf16" >> "$registry"
  else
    cat "$ROAD_STUB_DATA/jdk-key.utf8" >> "$registry"
  fi
) </dev/null >/dev/null 2>&1 &
exit 0
"""


class RoadError(Exception):
    pass


class LocalServer:
    """tools/test-server/server.py, started in a session of its own and ready when made; its
    start-up line is `info`. With `commands`, command() sends it commands on its standard input
    (new payloads, faults) and gives the answer."""

    def __init__(self, server_dir, faults=(), commands=False):
        port_file = os.path.join(server_dir, "ready.json")
        if os.path.exists(port_file):
            os.remove(port_file)
        command = [sys.executable, SERVER, "--data-dir", server_dir, "--port-file", port_file,
                   "--log-file", os.path.join(server_dir, "requests.log")]
        if not commands:
            command.append("--ignore-stdin")
        for rule in faults:
            command += ["--fault", rule if isinstance(rule, str) else json.dumps(rule)]
        # A session of its own: Ctrl+C in a terminal ends the installer, and stop() the server.
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE if commands else subprocess.DEVNULL,
                                        stdout=subprocess.PIPE if commands else subprocess.DEVNULL,
                                        start_new_session=True, text=True)
        if commands:
            self.process.stdout.readline()  # the start-up line, also in the port file
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file):
            if self.process.poll() is not None:
                raise RoadError("the local server ended at start-up with status %d" % self.process.returncode)
            if time.monotonic() > deadline:
                self.stop()
                raise RoadError("the local server was not ready within 60 s")
            time.sleep(0.05)
        with open(port_file) as source:
            self.info = json.load(source)

    def command(self, **fields):
        self.process.stdin.write(json.dumps(fields) + "\n")
        self.process.stdin.flush()
        answer = json.loads(self.process.stdout.readline())
        if not answer.get("ok"):
            raise RoadError("the local server refused %s: %s" % (fields.get("cmd"), answer))
        return answer

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


class Road:
    """One road, set up in `directory` (a fresh temporary one when not given):

        directory/root       ORBHAVEN_ROOT: tmp/, and Volumes/, Applications/ (macOS) or
                             registry.reg, Desktop/, StartMenu/Programs/, C/ (Windows)
        directory/home       HOME
        directory/bin        the stubs, first on PATH
        directory/calls.log  what the stubs were asked
        directory/server     the server's certificates and request log
        directory            the installer's working directory
    """

    def __init__(self, name, directory=None, faults=(), java_present=False,
                 drag_seconds=2, msiexec_seconds=1.5):
        if name not in ROADS:
            raise RoadError("unknown road %r; one of: %s" % (name, ", ".join(ROADS)))
        self.name = name
        self._own_directory = directory is None
        self.directory = os.path.abspath(directory or tempfile.mkdtemp(prefix="orbhaven-road-"))
        self.root = os.path.join(self.directory, "root")
        self.home = os.path.join(self.directory, "home")
        self.bin = os.path.join(self.directory, "bin")
        self.calls_log = os.path.join(self.directory, "calls.log")
        self.stub_data = os.path.join(self.directory, "stub-data")
        self.server_dir = os.path.join(self.directory, "server")
        self.faults = list(faults)
        self.java_present = java_present
        self.drag_seconds = drag_seconds
        self.msiexec_seconds = msiexec_seconds
        self.server = None
        self.server_info = None
        self.env = None

    @property
    def is_mac(self):
        return self.name.startswith("macos")

    @property
    def is_windows(self):
        return self.name == "windows"

    def path(self, *parts):
        """A path of the stand-in root: path("tmp", "x") is <root>/tmp/x."""
        return os.path.join(self.root, *parts)

    def windows_path(self, windows_path):
        """Where a Windows path ("C:\\Program Files\\OrbHaven") lies on this host."""
        drive, rest = windows_path[0], windows_path[2:].replace("\\", "/").lstrip("/")
        return os.path.join(self.root, drive.upper(), rest)

    # ------------------------------------------------------------ set-up

    def start(self):
        for directory in (self.path("tmp"), self.home, self.bin, self.server_dir):
            os.makedirs(directory, exist_ok=True)
        if self.is_mac:
            os.makedirs(self.path("Volumes"), exist_ok=True)
            os.makedirs(self.path("Applications"), exist_ok=True)
        if self.is_windows:
            os.makedirs(self.path("Desktop"), exist_ok=True)
            os.makedirs(self.path("StartMenu", "Programs"), exist_ok=True)
            os.makedirs(self.windows_path("C:\\Program Files"), exist_ok=True)
            registry = SEEDED_REGISTRY + (JDK_SECTION if self.java_present else "")
            with open(self.path("registry.reg"), "wb") as out:
                out.write(b"\xff\xfe" + registry.encode("utf-16-le"))
        self._write_stubs()
        self._start_server()
        self.env = self._environment()
        return self

    def _write_stub(self, name, body, folder=None):
        folder = folder or self.bin
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "w") as out:
            out.write(STUB_HEAD + body)
        os.chmod(path, 0o755)

    def _write_stubs(self):
        self._write_stub("java", JAVA_PRESENT if self.java_present else JAVA_ABSENT)
        if self.is_mac:
            self._write_stub("hdiutil", HDIUTIL)
            self._write_stub("open", OPEN)
        if self.is_windows:
            # The installer starts it from the system directory, never from the search path.
            self._write_stub("msiexec.exe", MSIEXEC, self.windows_path("C:\\Windows\\System32"))
            # The JDK's key as msiexec adds it, in either encoding of the registry file.
            os.makedirs(self.stub_data, exist_ok=True)
            for name, encoding in (("jdk-key.utf8", "utf-8"), ("jdk-key.utf16", "utf-16-le")):
                with open(os.path.join(self.stub_data, name), "wb") as out:
                    out.write(("\r\n" + JDK_SECTION).encode(encoding))

    def _start_server(self):
        self.server = LocalServer(self.server_dir, self.faults)
        self.server_info = self.server.info

    def _environment(self):
        # Nothing of the caller's own overrides leaks into the road.
        env = {key: value for key, value in os.environ.items() if not key.startswith("ORBHAVEN_")}
        env.update(ROADS[self.name])
        base_url = self.server_info["base_url"]
        env.update({
            "ORBHAVEN_ROOT": self.root,
            "ORBHAVEN_JAVA_BASE_URL": base_url,
            "ORBHAVEN_JAVAFX_BASE_URL": base_url,
            "ORBHAVEN_STORAGE_BASE_URL": base_url,
            "ORBHAVEN_UNINSTALLER_BASE_URL": base_url,
            "ORBHAVEN_EXTRA_CA": self.server_info["ca"],
            "ORBHAVEN_PINNED_SHA256": "off",
            "HOME": self.home,
            "PATH": self.bin + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
            "LC_ALL": "C.UTF-8",
            "ROAD_CALLS_LOG": self.calls_log,
            "ROAD_DRAG_SECONDS": "" if self.drag_seconds is None else str(self.drag_seconds),
            "ROAD_MSIEXEC_SECONDS": "" if self.msiexec_seconds is None else str(self.msiexec_seconds),
            "ROAD_STUB_DATA": self.stub_data,
        })
        env.pop("ProgramFiles", None)
        if self.is_mac:
            env["SHELL"] = "/bin/zsh"
        if self.is_windows:
            env["ProgramFiles"] = "C:\\Program Files"
        return env

    def stop(self):
        if self.server:
            self.server.stop()
        self.server = None

    def remove(self):
        self.stop()
        shutil.rmtree(self.directory, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exception):
        self.stop()

    # ------------------------------------------------------------ what the run left

    def calls(self, program=None):
        """The recorded stub calls, each [program, argument, ...], in order."""
        if not os.path.exists(self.calls_log):
            return []
        with open(self.calls_log, encoding="utf-8") as source:
            calls = [line.rstrip("\n").split("\t") for line in source if line.strip()]
        return [call for call in calls if program is None or call[0] == program]

    def requests(self):
        """The server's request log entries."""
        log = os.path.join(self.server_dir, "requests.log")
        if not os.path.exists(log):
            return []
        with open(log, encoding="utf-8") as source:
            return [json.loads(line) for line in source if line.strip()]

    def describe(self):
        lines = ["Road %s in %s:" % (self.name, self.directory),
                 "  stand-in root   %s" % self.root,
                 "  home            %s" % self.home,
                 "  installer log   %s" % os.path.join(self.home, ".orbhaven", "installer.log"),
                 "  stub calls      %s" % self.calls_log]
        if self.is_windows:
            lines.append("  registry        %s" % self.path("registry.reg"))
            lines.append("  installation    %s" % self.windows_path("C:\\Program Files\\OrbHaven"))
        if self.is_mac:
            lines.append("  applications    %s" % self.path("Applications"))
        return "\n".join(lines)


def interrupt(*_):
    raise KeyboardInterrupt


def end_group(child):
    try:
        os.killpg(child.pid, signal.SIGTERM)
        child.wait(timeout=10)
    except subprocess.TimeoutExpired:
        os.killpg(child.pid, signal.SIGKILL)
        child.wait()
    except ProcessLookupError:
        child.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("road", choices=sorted(ROADS))
    parser.add_argument("--dir", help="set the road up here (made when missing) instead of a fresh temporary directory")
    parser.add_argument("--fault", action="append", default=[], help="a fault rule of the local server, as JSON")
    parser.add_argument("--java-present", action="store_true", help="the stub java answers as the required build")
    arguments = sys.argv[1:]
    if "--" not in arguments:
        parser.error("no command to run on the road: give it after --")
    split = arguments.index("--")
    options = parser.parse_args(arguments[:split])
    command = arguments[split + 1:]
    if not command:
        parser.error("no command to run on the road")

    road = Road(options.road, options.dir, options.fault, options.java_present)
    try:
        road.start()
    except RoadError as error:
        print("road.py: %s" % error, file=sys.stderr)
        return 1
    # The command gets a process group of its own, which Ctrl+C (or a TERM sent here) then ends
    # whole: the installer, and the virtual display when it runs on one.
    signal.signal(signal.SIGTERM, interrupt)
    child = None
    try:
        child = subprocess.Popen(command, env=road.env, cwd=road.directory, start_new_session=True)
        status = child.wait()
    except KeyboardInterrupt:
        status = 130
        if child:
            end_group(child)
    finally:
        road.stop()
    print(road.describe())
    return status


if __name__ == "__main__":
    sys.exit(main())

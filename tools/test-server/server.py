#!/usr/bin/env python3
"""Local HTTPS stand-in for the installer's four endpoints: the JDK release host, the JavaFX
host, the storage service and the uninstaller endpoint. See README.md beside this file."""

import argparse
import base64
import ctypes
import hashlib
import http.server
import io
import json
import os
import random
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import tarfile
import threading
import time
import zipfile

JDK_PREFIX = "/adoptium/temurin21-binaries/releases/download/jdk-21.0.1%2B12/"
JDK_PATHS = {
    "win32": JDK_PREFIX + "OpenJDK21U-jdk_x64_windows_hotspot_21.0.1_12.msi",
    "linux": JDK_PREFIX + "OpenJDK21U-jdk_x64_linux_hotspot_21.0.1_12.tar.gz",
    "darwin_i386": JDK_PREFIX + "OpenJDK21U-jdk_x64_mac_hotspot_21.0.1_12.tar.gz",
    "darwin_arm": JDK_PREFIX + "OpenJDK21U-jdk_aarch64_mac_hotspot_21.0.1_12.tar.gz",
}
JAVAFX_PATHS = [
    "/openjfx/21.0.1/openjfx-21.0.1_windows-x64_bin-sdk.zip",
    "/openjfx/21.0.1/openjfx-21.0.1_linux-x64_bin-sdk.zip",
    "/openjfx/21.0.1/openjfx-21.0.1_osx-x64_bin-sdk.zip",
    "/openjfx/21.0.1/openjfx-21.0.1_osx-aarch64_bin-sdk.zip",
]
DOWNLOAD_PREFIX = "/api/v1/storage/downloadFile/common/"
SIZE_PREFIX = "/api/v1/storage/getSize/common/"
CLIENT_NAMES = ["OrbHaven.exe", "OrbHaven-i386.dmg", "OrbHaven-arm.dmg"]
UNINSTALLER_NAME = "Uninstall.exe"
HOP_PREFIX = "/_hop"
JDK_TOP = "jdk-21.0.1+12"
JAVAFX_TOP = "javafx-sdk-21.0.1"

# A stand-in `java` that answers `java -version` like the pinned build.
SAMPLE_JAVA = b"""#!/bin/sh
if [ "$1" = "-version" ]; then
  echo 'openjdk version "21.0.1" 2023-10-17 LTS' >&2
  echo 'OpenJDK Runtime Environment Temurin-21.0.1+12 (build 21.0.1+12-LTS)' >&2
  echo 'OpenJDK 64-Bit Server VM Temurin-21.0.1+12 (build 21.0.1+12-LTS, mixed mode, sharing)' >&2
  exit 0
fi
echo "sample java $*"
"""
FIXED_MTIME = 1700000000


# ---------------------------------------------------------------- certificates

def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(directory, name, subject):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", name + ".key", "-out", name + ".pem", "-days", "3650",
            "-subj", subject,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)


def make_leaf(directory, name, ca, alt_names):
    extensions = os.path.join(directory, name + ".ext")
    with open(extensions, "w") as out:
        out.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n"
                  "subjectAltName=" + alt_names + "\n")
    openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
            "-subj", "/CN=" + name, cwd=directory)
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-set_serial", str(random.randrange(1, 2**62)), "-days", "3650",
            "-extfile", extensions, "-out", name + ".pem", cwd=directory)


def ensure_certificates(directory):
    """The test CA and the certificates it signs; another CA's certificate for the untrusted
    listener. Made once per data directory."""
    os.makedirs(directory, exist_ok=True)
    wanted = ["ca.pem", "server.pem", "wrong-host.pem", "untrusted.pem"]
    if all(os.path.exists(os.path.join(directory, name)) for name in wanted):
        return
    make_ca(directory, "ca", "/CN=OrbHaven local test CA")
    make_ca(directory, "other-ca", "/CN=Untrusted local test CA")
    make_leaf(directory, "server", "ca", "IP:127.0.0.1,DNS:localhost")
    make_leaf(directory, "wrong-host", "ca", "DNS:wrong-host.invalid")
    make_leaf(directory, "untrusted", "other-ca", "IP:127.0.0.1,DNS:localhost")


# ---------------------------------------------------------------- payloads

def tar_gz(entries):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz", format=tarfile.PAX_FORMAT) as archive:
        directories = set()
        for name, data, mode in entries:
            parts = name.split("/")
            for depth in range(1, len(parts)):
                directory = "/".join(parts[:depth])
                if directory not in directories:
                    directories.add(directory)
                    info = tarfile.TarInfo(directory)
                    info.type, info.mode, info.mtime = tarfile.DIRTYPE, 0o755, FIXED_MTIME
                    archive.addfile(info)
            info = tarfile.TarInfo(name)
            info.size, info.mode, info.mtime = len(data), mode, FIXED_MTIME
            archive.addfile(info, io.BytesIO(data))
    return buffer.getvalue()


def zip_archive(entries):
    # Like the published SDK archives, every directory has its own entry ahead of its files, so
    # the first entry is the top directory itself ("javafx-sdk-21.0.1/").
    buffer = io.BytesIO()
    written = set()
    stamp = (2023, 10, 17, 0, 0, 0)
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            parts = name.split("/")
            for depth in range(1, len(parts)):
                directory = "/".join(parts[:depth]) + "/"
                if directory not in written:
                    written.add(directory)
                    archive.writestr(zipfile.ZipInfo(directory, date_time=stamp), b"")
            archive.writestr(zipfile.ZipInfo(name, date_time=stamp), data)
    return buffer.getvalue()


def pseudo_random(size, seed):
    return random.Random(seed).randbytes(size)


def sample_payloads():
    """Small files shaped like the real downloads, at the paths the installer asks for."""
    release = b'JAVA_VERSION="21.0.1"\nIMPLEMENTOR="Eclipse Adoptium"\n'
    mac_jdk = tar_gz([(JDK_TOP + "/Contents/Home/bin/java", SAMPLE_JAVA, 0o755),
                      (JDK_TOP + "/Contents/Home/release", release, 0o644)])
    linux_jdk = tar_gz([(JDK_TOP + "/bin/java", SAMPLE_JAVA, 0o755),
                        (JDK_TOP + "/release", release, 0o644)])
    javafx = zip_archive([(JAVAFX_TOP + "/lib/" + jar, b"sample " + jar.encode() + b"\n")
                          for jar in ("javafx.base.jar", "javafx.controls.jar",
                                      "javafx.graphics.jar", "javafx.fxml.jar")])
    payloads = {
        JDK_PATHS["win32"]: b"sample Windows Installer package\n" + pseudo_random(2000, "msi"),
        JDK_PATHS["linux"]: linux_jdk,
        JDK_PATHS["darwin_i386"]: mac_jdk,
        JDK_PATHS["darwin_arm"]: mac_jdk,
    }
    for path in JAVAFX_PATHS:
        payloads[path] = javafx
    for name in CLIENT_NAMES:
        payloads[DOWNLOAD_PREFIX + name] = b"MZ sample client " + name.encode() + b"\n" + pseudo_random(3000, name)
    payloads[DOWNLOAD_PREFIX + UNINSTALLER_NAME] = b"MZ sample uninstaller\n" + pseudo_random(1500, "uninstaller")
    return payloads


# ---------------------------------------------------------------- shared state

class State:
    def __init__(self, log_file):
        self.lock = threading.Lock()
        self.log_file = log_file
        self.ports = {}
        self.stopping = threading.Event()
        self.reset()

    def reset(self):
        with self.lock:
            self.payloads = sample_payloads()
            self.faults = []
            self.redirect_hop = False
            self.observed = None
            self.entries = []

    def log(self, entry):
        with self.lock:
            entry["seq"] = len(self.entries) + 1
            self.entries.append(entry)
            if self.log_file:
                with open(self.log_file, "a") as out:
                    out.write(json.dumps(entry) + "\n")

    def observed_exists(self):
        path = self.observed
        return None if path is None else os.path.lexists(path)

    def observed_size(self):
        try:
            return None if self.observed is None else os.lstat(self.observed).st_size
        except OSError:
            return None

    def take_fault(self, listener, method, path, hopped):
        with self.lock:
            for fault in self.faults:
                if hopped and fault.get("kind") == "redirect" and fault.get("to", "hop") in ("hop", "credentials"):
                    continue
                if fault.get("listener", "main") != listener:
                    continue
                if fault.get("method") not in (None, method):
                    continue
                if fault.get("match", "") not in path:
                    continue
                if fault.get("times") is not None:
                    if fault["times"] <= 0:
                        continue
                    fault["times"] -= 1
                return dict(fault)
        return None


# ---------------------------------------------------------------- HTTP

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "OrbHavenTestServer"
    sys_version = ""

    def log_message(self, format, *args):  # the request log below replaces the default one
        pass

    def do_GET(self):
        self.answer("GET")

    def do_HEAD(self):
        self.answer("HEAD")

    # Anything else is refused, and logged so that tests see it.
    def do_POST(self):
        self.answer("POST")

    def do_PUT(self):
        self.answer("PUT")

    @property
    def state(self):
        return self.server.state

    @property
    def listener(self):
        return self.server.listener

    def answer(self, method):
        state = self.state
        raw_path = self.path
        state.log({"event": "request", "listener": self.listener, "method": method,
                   "path": raw_path, "observed_exists": state.observed_exists(),
                   "observed_size": state.observed_size(),
                   "authorization": self.headers.get("Authorization"),
                   "body_length": self.headers.get("Content-Length")})
        if method not in ("GET", "HEAD"):
            return self.respond(method, raw_path, 405, b"method not allowed\n")
        path = raw_path
        hopped = path.startswith(HOP_PREFIX + "/")
        if hopped:
            path = path[len(HOP_PREFIX):]
        elif state.redirect_hop and self.known(path):
            return self.redirect(method, raw_path, HOP_PREFIX + path)

        fault = state.take_fault(self.listener, method, path, hopped)
        if fault and fault.get("kind") == "delay_head":
            time.sleep(fault.get("ms", 500) / 1000.0)
            fault = None
        if fault and fault.get("kind") == "drop" and method == "HEAD":
            # No answer at all: the connection closes under the request.
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return

        if fault:
            kind = fault["kind"]
            if kind == "status":
                code = int(fault.get("status", 500))
                return self.respond(method, raw_path, code, ("status %d\n" % code).encode())
            if kind == "redirect":
                return self.redirect(method, raw_path, self.redirect_target(fault.get("to", "hop"), path))
            if kind == "body":
                return self.respond(method, raw_path, 200, fault.get("text", "").encode())
            if kind == "raw":
                # Whatever the rule says, in place of a response, and the connection closed.
                self.close_connection = True
                self.wfile.write(fault.get("text", "").encode("latin-1"))
                self.wfile.flush()
                return self.connection.shutdown(socket.SHUT_RDWR)
        if path.startswith(SIZE_PREFIX):
            return self.answer_size(method, raw_path, path, fault)
        with state.lock:
            payload = state.payloads.get(path)
        if payload is None:
            return self.respond(method, raw_path, 404, b"not found\n")
        return self.send_payload(method, raw_path, payload, fault)

    def known(self, path):
        with self.state.lock:
            return path in self.state.payloads or path.startswith(SIZE_PREFIX)

    def redirect_target(self, to, path):
        ports = self.state.ports
        if to == "self":
            return self.path
        if to == "http":
            return "http://127.0.0.1:%d%s" % (ports["http"], path)
        if to == "wrong_host":
            return "https://127.0.0.1:%d%s" % (ports["wrong_host"], path)
        if to == "untrusted":
            return "https://127.0.0.1:%d%s" % (ports["untrusted"], path)
        if to == "credentials":
            return "https://orbhaven:secret@127.0.0.1:%d%s%s" % (ports["main"], HOP_PREFIX, path)
        return HOP_PREFIX + path

    def redirect(self, method, raw_path, location):
        # The redirect carries a body and a Content-Length of its own, which is not the file's.
        self.respond(method, raw_path, 302, b"moved to " + location.encode() + b"\n",
                     [("Location", location)])

    def answer_size(self, method, raw_path, path, fault):
        name = path[len(SIZE_PREFIX):]
        with self.state.lock:
            payload = self.state.payloads.get(DOWNLOAD_PREFIX + name)
        if payload is None:
            return self.respond(method, raw_path, 404, b"not found\n")
        answer = {"fileSize": len(payload), "fileName": name}
        if fault and fault["kind"] == "size":
            if fault.get("value") is None:
                del answer["fileSize"]
            else:
                answer["fileSize"] = fault["value"]
        self.respond(method, raw_path, 200, json.dumps(answer).encode(),
                     [("Content-Type", "application/json")])

    def send_head(self, method, raw_path, status, length, extra=()):
        self.send_response(status)
        if length is not None:
            self.send_header("Content-Length", str(length))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.flush()
        self.state.log({"event": "head", "listener": self.listener, "method": method,
                        "path": raw_path, "status": status})

    def respond(self, method, raw_path, status, body, extra=()):
        self.send_head(method, raw_path, status, len(body), extra)
        if method != "HEAD":
            self.wfile.write(body)

    def send_payload(self, method, raw_path, payload, fault):
        kind = fault["kind"] if fault else None
        length = len(payload)
        if kind == "size":
            value = fault.get("value")
            length = None if value is None else value
        if method == "HEAD":
            return self.send_head(method, raw_path, 200, length)
        if kind == "chunked":
            return self.send_chunked(method, raw_path, payload, fault.get("after"))
        if kind not in ("drop", "stall"):
            self.send_head(method, raw_path, 200, len(payload))
            return self.write_body(payload)
        # Part of the body, then the connection dropped, or nothing more for a long time.
        part = payload[:int(fault.get("after", len(payload) // 2))]
        self.send_head(method, raw_path, 200, len(payload))
        self.write_body(part)
        self.close_connection = True
        if kind == "stall":
            self.state.stopping.wait(fault.get("seconds", 300))
        self.connection.shutdown(socket.SHUT_RDWR)

    def send_chunked(self, method, raw_path, payload, after):
        """The body in chunks of 1000 bytes; with `after`, only that much of it and the connection
        then closed, without the chunk that ends the body."""
        self.send_response(200)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        self.state.log({"event": "head", "listener": self.listener, "method": method,
                        "path": raw_path, "status": 200})
        sent = payload if after is None else payload[:int(after)]
        for start in range(0, len(sent), 1000):
            piece = sent[start:start + 1000]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        if after is None:
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
            return
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def write_body(self, payload):
        view = memoryview(payload)
        for start in range(0, len(view), 256 * 1024):
            self.wfile.write(view[start:start + 256 * 1024])
        self.wfile.flush()


class Listener(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, state, listener, tls_context):
        super().__init__(("127.0.0.1", 0), Handler)
        self.state = state
        self.listener = listener
        self.tls_context = tls_context

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, never on the accepting one.
        if self.tls_context is not None:
            try:
                request = self.tls_context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return
        try:
            self.RequestHandlerClass(request, client_address, self)
        except (ssl.SSLError, OSError):
            pass

    def handle_error(self, request, client_address):
        pass


class TunnelHandler(socketserver.BaseRequestHandler):
    """A forward proxy that only tunnels, as HTTPS proxies do: CONNECT to a loopback port, then
    the bytes both ways until either side closes."""

    def handle(self):
        client = self.request
        head = b""
        while b"\r\n\r\n" not in head and len(head) < 65536:
            byte = client.recv(1)
            if not byte:
                return
            head += byte
        parts = head.split(b"\r\n", 1)[0].decode("latin-1").split()
        method, target = (parts + ["", ""])[:2]
        self.server.state.log({"event": "connect", "listener": "proxy", "method": method, "path": target})
        host, _, port = target.rpartition(":")
        if len(parts) != 3 or method != "CONNECT" or host not in ("127.0.0.1", "localhost") or not port.isdigit():
            client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        try:
            upstream = socket.create_connection((host, int(port)), timeout=10)
        except OSError:
            client.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            return
        upstream.settimeout(None)
        client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        backwards = threading.Thread(target=self.pump, args=(upstream, client), daemon=True)
        backwards.start()
        self.pump(client, upstream)
        backwards.join()
        upstream.close()

    @staticmethod
    def pump(source, target):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                target.sendall(data)
        except OSError:
            pass
        try:
            target.shutdown(socket.SHUT_WR)
        except OSError:
            pass


class TunnelListener(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = False

    def __init__(self, state):
        super().__init__(("127.0.0.1", 0), TunnelHandler)
        self.state = state

    def handle_error(self, request, client_address):
        pass


def tls_context(directory, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(directory, name + ".pem"), os.path.join(directory, name + ".key"))
    return context


# ---------------------------------------------------------------- control

def apply_command(state, command):
    name = command.get("cmd")
    if name == "fault":
        rule = {key: value for key, value in command.items() if key != "cmd"}
        with state.lock:
            state.faults.append(rule)
        return {"ok": True}
    if name == "clear_faults":
        with state.lock:
            state.faults = []
        return {"ok": True}
    if name == "payload":
        if "base64" in command:
            data = base64.b64decode(command["base64"])
        else:
            data = pseudo_random(int(command["size"]), command.get("seed", command["path"]))
        with state.lock:
            state.payloads[command["path"]] = data
        return {"ok": True, "size": len(data), "sha256": hashlib.sha256(data).hexdigest()}
    if name == "payload_info":
        with state.lock:
            data = state.payloads.get(command["path"])
        if data is None:
            return {"ok": False, "error": "no such payload"}
        return {"ok": True, "size": len(data), "sha256": hashlib.sha256(data).hexdigest(),
                "base64": base64.b64encode(data).decode() if command.get("content") else None}
    if name == "redirect_hop":
        state.redirect_hop = bool(command.get("on", True))
        return {"ok": True}
    if name == "observe":
        state.observed = command.get("path")
        return {"ok": True}
    if name == "log":
        with state.lock:
            return {"ok": True, "entries": list(state.entries)}
    if name == "clear_log":
        with state.lock:
            state.entries = []
        return {"ok": True}
    if name == "reset":
        state.reset()
        return {"ok": True}
    if name == "stop":
        return {"ok": True, "stop": True}
    return {"ok": False, "error": "unknown command %r" % name}


def watch_parent(parent):
    while True:
        if os.getppid() != parent:
            os._exit(0)
        time.sleep(0.5)


def ask_for_parent_death_signal():
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        PR_SET_PDEATHSIG = 1
        libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--data-dir", required=True,
                        help="directory for the CA and certificates (made when missing)")
    parser.add_argument("--port-file", help="also write the start-up line to this file")
    parser.add_argument("--log-file", help="append every request log entry here, one JSON line each")
    parser.add_argument("--fault", action="append", default=[],
                        help="a fault rule as JSON, as the 'fault' command takes it (repeatable)")
    parser.add_argument("--redirect-hop", action="store_true",
                        help="answer every known path with one redirect first")
    parser.add_argument("--ignore-stdin", action="store_true",
                        help="do not read commands from standard input; run until killed or orphaned")
    parser.add_argument("--make-certificates", action="store_true",
                        help="only make the certificates in the data directory, then exit")
    options = parser.parse_args()
    if options.make_certificates:
        ensure_certificates(os.path.abspath(options.data_dir))
        return

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    parent = os.getppid()
    ask_for_parent_death_signal()
    threading.Thread(target=watch_parent, args=(parent,), daemon=True).start()

    directory = os.path.abspath(options.data_dir)
    ensure_certificates(directory)
    state = State(options.log_file)
    state.redirect_hop = options.redirect_hop
    for rule in options.fault:
        apply_command(state, dict(json.loads(rule), cmd="fault"))

    listeners = {
        "main": Listener(state, "main", tls_context(directory, "server")),
        "wrong_host": Listener(state, "wrong_host", tls_context(directory, "wrong-host")),
        "untrusted": Listener(state, "untrusted", tls_context(directory, "untrusted")),
        "http": Listener(state, "http", None),
        "proxy": TunnelListener(state),
    }
    for name, listener in listeners.items():
        state.ports[name] = listener.server_address[1]
        threading.Thread(target=listener.serve_forever, daemon=True).start()

    ready = {
        "ready": True,
        "base_url": "https://127.0.0.1:%d" % state.ports["main"],
        "port": state.ports["main"],
        "wrong_host_port": state.ports["wrong_host"],
        "untrusted_port": state.ports["untrusted"],
        "http_port": state.ports["http"],
        "proxy_port": state.ports["proxy"],
        "ca": os.path.join(directory, "ca.pem"),
    }
    line = json.dumps(ready)
    if options.port_file:
        with open(options.port_file + ".part", "w") as out:
            out.write(line + "\n")
        os.replace(options.port_file + ".part", options.port_file)
    print(line, flush=True)

    if options.ignore_stdin:
        threading.Event().wait()
    for text in sys.stdin:
        text = text.strip()
        if not text:
            continue
        try:
            reply = apply_command(state, json.loads(text))
        except (ValueError, KeyError, TypeError) as error:
            reply = {"ok": False, "error": str(error)}
        print(json.dumps(reply), flush=True)
        if reply.get("stop"):
            break
    state.stopping.set()
    os._exit(0)


if __name__ == "__main__":
    main()

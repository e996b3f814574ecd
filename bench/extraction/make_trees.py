#!/usr/bin/env python3
"""Writes the two trees that bench/extraction/run.sh packs and unpacks, the same on every run:

    DEST/jdk/jdk-21.0.1+12       a macOS JDK as its tar.gz holds it (Contents/Home/bin, jmods,
                                 lib/modules, ...), about 330 MB: executables with mode 755,
                                 read-only legal notices, the modules' notices as symbolic links
                                 to java.base's, Contents/MacOS/libjli.dylib linking into Home/lib
    DEST/sdk/javafx-sdk-21.0.1   a JavaFX SDK: about 75 entries and 60 MB of jars, native
                                 libraries, legal notices and a source archive

Sizes follow the real packages; contents are made up. What is already compressed in a real
package (jmods, jars, source archives) is random here; code and data images are built to pack to
about a third, as the real ones do, so the archive unpacks at a realistic pace.

Usage: make_trees.py DEST
"""

import os
import random
import sys

MTIME = 1697500800  # 2023-10-17, the release of 21.0.1
MIB = 1024 * 1024
BLOCK = 64 * 1024

rng = random.Random(21012)
RANDOM_POOL = rng.randbytes(4 * MIB)


def compressible_pool(size):
    """Data that deflate packs to about a third: short random runs, then copies of what came
    shortly before, as machine code and class files repeat themselves."""
    out = bytearray(rng.randbytes(1024))
    while len(out) < size:
        out += rng.randbytes(rng.randint(16, 64))
        distance, length = rng.randint(256, 16384), rng.randint(32, 256)
        start = max(0, len(out) - distance)
        out += out[start:start + length]
    return bytes(out[:size])


CODE_POOL = compressible_pool(4 * MIB)


def content(size, packed):
    """`size` bytes; `packed` is the share that is already compressed (random)."""
    parts, left = [], size
    while left > 0:
        n = min(BLOCK, left)
        pool = RANDOM_POOL if rng.random() < packed else CODE_POOL
        at = rng.randrange(0, len(pool) - n)
        parts.append(pool[at:at + n])
        left -= n
    return b"".join(parts)


def write(path, size, packed=0.0, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(content(size, packed))
    os.chmod(path, mode)


def link(path, target):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    os.symlink(target, path)


def stamp(top):
    """One modification time for everything, directories last, links themselves."""
    for directory, subdirectories, files in os.walk(top, topdown=False):
        for name in files + subdirectories:
            os.utime(os.path.join(directory, name), (MTIME, MTIME), follow_symlinks=False)
    os.utime(top, (MTIME, MTIME))


TOOLS = ("jar jarsigner java javac javadoc javap jcmd jconsole jdb jdeprscan jdeps jfr jhsdb jimage "
         "jinfo jlink jmap jmod jpackage jps jrunscript jshell jstack jstat jstatd jwebserver keytool "
         "rmiregistry serialver").split()

# Module name and the size of its .jmod in KiB (the large ones as in the real package).
MODULES = {
    "java.base": 22000, "java.desktop": 13000, "jdk.localedata": 9000, "jdk.compiler": 5200,
    "jdk.internal.vm.compiler": 4800, "java.xml": 4000, "jdk.jshell": 1500,
    "jdk.javadoc": 2300, "jdk.jfr": 1000, "jdk.jpackage": 900, "java.management": 800,
    "jdk.internal.le": 500, "jdk.jdeps": 1100, "java.sql": 300, "java.naming": 400, "java.logging": 200,
    "jdk.crypto.cryptoki": 600, "java.net.http": 700, "java.rmi": 300, "jdk.xml.dom": 150,
    "java.compiler": 200, "java.datatransfer": 100, "java.instrument": 120, "java.management.rmi": 120,
    "java.prefs": 110, "java.scripting": 80, "java.se": 20, "java.security.jgss": 450,
    "java.security.sasl": 120, "java.smartcardio": 90, "java.sql.rowset": 200, "java.transaction.xa": 30,
    "java.xml.crypto": 600, "jdk.accessibility": 150, "jdk.attach": 120, "jdk.charsets": 1000,
    "jdk.crypto.ec": 30, "jdk.dynalink": 350, "jdk.editpad": 40, "jdk.httpserver": 250,
    "jdk.incubator.vector": 2000, "jdk.internal.ed": 40, "jdk.internal.jvmstat": 200,
    "jdk.internal.opt": 250, "jdk.internal.vm.ci": 900, "jdk.jartool": 250, "jdk.jcmd": 200,
    "jdk.jconsole": 500, "jdk.jdi": 1000, "jdk.jlink": 600, "jdk.jsobject": 30,
    "jdk.jstatd": 60, "jdk.management": 250, "jdk.management.jfr": 150,
    "jdk.naming.dns": 80, "jdk.naming.rmi": 50, "jdk.net": 80, "jdk.nio.mapmode": 20, "jdk.random": 80,
    "jdk.sctp": 80, "jdk.security.auth": 200, "jdk.security.jgss": 100, "jdk.unsupported": 90,
    "jdk.unsupported.desktop": 40, "jdk.zipfs": 120,
}

LIBRARIES = ("attach awt awt_lwawt fontmanager freetype instrument j2gss j2pcsc j2pkcs11 jaas java "
             "javajpeg jawt jdwp jimage jli jsig jsound lcms management "
             "management_ext mlib_image net nio osx osxapp osxkrb5 osxsecurity osxui prefs rmi "
             "saproc sctp splashscreen syslookup verify zip").split()


def make_jdk(top):
    contents = os.path.join(top, "Contents")
    home = os.path.join(contents, "Home")
    for tool in TOOLS:
        write(os.path.join(home, "bin", tool), 50 * 1024, mode=0o755)
    for name, size in (("logging.properties", 2500), ("net.properties", 5500), ("sound.properties", 1200),
                       ("jaxp.properties", 4000), ("security/java.security", 60000),
                       ("security/java.policy", 2500), ("security/policy/README.txt", 3000),
                       ("security/policy/limited/default_US_export.policy", 200),
                       ("security/policy/limited/default_local.policy", 250),
                       ("security/policy/limited/exempt_local.policy", 300),
                       ("security/policy/unlimited/default_US_export.policy", 200),
                       ("security/policy/unlimited/default_local.policy", 150),
                       ("management/management.properties", 14000), ("management/jmxremote.access", 4000)):
        write(os.path.join(home, "conf", name), size)
    for name, size in (("jni.h", 75000), ("jvmti.h", 80000), ("jawt.h", 10000), ("jvmticmlr.h", 4000),
                       ("jdwpTransport.h", 8000), ("classfile_constants.h", 20000),
                       ("darwin/jni_md.h", 1500), ("darwin/jawt_md.h", 1600)):
        write(os.path.join(home, "include", name), size)
    for module, kib in MODULES.items():
        write(os.path.join(home, "jmods", module + ".jmod"), kib * 1024, packed=1.0)
        legal = os.path.join(home, "legal", module)
        if module == "java.base":
            for notice in ("ADDITIONAL_LICENSE_INFO", "ASSEMBLY_EXCEPTION", "LICENSE", "aes.md", "asm.md",
                           "c-libutl.md", "cldr.md", "icu.md", "public_suffix.md", "unicode.md", "zlib.md"):
                write(os.path.join(legal, notice), 20000 if notice == "LICENSE" else 3000, mode=0o444)
        else:
            for notice in ("ADDITIONAL_LICENSE_INFO", "ASSEMBLY_EXCEPTION", "LICENSE"):
                link(os.path.join(legal, notice), "../java.base/" + notice)
    lib = os.path.join(home, "lib")
    write(os.path.join(lib, "modules"), 110 * MIB, packed=0.3)
    write(os.path.join(lib, "src.zip"), 50 * MIB, packed=1.0)
    write(os.path.join(lib, "ct.sym"), 8 * MIB, packed=1.0)
    write(os.path.join(lib, "server", "libjvm.dylib"), 20 * MIB, packed=0.1, mode=0o755)
    write(os.path.join(lib, "server", "classes.jsa"), 14 * MIB)
    write(os.path.join(lib, "server", "classes_nocoops.jsa"), 14 * MIB)
    write(os.path.join(lib, "server", "Xusage.txt"), 1800)
    link(os.path.join(lib, "server", "libjsig.dylib"), "../libjsig.dylib")
    for library in LIBRARIES:
        size = rng.choice((40, 70, 120, 250, 600)) * 1024 if library not in ("awt", "fontmanager", "mlib_image") else 1500 * 1024
        write(os.path.join(lib, "lib%s.dylib" % library), size, packed=0.1, mode=0o755)
    for name, size in (("jexec", 50000),):
        write(os.path.join(lib, name), size, mode=0o755)
    for name, size in (("tzdb.dat", 105000), ("jrt-fs.jar", 110000), ("jvm.cfg", 30), ("classlist", 80000),
                       ("psfont.properties.ja", 2800), ("psfontj2d.properties", 10000),
                       ("security/cacerts", 180000), ("security/blocked.certs", 2500),
                       ("security/default.policy", 10000), ("security/public_suffix_list.dat", 230000),
                       ("fonts/LucidaSansRegular.ttf", 700000), ("fonts/LucidaTypewriterRegular.ttf", 240000)):
        write(os.path.join(lib, name), size, packed=1.0 if name.endswith(".jar") else 0.0)
    for tool in TOOLS:
        write(os.path.join(home, "man", "man1", tool + ".1"), 20000)
    write(os.path.join(home, "release"), 1200)
    write(os.path.join(contents, "Info.plist"), 1500)
    write(os.path.join(contents, "_CodeSignature", "CodeResources"), 250000)
    link(os.path.join(contents, "MacOS", "libjli.dylib"), "../Home/lib/libjli.dylib")
    stamp(top)


def make_sdk(top):
    lib = os.path.join(top, "lib")
    for name, kib in (("javafx.base", 800), ("javafx.controls", 2500), ("javafx.fxml", 150),
                      ("javafx.graphics", 4800), ("javafx.media", 300), ("javafx.swing", 100),
                      ("javafx.web", 1400), ("javafx-swt", 50)):
        write(os.path.join(lib, name + ".jar"), kib * 1024, packed=1.0)
    write(os.path.join(lib, "javafx.properties"), 100)
    for name, kib in (("jfxwebkit", 36000), ("gstreamer-lite", 2400), ("avplugin", 120), ("avplugin-54", 120),
                      ("avplugin-56", 120), ("avplugin-57", 120), ("avplugin-ffmpeg-56", 120),
                      ("avplugin-ffmpeg-57", 120), ("avplugin-ffmpeg-58", 120), ("avplugin-ffmpeg-59", 120),
                      ("avplugin-ffmpeg-60", 120), ("decora_sse", 80), ("fxplugins", 200), ("glass", 100),
                      ("glassgtk3", 350), ("javafx_font", 60), ("javafx_font_freetype", 60),
                      ("javafx_font_pango", 60), ("javafx_iio", 200), ("jfxmedia", 450), ("prism_common", 50),
                      ("prism_es2", 100), ("prism_sw", 80)):
        write(os.path.join(lib, "lib%s.so" % name), kib * 1024, packed=0.1, mode=0o755)
    write(os.path.join(lib, "src.zip"), 10 * MIB, packed=1.0)
    for module in ("base", "controls", "fxml", "graphics", "media", "swing", "web"):
        legal = os.path.join(top, "legal", "javafx." + module)
        notices = ["ADDITIONAL_LICENSE_INFO", "ASSEMBLY_EXCEPTION", "LICENSE"]
        notices += {"graphics": ["directx.md", "jpeg_fx.md", "mesa3d.md"],
                    "media": ["glib.md", "gstreamer.md", "libffi.md"],
                    "web": ["icu_web.md", "libxml2.md", "libxslt.md", "webkit.md"]}.get(module, [])
        for notice in notices:
            write(os.path.join(legal, notice), 20000 if notice == "LICENSE" else 3000, mode=0o444)
    stamp(top)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    destination = sys.argv[1]
    make_jdk(os.path.join(destination, "jdk", "jdk-21.0.1+12"))
    make_sdk(os.path.join(destination, "sdk", "javafx-sdk-21.0.1"))


if __name__ == "__main__":
    main()

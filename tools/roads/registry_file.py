"""Registry files as regedit and `reg export` write them, and as the simulated Windows backend
keeps its registry: a header line, then sections "[KEY]" each followed by its values,
`"NAME"=DATA` or `@=DATA` for the default value.

The file may be UTF-16 with a byte-order mark (regedit, reg) or UTF-8 (with or without one), with
any line ends. Key and value names are matched without regard to letter case, as the registry
matches them; the data is kept as written ("\\"C:\\\\x\\"", dword:00000006, hex:...), except that
the digits of a dword are compared in lower case and binary data continued over lines ending in
a backslash is joined into one.
"""

from dataclasses import dataclass, field


@dataclass
class Key:
    name: str                                   # as written
    values: dict = field(default_factory=dict)  # value name in lower case ("" for @) -> (name, data)

    def data(self, value_name):
        """The data of a value ("@" or "" for the default), or None when the key lacks it."""
        name = "" if value_name == "@" else value_name
        entry = self.values.get(name.lower())
        return entry[1] if entry else None


@dataclass
class RegistryFile:
    keys: dict = field(default_factory=dict)    # key name in lower case -> Key
    # Keys and values written more than once ("[KEY]" or "[KEY] NAME"): the registry holds each
    # once, so a file holding one twice was written wrong.
    repeated: list = field(default_factory=list)

    def key(self, name):
        return self.keys.get(name.lower())

    def subtree(self, top):
        """The keys at and below `top`, by their lower-case names."""
        top = top.lower()
        return {name: key for name, key in self.keys.items() if name == top or name.startswith(top + "\\")}


def reg_string(text):
    """A string value's data as an export writes it."""
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def decode(data):
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("utf-8")


def _value_name(line):
    """The value name of a line and where its "=" is looked for; None for lines that are no value."""
    if line.startswith("@"):
        return "", 1
    if not line.startswith('"'):
        return None
    name, position = [], 1
    while position < len(line):
        char = line[position]
        position += 1
        if char == '"':
            return "".join(name), position
        if char == "\\" and position < len(line):
            char = line[position]
            position += 1
        name.append(char)
    return None


def parse(text):
    registry, current = RegistryFile(), None
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    index = 0
    while index < len(lines):
        line = lines[index].strip()
        index += 1
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            if name.lower() in registry.keys:
                registry.repeated.append("[%s]" % name)
            current = registry.keys.setdefault(name.lower(), Key(name))
            continue
        found = _value_name(line) if current is not None else None
        if found is None:
            continue
        name, position = found
        data = line[position:].lstrip()
        if not data.startswith("="):
            continue
        data = data[1:].strip()
        # Binary data runs on over lines that end with a backslash.
        while not data.startswith('"') and data.endswith("\\") and index < len(lines):
            data = data[:-1] + lines[index].strip()
            index += 1
        if data.lower().startswith("dword:"):
            data = data.lower()
        if name.lower() in current.values:
            registry.repeated.append("[%s] %s" % (current.name, name or "@"))
        current.values[name.lower()] = (name, data)
    return registry


def read(path):
    """The registry file at `path`; OSError or UnicodeDecodeError when it cannot be read."""
    with open(path, "rb") as source:
        return parse(decode(source.read()))

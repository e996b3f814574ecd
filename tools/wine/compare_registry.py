#!/usr/bin/env python3
"""Compares registry exports: the registry file the simulated Windows backend leaves with the
exports that `reg export` wrote under Wine for the same sequence of operations.

    compare_registry.py SIMULATED_FILE EXPORT...

Each EXPORT holds one key with its subkeys. What is compared is that subtree: the set of keys
and, for each key, its values (name and data as the export writes them, e.g. "\\"C:\\\\x\\"" or
dword:00000006). Key and value names are compared without regard to letter case, as the registry
matches them; the files may be UTF-16 with a byte-order mark (regedit, reg) or UTF-8, with any
line ends, in any order of keys and values. Prints every difference; exit status 1 when there is
one, 2 on unreadable input.
"""
import sys


def decode(data: bytes) -> str:
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le")
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8")
    return data.decode("utf-8")


def value_name(line: str):
    """The value name of a line and where its "=" is; None for lines that are no value."""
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


def parse(path: str):
    """{key (lower case): (key as written, {value name (lower case): (name, data)})}"""
    with open(path, "rb") as file:
        lines = decode(file.read()).replace("\r\n", "\n").replace("\r", "\n").split("\n")
    keys, current = {}, None
    index = 0
    while index < len(lines):
        line = lines[index].strip()
        index += 1
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            current = keys.setdefault(name.lower(), (name, {}))[1]
            continue
        found = value_name(line) if current is not None else None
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
        current[name.lower()] = (name, data)
    return keys


def subtree(keys, top: str):
    top = top.lower()
    return {key: entry for key, entry in keys.items() if key == top or key.startswith(top + "\\")}


def main(argv):
    if len(argv) < 3:
        print("usage: compare_registry.py SIMULATED_FILE EXPORT...", file=sys.stderr)
        return 2
    try:
        simulated = parse(argv[1])
        exports = [parse(path) for path in argv[2:]]
    except (OSError, UnicodeDecodeError) as error:
        print(f"cannot read: {error}")
        return 2
    differences = []
    for path, exported in zip(argv[2:], exports):
        if not exported:
            differences.append(f"{path}: no key exported")
            continue
        top = min(exported, key=len)
        expected = subtree(simulated, top)
        for key in sorted(set(exported) | set(expected)):
            shown = (exported.get(key) or expected.get(key))[0]
            if key not in expected:
                differences.append(f"[{shown}] only under Wine")
                continue
            if key not in exported:
                differences.append(f"[{shown}] only in the simulation")
                continue
            wine_values, simulated_values = exported[key][1], expected[key][1]
            for name in sorted(set(wine_values) | set(simulated_values)):
                value = (wine_values.get(name) or simulated_values.get(name))[0] or "@"
                wine = wine_values.get(name, (value, "(missing)"))[1]
                sim = simulated_values.get(name, (value, "(missing)"))[1]
                if wine != sim:
                    differences.append(f"[{shown}] {value}: Wine {wine}, simulation {sim}")
        print(f"compared {len(exported)} keys below [{exported[top][0]}]")
    for difference in differences:
        print("difference:", difference)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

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
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "roads"))
import registry_file  # noqa: E402


def main(argv):
    if len(argv) < 3:
        print("usage: compare_registry.py SIMULATED_FILE EXPORT...", file=sys.stderr)
        return 2
    try:
        simulated = registry_file.read(argv[1])
        exports = [registry_file.read(path).keys for path in argv[2:]]
    except (OSError, UnicodeDecodeError) as error:
        print(f"cannot read: {error}")
        return 2
    differences = []
    for path, exported in zip(argv[2:], exports):
        if not exported:
            differences.append(f"{path}: no key exported")
            continue
        top = min(exported, key=len)
        expected = simulated.subtree(top)
        for key in sorted(set(exported) | set(expected)):
            shown = (exported.get(key) or expected.get(key)).name
            if key not in expected:
                differences.append(f"[{shown}] only under Wine")
                continue
            if key not in exported:
                differences.append(f"[{shown}] only in the simulation")
                continue
            wine_values, simulated_values = exported[key].values, expected[key].values
            for name in sorted(set(wine_values) | set(simulated_values)):
                value = (wine_values.get(name) or simulated_values.get(name))[0] or "@"
                wine = wine_values.get(name, (value, "(missing)"))[1]
                sim = simulated_values.get(name, (value, "(missing)"))[1]
                if wine != sim:
                    differences.append(f"[{shown}] {value}: Wine {wine}, simulation {sim}")
        print(f"compared {len(exported)} keys below [{exported[top].name}]")
    for difference in differences:
        print("difference:", difference)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

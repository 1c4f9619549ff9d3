"""Turns a registry export (UTF-16 .reg file) into sorted "subkey|name|value" lines.

Usage: reg_lines.py FILE ROOT_KEY. Subkeys are given relative to ROOT_KEY ("" for the key itself),
the default value is named "@", and string values are unescaped.
"""
import sys

HIVES = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}


def full_key(key):
    hive, _, rest = key.partition("\\")
    return HIVES.get(hive.upper(), hive) + ("\\" + rest if rest else "")


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            i += 1
        out.append(text[i])
        i += 1
    return "".join(out)


def main(path, root):
    root = full_key(root).lower()
    text = open(path, "rb").read().decode("utf-16")
    key, lines = None, []
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            if not name.lower().startswith(root):
                sys.exit("unexpected key " + name)
            key = name[len(root):].lstrip("\\")
            lines.append(f"{key}||")
        elif "=" in line and key is not None:
            name, _, value = line.partition("=")
            name = "@" if name == "@" else unescape(name.strip('"'))
            if not (value.startswith('"') and value.endswith('"')):
                sys.exit("not a string value: " + line)
            lines.append(f"{key}|{name}|{unescape(value[1:-1])}")
    print("\n".join(sorted(lines)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

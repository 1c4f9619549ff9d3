#!/usr/bin/env python3
"""Checks what Windows shows of Brenvik.exe, read straight from the PE file.

Usage: pe_check.py EXE ICON VERSION
  - the GUI subsystem (no console window);
  - the first icon group by name carries every image of ICON, byte for byte (Explorer's icon);
  - the manifest: long paths, themed common controls, DPI awareness, no elevation;
  - the version information: FILEVERSION and PRODUCTVERSION from VERSION (2.00 -> 2.0.0.0), and the
    strings FileVersion and ProductVersion = VERSION, FileDescription and ProductName = Brenvik,
    OriginalFilename = Brenvik.exe.
Prints one line per check and ends with status 1 when one fails.
"""
import struct
import sys
import xml.etree.ElementTree as ET

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what)
    if not ok:
        failures.append(what)


class PE:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            sys.exit("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        if magic != 0x20B:
            sys.exit("not a 64-bit PE file")
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, rva, raw_size, raw = struct.unpack_from("<8sIIII", data, table + 40 * i)
            self.sections.append((rva, max(vsize, raw_size), raw))
        self.resource_base = self.offset(resource_rva) if resource_rva else None

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def directory(self, at):
        """Entries of a resource directory: (name or id, offset of subdirectory or data entry, is dir)."""
        named, ids = struct.unpack_from("<12xHH", self.data, at)
        entries = []
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", self.data, at + 16 + 8 * i)
            if name & 0x80000000:
                p = self.resource_base + (name & 0x7FFFFFFF)
                length = struct.unpack_from("<H", self.data, p)[0]
                name = self.data[p + 2:p + 2 + 2 * length].decode("utf-16-le")
            entries.append((name, self.resource_base + (target & 0x7FFFFFFF), bool(target & 0x80000000)))
        return entries

    def resources(self, kind):
        """{name or id: bytes of the first language} for one resource type."""
        out = {}
        if self.resource_base is None:
            return out
        for type_id, types, _ in self.directory(self.resource_base):
            if type_id != kind:
                continue
            for name, languages, _ in self.directory(types):
                _, entry, _ = self.directory(languages)[0]
                rva, size = struct.unpack_from("<II", self.data, entry)
                out[name] = self.data[self.offset(rva):self.offset(rva) + size]
        return out


def icon_images(ico):
    count = struct.unpack_from("<H", ico, 4)[0]
    images = []
    for i in range(count):
        size, at = struct.unpack_from("<II", ico, 6 + 16 * i + 8)
        images.append(ico[at:at + size])
    return images


def version_info(block):
    """The fixed file version numbers and the strings of a VS_VERSIONINFO resource."""
    def align(n):
        return (n + 3) & ~3

    def parse(at):
        length, value_length, kind = struct.unpack_from("<HHH", block, at)
        end_key = block.index(b"\0\0", at + 6)
        while (end_key - (at + 6)) % 2:
            end_key = block.index(b"\0\0", end_key + 1)
        key = block[at + 6:end_key].decode("utf-16-le")
        value_at = align(end_key + 2)
        size = value_length * 2 if kind == 1 else value_length
        value = block[value_at:value_at + size]
        children, child = [], align(value_at + size)
        while child < at + length:
            children.append(parse(child))
            child = align(child + struct.unpack_from("<H", block, child)[0])
        return key, kind, value, children

    key, _, fixed, children = parse(0)
    if key != "VS_VERSION_INFO":
        return None, {}
    ms, ls, pms, pls = struct.unpack_from("<8xIIII", fixed)
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF), (pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)
    strings = {}
    for name, _, _, tables in children:
        if name == "StringFileInfo":
            for _, _, _, entries in tables:
                for k, _, v, _ in entries:
                    strings[k] = v.decode("utf-16-le").rstrip("\0")
    return numbers, strings


def main():
    exe, ico_path, version = sys.argv[1:4]
    pe = PE(open(exe, "rb").read())
    check(pe.subsystem == 2, f"GUI subsystem (found {pe.subsystem})")

    groups = pe.resources(RT_GROUP_ICON)
    named = sorted(name for name in groups if isinstance(name, str))
    check(named[:1] == ["AAAA"], f"the first icon group by name is the program's (found {named[:3]})")
    if named[:1] == ["AAAA"]:
        group = groups["AAAA"]
        count = struct.unpack_from("<H", group, 4)[0]
        ids = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(count)]
        icons = pe.resources(RT_ICON)
        shipped = icon_images(open(ico_path, "rb").read())
        check([icons.get(i) for i in ids] == shipped,
              f"its {count} images are the {len(shipped)} images of {ico_path}")

    manifests = pe.resources(RT_MANIFEST)
    check(list(manifests) == [1], f"one manifest, for the process (found {list(manifests)})")
    if 1 in manifests:
        root = ET.fromstring(manifests[1])
        text = {el.tag.split("}")[1]: (el.text or "").strip() for el in root.iter() if "}" in el.tag}
        identities = [el.attrib for el in root.iter() if el.tag.endswith("assemblyIdentity")]
        levels = [el.attrib.get("level") for el in root.iter() if el.tag.endswith("requestedExecutionLevel")]
        check(text.get("longPathAware") == "true", "manifest: longPathAware true")
        check(text.get("dpiAware") == "true/pm", "manifest: dpiAware true/pm")
        check(text.get("dpiAwareness") == "PerMonitorV2, PerMonitor", "manifest: per-monitor v2 awareness")
        check(any(i.get("name") == "Microsoft.Windows.Common-Controls" and i.get("version") == "6.0.0.0"
                  for i in identities), "manifest: common controls 6")
        check(levels == ["asInvoker"], f"manifest: runs as the invoker (found {levels})")

    versions = pe.resources(RT_VERSION)
    check(len(versions) == 1, "one version resource")
    if versions:
        numbers, strings = version_info(next(iter(versions.values())))
        parts = [int(p) for p in version.split(".")]
        expected = tuple((parts + [0, 0, 0, 0])[:4])
        check(numbers == (expected, expected), f"file and product version {expected} (found {numbers})")
        wanted = {"FileVersion": version, "ProductVersion": version, "FileDescription": "Brenvik",
                  "ProductName": "Brenvik", "OriginalFilename": "Brenvik.exe"}
        for k, v in wanted.items():
            check(strings.get(k) == v, f"{k} = {v!r} (found {strings.get(k)!r})")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

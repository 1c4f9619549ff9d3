"""Writes the hostile archives the unpacking limits and the member-name rules are measured with.

Usage: hostile_archives.py FOLDER

  overlap_16mib.zip    200 directory entries that all point at one deflated 16 MiB member
  overlap_1gib.zip     30 directory entries that all point at one deflated 1 GiB member
  liar_1gib.zip        one member that inflates to 1 GiB while the directory declares 1000 bytes
  honest_1gib.zip      one member of 1 GiB (about 1 MB deflated), declared as such
  devices.zip          waybills named NUL.pdf, AUX.PDF, COM1.pdf, CON.pdf, CONIN$.pdf, LPT9.pdf
                       and PRN/x.pdf, plus a.pdf
  control_chars.zip    waybills with LF, CR and TAB in their names, plus a.pdf
  file_and_folder.zip  q/w.pdf, then a file member named q, then a.pdf
  same_name_8000.zip   a folder member waybill.pdf/, then 8,000 waybills all named waybill.pdf
  deep_1000.zip        ten chains of 1,000 nested folder members, a waybill at the bottom of each
  deep_200.zip         ten chains of 200 nested folder members, a waybill at the bottom of each
  inner_bomb.zip       a.pdf, then honest_1gib.zip stored as forwarded.zip
  inner_overlap.zip    a.pdf, then overlap_16mib.zip stored as forwarded.zip
  inner_many.zip       a.pdf, then 60 stored archives of 2,000 small members each: each archive alone
                       within the limits, together 120,061 members
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from make_archives import pdf  # noqa: E402

MIB = 1 << 20


def zeros_deflated(size):
    """Raw deflate data of `size` zero bytes (a multiple of 1 MiB) and their CRC-32. Each 1 MiB block
    is compressed on its own, so the same block bytes repeat."""
    chunk = zlib.compressobj(9, zlib.DEFLATED, -15)
    block = chunk.compress(bytes(MIB)) + chunk.flush(zlib.Z_FULL_FLUSH)
    end = zlib.compressobj(9, zlib.DEFLATED, -15)
    data = block * (size // MIB) + end.compress(b"") + end.flush()
    crc = 0
    for _ in range(size // MIB):
        crc = zlib.crc32(bytes(MIB), crc)
    return data, crc


def local_header(name, method, crc, compressed, size, flags=0):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, method, 0, 0x5A21, crc, compressed, size,
                       len(name), 0) + name


def central_header(name, method, crc, compressed, size, offset, flags=0):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, method, 0, 0x5A21, crc, compressed,
                       size, len(name), 0, 0, 0, 0, 0, offset) + name


def write_archive(path, members, central=None):
    """members: (name bytes, method, crc, data, declared size, flags). `central`, when given, lists
    (member index, name) pairs for the directory instead of one entry per member."""
    with open(path, "wb") as out:
        out.write(archive_bytes(members, central))


def archive_bytes(members, central=None):
    body = bytearray()
    offsets = []
    for name, method, crc, data, size, flags in members:
        offsets.append(len(body))
        body += local_header(name, method, crc, len(data), size, flags) + data
    entries = central or [(i, m[0]) for i, m in enumerate(members)]
    directory = bytearray()
    for index, name in entries:
        _, method, crc, data, size, flags = members[index]
        directory += central_header(name, method, crc, len(data), size, offsets[index], flags)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(directory), len(body), 0)
    return bytes(body + directory + end)


def stored(name, data, flags=0x0800):
    return (name.encode(), 0, zlib.crc32(data), data, len(data), flags)


def bomb(size, declared=None):
    data, crc = zeros_deflated(size)
    return (b"bomb.pdf", 8, crc, data, size if declared is None else declared, 0)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)  # noqa: E731
    write_archive(out("overlap_16mib.zip"), [bomb(16 * MIB)], [(0, b"%03d.pdf" % i) for i in range(200)])
    write_archive(out("overlap_1gib.zip"), [bomb(1024 * MIB)], [(0, b"%02d.pdf" % i) for i in range(30)])
    write_archive(out("liar_1gib.zip"), [bomb(1024 * MIB, declared=1000)])
    write_archive(out("honest_1gib.zip"), [bomb(1024 * MIB)])
    names = ["NUL.pdf", "AUX.PDF", "COM1.pdf", "CON.pdf", "CONIN$.pdf", "LPT9.pdf", "PRN/x.pdf", "a.pdf"]
    write_archive(out("devices.zip"), [stored(n, pdf(i)) for i, n in enumerate(names, 1)])
    names = ["line\nfeed.pdf", "carriage\rreturn.pdf", "tab\t.pdf", "a.pdf"]
    write_archive(out("control_chars.zip"), [stored(n, pdf(i)) for i, n in enumerate(names, 1)])
    members = [stored("q/w.pdf", pdf(1)), stored("q", b"not a waybill"), stored("a.pdf", pdf(2))]
    write_archive(out("file_and_folder.zip"), members)
    members = [stored("waybill.pdf/", b"")] + [stored("waybill.pdf", pdf(i)) for i in range(1, 8001)]
    write_archive(out("same_name_8000.zip"), members)
    write_archive(out("deep_1000.zip"), nested_chains(10, 1000))
    write_archive(out("deep_200.zip"), nested_chains(10, 200))
    inside = lambda archive: [stored("a.pdf", pdf(1)), stored("forwarded.zip", archive)]  # noqa: E731
    write_archive(out("inner_bomb.zip"), inside(archive_bytes([bomb(1024 * MIB)])))
    overlap = archive_bytes([bomb(16 * MIB)], [(0, b"%03d.pdf" % i) for i in range(200)])
    write_archive(out("inner_overlap.zip"), inside(overlap))
    small = archive_bytes([stored("%d.txt" % i, b"x") for i in range(2000)])
    write_archive(out("inner_many.zip"), [stored("a.pdf", pdf(1))] + [stored("%02d.zip" % i, small) for i in range(60)])


def nested_chains(chains, depth):
    """Folder members c<i>/, c<i>/d/, c<i>/d/d/, ... `depth` levels deep, then a waybill in the deepest."""
    members = []
    for chain in range(chains):
        folder = "c%d/" % chain
        for _ in range(depth):
            members.append(stored(folder, b""))
            folder += "d/"
        members.append(stored(folder + "w.pdf", pdf(chain + 1)))
    return members


if __name__ == "__main__":
    main(sys.argv[1])

"""Writes the seed corpora of the fuzz targets into corpus/<target>/ beside this script.

The seeds are small and hand-made: the usual shapes of each input plus the odd ones the code
handles on purpose. Inputs that once found a fault are kept in the same folders under names
beginning with "fault-"; this script leaves them alone.
"""
import io
import json
import os
import struct
import sys
import zipfile
import zlib

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "wine"))
from make_archives import pdf  # noqa: E402


def put(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data if isinstance(data, bytes) else data.encode())


def member_names():
    names = ["a/b.pdf", "../x.pdf", "C:/x/y.pdf", "\\\\server\\share\\x.pdf", "a/./b/../c.pdf", "dir/",
             "name. . /x.pdf. ", 'x/a:b?<>|"*.pdf', "NUL.pdf", "com1.tar.gz", "CONIN$.pdf", "nul .pdf",
             "LPT\u00b9.pdf", "line\nfeed\r\t.pdf", "Накладная №1.pdf"]
    for i, name in enumerate(names):
        put("member_names_fuzzer", "seed-%02d" % i, name)


def archive(members, compression=zipfile.ZIP_DEFLATED):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as z:
        for name, data in members:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name), b"")
            else:
                z.writestr(name, data)
    return buffer.getvalue()


def raw_archive(entries, shared=()):
    """Stored members with names as raw bytes, chosen flags and, as a fourth item, extra fields;
    `shared` adds directory entries that point at the first member's local header."""
    entries = [tuple(e) + (b"",) * (4 - len(e)) for e in entries]
    body, directory, offsets = bytearray(), bytearray(), []
    for name, data, flags, extra in entries:
        offsets.append(len(body))
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, 0, 0, 0x5A21, zlib.crc32(data), len(data),
                            len(data), len(name), len(extra)) + name + extra + data
    rows = [(i, e[0]) for i, e in enumerate(entries)] + [(0, n) for n in shared]
    for index, name in rows:
        _, data, flags, extra = entries[index]
        directory += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags, 0, 0, 0x5A21, zlib.crc32(data),
                                 len(data), len(data), len(name), len(extra), 0, 0, 0, 0, offsets[index]) + name + extra
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(rows), len(rows), len(directory), len(body), 0)
    return bytes(body + directory + end)


def zip_extract():
    put("zip_extract_fuzzer", "seed-plain", archive([("a.pdf", pdf(1)), ("sub/b.pdf", pdf(2)), ("empty/", "")]))
    put("zip_extract_fuzzer", "seed-stored", archive([("a.txt", "hello"), ("b/c.txt", "x" * 300)], zipfile.ZIP_STORED))
    put("zip_extract_fuzzer", "seed-names", archive([("../x.pdf", "1"), ("C:/x/y.pdf", "2"), ("NUL.pdf", "3"),
                                                    ("a\\b.pdf", "4"), ("Накладная.pdf", "5")]))
    put("zip_extract_fuzzer", "seed-collide", archive([("q/w.pdf", "w"), ("q", "file"), ("q/", ""), ("q (1)", "x")]))
    put("zip_extract_fuzzer", "seed-cp437", raw_archive([(b"\x80\x81.pdf", b"a", 0), (b"\xc3\xa9.pdf", b"b", 0x0800)]))
    put("zip_extract_fuzzer", "seed-encrypted", raw_archive([(b"a.pdf", b"123456789012secret", 0x0001)]))
    put("zip_extract_fuzzer", "seed-shared", raw_archive([(b"a.pdf", b"waybill", 0)], [b"b.pdf", b"c.pdf"]))
    put("zip_extract_fuzzer", "seed-empty", raw_archive([]))
    zip_extract_names()
    zip_extract_outside_shapes()


def unicode_path(raw, name):
    """An Info-ZIP Unicode Path extra field giving `name` for the stored bytes `raw`."""
    field = struct.pack("<BI", 1, zlib.crc32(raw)) + name.encode()
    return struct.pack("<HH", 0x7075, len(field)) + field


def zip_extract_names():
    cp866 = "Накладная.pdf".encode("cp866")
    put("zip_extract_fuzzer", "seed-cp866", raw_archive([(cp866, b"a", 0), ("Накладная.pdf".encode(), b"b", 0),
                                                         ("накладная.pdf".encode(), b"c", 0x0800)]))
    put("zip_extract_fuzzer", "seed-unicode-path", raw_archive([(cp866, b"a", 0, unicode_path(cp866, "Накладная.pdf"))]))
    put("zip_extract_fuzzer", "seed-same-name", raw_archive([(b"a.pdf/", b"", 0), (b"a.pdf", b"a", 0), (b"A.pdf", b"b", 0),
                                                             (b"a.pdf", b"a", 0)]))
    put("zip_extract_fuzzer", "seed-deep", raw_archive([(b"d/" * 255 + b"a.pdf", b"a", 0), (b"d/" * 256 + b"a.pdf", b"b", 0)]))


def zip_extract_outside_shapes():
    """What archives from outside bring besides waybills: Finder's resource files, links, archives inside
    archives and bzip2 members."""
    apple_double = struct.pack(">II", 0x00051607, 0x00020000) + b"Mac OS X        " + bytes(10)
    put("zip_extract_fuzzer", "seed-macosx", archive([("orders/", ""), ("orders/1001.pdf", pdf(1)), ("__MACOSX/", ""),
                                                     ("__MACOSX/orders/", ""), ("__MACOSX/orders/._1001.pdf", apple_double),
                                                     ("._1002.pdf", apple_double)]))
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, target in [("passwd.pdf", "/etc/passwd"), ("copy.pdf", "1001.pdf")]:
            link = zipfile.ZipInfo(name)
            link.create_system = 3
            link.external_attr = 0o120777 << 16
            z.writestr(link, target)
        z.writestr("1001.pdf", pdf(1))
    put("zip_extract_fuzzer", "seed-links", buffer.getvalue())
    deeper = archive([("lost.pdf", pdf(3))])
    inner = archive([("1001.pdf", pdf(1)), ("deeper.zip", deeper), ("__MACOSX/._1001.pdf", apple_double)])
    put("zip_extract_fuzzer", "seed-nested", archive([("Заказы 16.12.zip", inner), ("1002.pdf", pdf(2))],
                                                    zipfile.ZIP_STORED))
    put("zip_extract_fuzzer", "seed-nested-damaged", archive([("1002.pdf", pdf(2)), ("bad.zip", "not an archive")]))
    put("zip_extract_fuzzer", "seed-bzip2", archive([("a.pdf", pdf(1)), ("b.txt", "text")], zipfile.ZIP_BZIP2))


def merge():
    put("merge_fuzzer", "seed-one-page", pdf(1))
    content = zlib.compress(b"0 0 1 rg 10 10 100 100 re f")
    two = (b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
           b"2 0 obj<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>endobj\n"
           b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 5 0 R>>endobj\n"
           b"4 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 200]/Rotate 90/Contents 5 0 R>>endobj\n"
           b"5 0 obj<</Length " + str(len(content)).encode() + b"/Filter/FlateDecode>>stream\n" + content +
           b"\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
    put("merge_fuzzer", "seed-two-pages-no-xref", two)
    layers = (b"%PDF-1.5\n1 0 obj<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[4 0 R 5 0 R]/D<</OFF[4 0 R]>>>>>>endobj\n"
              b"2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
              b"3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 6 0 R"
              b"/Resources<</Properties<</P 4 0 R/S 5 0 R>>>>>>endobj\n"
              b"4 0 obj<</Type/OCG/Name(paper)/Usage<</Print<</PrintState/ON>>>>>>endobj\n"
              b"5 0 obj<</Type/OCG/Name(screen)/Usage<</Print<</PrintState/OFF>>>>>>endobj\n"
              b"6 0 obj<</Length 79>>stream\n/OC /P BDC 10 10 50 50 re f EMC /OC /S BDC 100 100 50 50 re f EMC\n"
              b"0 0 m 1 1 l S\nendstream endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")
    put("merge_fuzzer", "seed-layers", layers)
    put("merge_fuzzer", "seed-no-pages", b"%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                                         b"2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n")


def history():
    bom = "\ufeff"
    header = "Имя PDF;Дата и время обработки;Признак;Раскладка\r\n"
    key = "0" * 64
    put("history_fuzzer", "seed-current", bom + header + f"a.pdf;2026-12-16 10:00:00;{key};4\r\n")
    put("history_fuzzer", "seed-forms", bom + header + f'"b;c.pdf";2026-12-16T10:00:00.123456;{key};\r\n'
                                        f'"q""uote.pdf";16.12.2026 10:00;{"f" * 64};1\r\n')
    put("history_fuzzer", "seed-no-bom", header + f"a.pdf;2026-12-16 10:00:00;{key};9\n")
    put("history_fuzzer", "seed-open-quote", bom + header + '"a.pdf;2026')


def settings():
    put("settings_fuzzer", "seed-ru", json.dumps({"lang": "ru", "workplace_ready": True}))
    put("settings_fuzzer", "seed-kk", "\ufeff" + json.dumps({"lang": "kk"}, indent=2).replace("\n", "\r\n"))
    put("settings_fuzzer", "seed-odd", '{"lang": 7, "workplace_ready": [], "x": {"y": [1.5e300, null]}}')
    put("settings_fuzzer", "seed-not-object", "[\"ru\"]")


if __name__ == "__main__":
    member_names()
    zip_extract()
    merge()
    history()
    settings()

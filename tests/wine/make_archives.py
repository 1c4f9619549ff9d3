"""Makes the archives of the Wine tests in the given folder.

"накладные 16.12.zip" holds WAYBILLS small one-page PDF files, each with content of its own, below
names with Cyrillic letters; "накладные 17.12.zip" holds FEW_WAYBILLS of them, for the tests that print
every sheet; "без накладных.zip" holds a text file and no PDF file.
"""
import os
import sys
import zipfile

WAYBILLS = 40
# Two sheets in layout 4, the second not full.
FEW_WAYBILLS = 6


def pdf(index):
    content = f"0 0 1 rg 20 20 {40 + index} 60 re f BT /F1 12 Tf 20 100 Td (N {index}) Tj ET".encode()
    return pdf_of([
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 283 425] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ])


def pdf_of(objects):
    """A PDF whose objects 1, 2, ... are the given bodies (object 1 the catalog), with its
    cross-reference table."""
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, count in (("накладные 16.12.zip", WAYBILLS), ("накладные 17.12.zip", FEW_WAYBILLS)):
        with zipfile.ZipFile(os.path.join(folder, name), "w") as archive:
            for i in range(1, count + 1):
                archive.writestr(f"Накладная {i:04d}.pdf", pdf(i))
    with zipfile.ZipFile(os.path.join(folder, "без накладных.zip"), "w") as archive:
        archive.writestr("заметка.txt", "нет накладных\n")


if __name__ == "__main__":
    main(sys.argv[1])

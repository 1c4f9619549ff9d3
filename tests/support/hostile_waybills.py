"""Writes archives of hostile waybills, each beside an ordinary waybill, to measure what one may cost.

Usage: hostile_waybills.py FOLDER

  shared_empty_nodes.zip   a page tree of 40 levels of empty inner nodes, each listing the next one
                           twice (2^40 paths), beside the one page
  repeated_bomb.zip        a page whose /Contents lists one stream 16 times; the stream inflates to
                           256 MiB (deflated twice)
  listed_16384.zip         one page with 240 KB of content, listed 16,384 times through a shared
                           subtree (the file holds as many objects as listings)
  shared_content.zip       20,000 page objects sharing one content stream stored as 500 KB, of which
                           only the first bytes decode
  shared_annotations.zip   2,000 page objects sharing one /Annots array of 2,000 printed notes
  listed_annotations.zip   400 pages, each with an /Annots array of its own listing one printed note
                           5,000 times
  inherited_fonts.zip      20,000 pages inheriting a /Resources dictionary of 5,000 fonts written
                           into the root of the page tree
"""
import os
import random
import sys
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "wine"))
from make_archives import pdf, pdf_of  # noqa: E402

MIB = 1 << 20
CATALOG = b"<< /Type /Catalog /Pages 2 0 R >>"
FONT = b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"


def stream(data, extra=b""):
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def page(parent, contents, extra=b""):
    return b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 283 425] /Contents %s /Resources %s%s >>" % (
        parent, contents, FONT, extra)


LABEL = b"BT /F1 12 Tf 20 100 Td (HOSTILE) Tj ET\n"


def shared_empty_nodes(depth=40):
    # 1 catalog, 2 root, 3 page, 4 content, 5.. the inner nodes.
    objects = [CATALOG, b"<< /Type /Pages /Kids [5 0 R 3 0 R] /Count 1 >>",
               page(2, b"4 0 R"), stream(LABEL)]
    for level in range(depth):
        number = 5 + level
        kids = b"" if level == depth - 1 else b"%d 0 R %d 0 R" % (number + 1, number + 1)
        objects.append(b"<< /Type /Pages /Parent %d 0 R /Kids [%s] /Count 0 >>" % (number - 1 if level else 2, kids))
    return pdf_of(objects)


def repeated_bomb(size=256 * MIB, parts=16):
    once = zlib.compress(b" " * size, 9)
    twice = zlib.compress(once, 9)
    objects = [CATALOG, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               page(2, b"[5 0 R" + b" 4 0 R" * parts + b"]"),
               stream(twice, b" /Filter [/FlateDecode /FlateDecode]"), stream(LABEL)]
    return pdf_of(objects)


def random_content(size):
    rng = random.Random(7)
    lines = []
    while sum(map(len, lines)) < size:
        lines.append(b"%.3f %.3f %.3f rg %d %d %d %d re f\n" % (
            rng.random(), rng.random(), rng.random(), rng.randrange(283), rng.randrange(425), rng.randrange(40),
            rng.randrange(40)))
    return b"".join(lines) + LABEL


def listed(levels=14):
    """Root -> node 1 twice -> ... -> node `levels - 1` twice -> the page twice: 2^levels listings."""
    nodes = levels - 1
    root, first, page_number = 2, 3, 3 + nodes
    objects = [CATALOG, b"<< /Type /Pages /Kids [%d 0 R %d 0 R] /Count %d >>" % (first, first, 1 << levels)]
    for i in range(nodes):
        number = first + i
        below = number + 1  # the next node, or the page after the last node
        objects.append(b"<< /Type /Pages /Parent %d 0 R /Kids [%d 0 R %d 0 R] /Count %d >>" % (
            number - 1 if i else root, below, below, 1 << (levels - 1 - i)))
    objects.append(page(page_number - 1, b"%d 0 R" % (page_number + 1)))
    objects.append(stream(zlib.compress(random_content(720 * 1024), 9), b" /Filter /FlateDecode"))
    objects += [b"null"] * (1 << levels)
    return pdf_of(objects)


def shared_content(pages=20000, stored=500 * 1000):
    data = zlib.compress(LABEL) + random.Random(3).randbytes(stored)
    kids = b" ".join(b"%d 0 R" % (4 + i) for i in range(pages))
    objects = [CATALOG, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages),
               stream(data, b" /Filter /FlateDecode")]
    objects += [page(2, b"3 0 R")] * pages
    return pdf_of(objects)


def shared_annotations(pages=2000, notes=2000):
    # 1 catalog, 2 root, 3 content, 4 /Annots, 5 the appearance, 6.. the notes, then the pages.
    first_page = 6 + notes
    kids = b" ".join(b"%d 0 R" % (first_page + i) for i in range(pages))
    appearance = stream(b"0 0 1 rg 0 0 10 10 re f", b" /Type /XObject /Subtype /Form /BBox [0 0 10 10]")
    objects = [CATALOG, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages),
               stream(LABEL), b"[%s]" % b" ".join(b"%d 0 R" % (6 + i) for i in range(notes)), appearance]
    for i in range(notes):
        x, y = 10 + i % 200, 10 + i // 200 * 12
        objects.append(b"<< /Type /Annot /Subtype /Square /F 4 /Rect [%d %d %d %d] /AP << /N 5 0 R >> >>" % (
            x, y, x + 10, y + 10))
    objects += [page(2, b"3 0 R", b" /Annots 4 0 R")] * pages
    return pdf_of(objects)


def listed_annotations(pages=400, times=5000):
    # 1 catalog, 2 root, 3 content, 4 the appearance, 5 the note, then the pages.
    kids = b" ".join(b"%d 0 R" % (6 + i) for i in range(pages))
    appearance = stream(b"0 0 1 rg 0 0 10 10 re f", b" /Type /XObject /Subtype /Form /BBox [0 0 10 10]")
    note = b"<< /Type /Annot /Subtype /Square /F 4 /Rect [10 200 20 210] /AP << /N 4 0 R >> >>"
    objects = [CATALOG, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages), stream(LABEL), appearance, note]
    objects += [page(2, b"3 0 R", b" /Annots [" + b"5 0 R " * times + b"]")] * pages
    return pdf_of(objects)


def inherited_fonts(pages=20000, fonts=5000):
    kids = b" ".join(b"%d 0 R" % (4 + i) for i in range(pages))
    resources = b"<< /Font << %s >> >>" % b" ".join(
        b"/F%d << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>" % i for i in range(1, fonts + 1))
    objects = [CATALOG, b"<< /Type /Pages /Kids [%s] /Count %d /Resources %s /MediaBox [0 0 283 425] >>" % (
        kids, pages, resources), stream(LABEL)]
    objects += [b"<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>"] * pages
    return pdf_of(objects)


HOSTILE = {"shared_empty_nodes": shared_empty_nodes, "repeated_bomb": repeated_bomb, "listed_16384": listed,
           "shared_content": shared_content, "shared_annotations": shared_annotations,
           "listed_annotations": listed_annotations, "inherited_fonts": inherited_fonts}


def write_archive(path, hostile):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        archive.writestr("a.pdf", pdf(1))
        archive.writestr("hostile.pdf", hostile)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    for name, make in HOSTILE.items():
        write_archive(os.path.join(folder, name + ".zip"), make())


if __name__ == "__main__":
    main(sys.argv[1])

"""Reads a screenshot of a window back as text (tesseract) and checks that every expected text is in it whole.

Usage: ocr_check.py LANG IMAGE EXPECTED
  LANG      ru or kk: the window's language (Kazakh windows hold Russian words too)
  IMAGE     the screenshot (PNG); the enlarged copy that is read lands beside it as IMAGE-ocr.png
  EXPECTED  a file of the texts the window has to show, UTF-8, separated by NUL characters

Status 0 when every word of every expected text was read back, 1 otherwise, printing the words not
found, the text each belongs to and all that was read; 2 when tesseract or ImageMagick is missing.

The comparison forgives what reading pixels gets wrong and a window cannot: line breaks and blanks,
letter case, punctuation, letters that look alike (Latin and Cyrillic, Kazakh letters and their Russian
bases, 0 and o, 1 and l), a letter or two misread in a longer word, a word read in two pieces, and a
short word run into its neighbours. It does not forgive a word that is missing, nor one that lost
letters at its beginning or its end, as a word cut at an edge of the window does: the first and last
letters read must stand for the word's own, and only inside a long word may one letter be added or
dropped.
"""
import os
import re
import shutil
import subprocess
import sys

# Each screenshot is read twice, in the window's language and in English, and a word counts as read
# when either reading has it: a model of one script reads the other's words (PDF, ZIP, Telegram, the
# Latin parts of paths) as garbage, and one model of both reads neither well in lines that mix them.
READINGS = {"ru": ["rus", "eng"], "kk": ["kaz", "eng"]}
# Text in windows is small; tesseract reads it best at about three times its size.
ENLARGE = "300%"

# Characters that look alike in window fonts, each mapped to one of them.
LOOK_ALIKES = str.maketrans({
    "a": "а", "b": "в", "c": "с", "e": "е", "h": "н", "k": "к", "m": "м", "n": "п", "o": "о", "p": "р",
    "r": "г", "t": "т", "u": "и", "x": "х", "y": "у",
    "ё": "е", "й": "и", "ә": "а", "ғ": "г", "қ": "к", "ң": "н", "ө": "о", "ұ": "у", "ү": "у", "һ": "н",
    "і": "1", "i": "1", "l": "1", "|": "1", "!": "1", "0": "о", "з": "3", "б": "6",
})


def words(text):
    """The words of a text, normalised: lower case, look-alikes merged, split at anything but letters."""
    return [word for word, _ in words_as_written(text)]


def words_as_written(text):
    """(normalised word, the word as the text writes it) for each word of a text."""
    # Character by character, so that each keeps its place and the text's own word stands at the same one.
    normalised = "".join(c.lower()[:1] for c in text).translate(LOOK_ALIKES)
    return [(m.group(), text[m.start():m.end()]) for m in re.finditer(r"[^\W_]+", normalised)]


def edits(a, b):
    """How far word `b` read is from word `a`: a changed letter costs 1, an added or dropped letter 2.
    First and last letters stand for each other, changed at most: a word that lost letters at its
    beginning or end, as text cut at an edge does, is never near."""
    if not a or not b:
        return max(len(a), len(b)) * 2
    ends = (a[0] != b[0]) + (len(a) > 1 and a[-1] != b[-1])
    if len(a) == 1 or len(b) == 1:
        return ends + 2 * abs(len(a) - len(b))
    inner_a, inner_b = a[1:-1], b[1:-1]
    previous = list(range(0, 2 * len(inner_b) + 1, 2))
    for i, ca in enumerate(inner_a, 1):
        current = [2 * i]
        for j, cb in enumerate(inner_b, 1):
            current.append(min(previous[j] + 2, current[j - 1] + 2, previous[j - 1] + (ca != cb)))
        previous = current
    return ends + previous[-1]


def allowed(word):
    """How many edits a word may be read with: none for short words, where one letter changes the word."""
    if len(word) <= 3:
        return 0
    if len(word) <= 7:
        return 1
    return 2


def find(word, read, used):
    """Whether `word` is among the words read, in letters no other expected word has taken yet; marks
    the letters it takes. `used` maps the index of a word read to the (start, end) spans taken of it.
    A long word may be read with a letter or two wrong, or in two pieces when the reading split it (a
    word broken across lines). A word may also stand letter for letter inside a word read, which the
    reading ran into its neighbours (a short word beside another, the folders of a path)."""
    candidates = []
    for i, found in enumerate(read):
        if i in used:
            continue
        candidates.append((edits(word, found), (i,)))
        if i + 1 < len(read) and i + 1 not in used:
            candidates.append((edits(word, found + read[i + 1]), (i, i + 1)))
    matching = [c for c in candidates if c[0] <= allowed(word)]
    if matching:
        for i in min(matching)[1]:
            used[i] = [(0, len(read[i]))]
        return True
    for i, found in enumerate(read):
        start = found.find(word)
        while start >= 0:
            end = start + len(word)
            if all(end <= taken_start or start >= taken_end for taken_start, taken_end in used.get(i, [])):
                used.setdefault(i, []).append((start, end))
                return True
            start = found.find(word, start + 1)
    # Last, letter for letter across the words read, where the reading took a path's separators for
    # letters or marks and split or glued the folders' names there. A word cut at an edge is still not
    # there in full.
    return len(word) > 3 and word in "".join(read)


def unmatched(expected, read):
    """The (index, text, word as written) of `expected` not found in the words `read`; each letter read
    counts for one expected word. Exact matches take their words first, so that a near match cannot take
    a word another one needs."""
    used = {}
    pending = []
    for index, text, word, written in expected:
        exact = [i for i, found in enumerate(read) if found == word and i not in used]
        if exact:
            used[exact[0]] = [(0, len(word))]
        else:
            pending.append((index, text, word, written))
    return [(index, text, written) for index, text, word, written in pending if not find(word, read, used)]


def missing_words(expected_texts, read_text):
    """(index, text, word as written) for every expected word not found in what was read. A word that
    stands in several texts is missing from the text that lost the most: the texts read best alone take
    their words first."""
    read = words(read_text)
    expected = {k: [((k, n), text, word, written) for n, (word, written) in enumerate(words_as_written(text))]
                for k, text in enumerate(expected_texts)}
    lost_alone = {k: len(unmatched(own, read)) / max(len(own), 1) for k, own in expected.items()}
    order = sorted(expected, key=lambda k: lost_alone[k])
    return unmatched([word for k in order for word in expected[k]], read)


def read_image(image, model):
    """What tesseract reads in the screenshot, enlarged, with one language model."""
    enlarged = re.sub(r"\.png$", "", image) + "-ocr.png"
    if not os.path.exists(enlarged):
        subprocess.run(["convert", image, "-resize", ENLARGE, "-colorspace", "gray", enlarged], check=True)
    # One thread: tests run side by side on few cores.
    environment = dict(os.environ, OMP_THREAD_LIMIT="1")
    # Sparse text: a window's texts stand apart, in labels and buttons, rather than in columns of a page.
    out = subprocess.run(["tesseract", enlarged, "-", "-l", model, "--psm", "11"], check=True,
                         capture_output=True, env=environment)
    return out.stdout.decode("utf-8")


def main(lang, image, expected_file):
    for tool in ("tesseract", "convert"):
        if not shutil.which(tool):
            print(f"{tool} is not installed (scripts/install-deps installs it)")
            return 2
    with open(expected_file, encoding="utf-8") as f:
        expected = [text for text in f.read().split("\0") if text.strip()]
    # Missing are the words that no reading has. A later reading is made only for what the earlier ones
    # missed: most windows are read whole in their own language, and each reading is seconds of a core.
    readings = []
    missing = None
    for model in READINGS[lang]:
        readings.append(read_image(image, model))
        not_read = set(missing_words(expected, readings[-1]))
        missing = not_read if missing is None else missing & not_read
        if not missing:
            return 0
    print(f"Words not read back from {os.path.abspath(image)}, after the text each belongs to:")
    by_text = {}
    for (k, _), text, word in sorted(missing):
        by_text.setdefault(k, (text, []))[1].append(word)
    for text, lost in by_text.values():
        print(f"  {' '.join(text.split())}")
        print(f"    not read: {' '.join(lost)}")
    for model, read_text in zip(READINGS[lang], readings):
        print(f"What was read ({model}):")
        print(read_text.rstrip())
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 4 or sys.argv[1] not in READINGS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))

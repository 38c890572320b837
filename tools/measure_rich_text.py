#!/usr/bin/env python3
"""Measures where the report engine prints rich text: each case is a one-row report whose one
rich-text component (180 mm wide, stretching) holds the case's RTF; the report is printed to PDF
with `ondatool report print`, and the words' positions are read with `pdftotext -bbox`. Prints a
table: case, what is measured, the expected and the measured value in points, and whether they
agree within the tolerance (1 pt, or 0.05 for ratios). Pictures are counted with `pdfimages -list`.
Each case's RTF is also read and written again (`ondatool rtf-rewrite`): the report's page dump
(`ondatool report dump`) of the text written must equal the dump of the text as it was.

    tools/measure_rich_text.py build/tools/ondatool/ondatool [WORK_FOLDER]

Exit status 1 when a case is off."""

import html
import json
import os
import re
import subprocess
import sys
import tempfile
import zlib
import struct


def rtf(body):
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 " + body + "}"


def png_hex(width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\x20\x60\xc0" * width for _ in range(height))
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
    return png.hex()


def jpeg_hex():
    # An 8 x 8 blue picture, baseline JPEG.
    return ("ffd8ffe000104a46494600010101006000600000ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912"
            "130f141d1a1f1e1d1a1c1c20242e2720222c231c1c2837292c30313434341f27393d38323c2e333432ffdb0043010909"
            "090c0b0c180d0d1832211c21323232323232323232323232323232323232323232323232323232323232323232323232"
            "3232323232323232323232323232ffc00011080008000803012200021101031101ffc4001f0000010501010101010100"
            "000000000000000102030405060708090a0bffc400b5100002010303020403050504040000017d010203000411051221"
            "31410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738393a"
            "434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a9293949596979899"
            "9aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1"
            "f2f3f4f5f6f7f8f9faffc4001f0100030101010101010101010000000000000102030405060708090a0bffc400b51100"
            "020102040403040705040400010277000102031104052131061241510761711322328108144291a1b1c109233352f015"
            "6272d10a162434e125f11718191a262728292a35363738393a434445464748494a535455565758595a63646566676869"
            "6a737475767778797a82838485868788898a92939495969798999aa2a3a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4"
            "c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9faffda000c03010002110311003f00c5"
            "a28a2beb4f9c3fffd9")


def report(body, whole=None):
    return {
        "name": "Rich text case",
        "paper": {"width": 210, "height": 297, "margins": 15},
        "data": {"fields": [{"name": "N"}], "rows": [["1"]]},
        "bands": [{"kind": "detail", "height": 20, "dynamic": True,
                   "components": [{"class": "richText", "name": "Case", "rtf": whole or rtf(body), "stretch": True,
                                   "left": 0, "top": 0, "width": 180, "height": 10}]}],
    }


def words(pdf):
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    found = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>', out):
        found.append((html.unescape(m.group(5)), float(m.group(1)), float(m.group(2)), float(m.group(3)),
                      float(m.group(4))))
    return found


def images(pdf):
    out = subprocess.run(["pdfimages", "-list", pdf], check=True, capture_output=True, text=True).stdout
    return [line for line in out.splitlines()[2:] if line.strip()]


def main():
    tool = sys.argv[1]
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="rich-cases-")
    os.makedirs(work, exist_ok=True)
    cache = {}
    cases = {}

    def dumped(name, whole):
        path = os.path.join(work, name + ".json")
        with open(path, "w") as f:
            json.dump(report("", whole), f)
        return subprocess.run([tool, "report", "dump", path], check=True, capture_output=True, text=True).stdout

    def printed(name, body):
        cases[name] = body
        if name in cache:
            return cache[name]
        path = os.path.join(work, name + ".json")
        with open(path, "w") as f:
            json.dump(report(body), f)
        pdf = os.path.join(work, name + ".pdf")
        subprocess.run([tool, "report", "print", path, "--pdf", pdf], check=True, capture_output=True)
        cache[name] = (words(pdf), images(pdf))
        return cache[name]

    def word(name, body, text, index=0):
        hits = [w for w in printed(name, body)[0] if w[0] == text]
        if len(hits) <= index:
            raise SystemExit(f"{name}: '{text}' not printed; words: {[w[0] for w in printed(name, body)[0]]}")
        return hits[index]

    plain = word("plain", "AA BB\\line CC\\par", "AA")
    single = word("plain", "AA BB\\line CC\\par", "CC")[2] - plain[2]
    rows = []

    def check(case, what, expected, measured, tolerance=1.0):
        rows.append((case, what, expected, measured, abs(expected - measured) <= tolerance))

    def x_of(name, body, text, index=0):
        return word(name, body, text, index)[1] - plain[1]

    check("\\li720", "x of text", 36, x_of("li", "\\li720 AA\\par", "AA"))
    check("\\fi720", "x of first line", 36, x_of("fi", "\\fi720 AA\\line BB\\par", "AA"))
    check("\\fi720", "x of second line", 0, x_of("fi", "\\fi720 AA\\line BB\\par", "BB"))
    check("\\li1440\\fi-720", "x of first line", 36, x_of("hang", "\\li1440\\fi-720 AA\\line BB\\par", "AA"))
    check("\\li1440\\fi-720", "x of second line", 72, x_of("hang", "\\li1440\\fi-720 AA\\line BB\\par", "BB"))
    check("AA\\tab BB", "x after tab", 36, x_of("tab", "AA\\tab BB\\par", "BB"))
    check("\\tx2880 AA\\tab BB", "x after tab", 144, x_of("tx", "\\tx2880 AA\\tab BB\\par", "BB"))
    check("Code\\tab Description", "x after tab", 36, x_of("code", "Code\\tab Description\\par", "Description"))
    tqr = word("tqr", "\\tqr\\tx2880 AA\\tab BB\\par", "BB")
    check("\\tqr\\tx2880", "right edge after tab", 144, tqr[3] - plain[1])
    aa, cc = word("sb", "AA\\par\\sb480 CC\\par", "AA"), word("sb", "AA\\par\\sb480 CC\\par", "CC")
    check("\\sb480", "gap added", 24, cc[2] - aa[2] - single)
    aa, cc = word("sa", "\\sa480 AA\\par\\pard CC\\par", "AA"), word("sa", "\\sa480 AA\\par\\pard CC\\par", "CC")
    check("\\sa480", "gap added", 24, cc[2] - aa[2] - single)
    aa, cc = word("sl", "\\sl480\\slmult1 AA\\line CC\\par", "AA"), word("sl", "\\sl480\\slmult1 AA\\line CC\\par", "CC")
    check("\\sl480\\slmult1", "line distance / single", 2.0, (cc[2] - aa[2]) / single, 0.05)
    table = ("\\trowd\\trgaph108\\trleft-108\\cellx1440\\cellx2880\\cellx4320\\cellx5760 "
             "\\pard\\intbl A\\cell B\\cell C\\cell D\\cell\\row "
             "\\trowd\\trgaph108\\trleft-108\\cellx1440\\cellx2880\\cellx4320\\cellx5760 "
             "\\pard\\intbl E\\cell F\\cell G\\cell H\\cell\\row\\pard\\par")
    for i, (top, bottom) in enumerate(zip("ABCD", "EFGH")):
        t, b = word("table", table, top), word("table", table, bottom)
        # A cell's text stands the gap (108 twips, 5.4 pt) inside its \cellx-given left edge.
        check("2 x 4 table", f"x of {top} (cell {i + 1})", 72 * i + (5.4 if i else 0), t[1] - plain[1])
        check("2 x 4 table", f"x of {bottom} below {top}", t[1], b[1])
        check("2 x 4 table", f"{bottom} one row below {top}", single, b[2] - t[2])
    lists = ("{\\listtext 1.\\tab}\\fi-360\\li720 First\\par{\\listtext 2.\\tab}\\fi-360\\li720 Second\\par"
             "\\pard{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt}\\fi-360\\li720 Bullet\\par")
    check("\\listtext", "x of \"1.\"", 18, x_of("list", lists, "1."))
    check("\\listtext", "x of item text", 36, x_of("list", lists, "First"))
    check("\\listtext", "x of \"2.\"", 18, x_of("list", lists, "2."))
    check("\\pntext bullet", "x of bullet", 18, x_of("list", lists, "\u2022"))
    pictures = ("Before\\par{\\pict\\pngblip\\picw40\\pich20\\picwgoal1440\\pichgoal720 " + png_hex(40, 20) +
                "}\\par{\\pict\\jpegblip\\picw8\\pich8\\picwgoal720\\pichgoal720 " + jpeg_hex() + "}\\par After\\par")
    before, after = word("pictures", pictures, "Before"), word("pictures", pictures, "After")
    check("\\pict PNG + JPEG", "images in the PDF", 2, len(printed("pictures", pictures)[1]), 0)
    # A picture stands on its line's baseline: the line is the picture's height and the font's
    # descent below it (Arial's 0.212 em, 2.12 pt at 10 pt).
    check("\\pict PNG + JPEG", "After below Before (36 + 36 pt pictures)", single + 72 + 2 * 2.12,
          after[2] - before[2])

    inline = ("AA {\\pict\\pngblip\\picw20\\pich20\\picwgoal720\\pichgoal720 " + png_hex(20, 20) +
              "} BB\\par")
    aa, bb = word("inline", inline, "AA"), word("inline", inline, "BB")
    plain_bb = word("plain", "AA BB\\line CC\\par", "BB")
    space = plain_bb[1] - plain[3]
    check("inline \\pict", "images in the PDF", 1, len(printed("inline", inline)[1]), 0)
    check("inline \\pict", "x of BB (after AA, the picture and spaces)", plain_bb[1] - plain[1] + 36 + space,
          bb[1] - plain[1])
    check("inline \\pict", "BB on AA's baseline", aa[4], bb[4])
    nested = ("\\trowd\\trgaph108\\trleft-108\\cellx2880\\cellx5760 \\pard\\intbl Outer\\par"
              "\\pard\\intbl\\itap2 N1\\nestcell N2\\nestcell"
              "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft-108\\cellx1440\\cellx2880\\nestrow}{\\nonesttables\\par}"
              "\\pard\\intbl\\itap2 N3\\nestcell N4\\nestcell"
              "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft-108\\cellx1440\\cellx2880\\nestrow}{\\nonesttables\\par}"
              "\\pard\\intbl\\cell Right\\cell\\trowd\\trgaph108\\trleft-108\\cellx2880\\cellx5760\\row\\pard\\par")
    outer = word("nested", nested, "Outer")
    for top, bottom, column in (("N1", "N3", 0), ("N2", "N4", 1)):
        t, b = word("nested", nested, top), word("nested", nested, bottom)
        check("nested 2 x 2 table", f"x of {top} (nested cell {column + 1})", 72 * column + (5.4 if column else 0),
              t[1] - outer[1])
        check("nested 2 x 2 table", f"{top} one line below Outer", single, t[2] - outer[2])
        check("nested 2 x 2 table", f"{bottom} below {top}", single, b[2] - t[2])
        check("nested 2 x 2 table", f"x of {bottom} below {top}", t[1], b[1])
    check("nested 2 x 2 table", "x of Right (outer cell 2)", 144 + 5.4, word("nested", nested, "Right")[1] - outer[1])
    check("nested 2 x 2 table", "Right on Outer's line", outer[2], word("nested", nested, "Right")[2])

    # Read, written, read again: the same pages.
    for name, body in cases.items():
        source, written = os.path.join(work, name + ".rtf"), os.path.join(work, name + "-written.rtf")
        with open(source, "w", encoding="cp1252") as f:
            f.write(rtf(body))
        subprocess.run([tool, "rtf-rewrite", source, written], check=True, capture_output=True)
        with open(written, encoding="cp1252") as f:
            again = f.read()
        same = dumped(name + "-dump", rtf(body)) == dumped(name + "-written-dump", again)
        rows.append((name, "round trip: same page dump", 1, 1 if same else 0, same))

    width = max(len(r[0]) for r in rows)
    what = max(len(r[1]) for r in rows)
    print(f"{'case':<{width}}  {'measured':<{what}}  {'expected':>8}  {'measured':>8}  ok")
    bad = 0
    for case, label, expected, measured, ok in rows:
        bad += not ok
        print(f"{case:<{width}}  {label:<{what}}  {expected:8.2f}  {measured:8.2f}  {'yes' if ok else 'NO'}")
    print(f"{len(rows) - bad} passed, {bad} failed")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

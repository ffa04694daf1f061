#!/usr/bin/env python3
"""Writes the seed corpora of fuzz/corpus/ from the test fixtures: the inputs of the example files
and data files under tests/data, and inline inputs of the unit tests. Run again after the fixtures
change; each seed is named after a digest of its bytes, so a rerun only adds what is new."""

import hashlib
import plistlib
import re
import sys
from pathlib import Path

root = Path(__file__).resolve().parent.parent
data = root / "tests" / "data"
unit = root / "tests" / "unit"
corpus = root / "fuzz" / "corpus"

FENCE = "`" * 32


def examples(path):
    """(words, first section) of each example block in one of the example files."""
    lines = path.read_text(encoding="utf-8").split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith(FENCE + " example"):
            words = line[len(FENCE):].split()[1:]
            body = []
            i += 1
            while i < len(lines) and lines[i] != FENCE and lines[i] != ".":
                body.append(lines[i])
                i += 1
            yield words, "\n".join(body)
        i += 1


def visible(text):
    """The examples' markers for invisible characters turned back into them."""
    text = text.replace("→", "\t").replace("␣", " ")
    return re.sub(r"\{U\+([0-9A-Fa-f]{4,6})\}", lambda m: chr(int(m.group(1), 16)), text)


def c_literals(path):
    """The string literals of a C++ file, raw ones included, with C escapes resolved."""
    source = path.read_text(encoding="utf-8")
    for m in re.finditer(r'R"\((.*?)\)"|"((?:[^"\\\n]|\\.)*)"', source, re.S):
        if m.group(1) is not None:
            yield m.group(1).encode("utf-8")
        else:
            yield unescape(m.group(2))


def unescape(literal):
    out = bytearray()
    i = 0
    simple = {"n": 10, "r": 13, "t": 9, "0": 0, "\\": 92, '"': 34, "'": 39}
    while i < len(literal):
        c = literal[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        nxt = literal[i + 1]
        if nxt == "x":
            m = re.match(r"[0-9A-Fa-f]{1,2}", literal[i + 2:])
            out.append(int(m.group(0), 16))
            i += 2 + len(m.group(0))
        elif nxt == "u":
            out += chr(int(literal[i + 2:i + 6], 16)).encode("utf-8")
            i += 6
        else:
            out.append(simple.get(nxt, ord(nxt)))
            i += 2
    return bytes(out)


def write(target, seed):
    if isinstance(seed, str):
        seed = seed.encode("utf-8")
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(seed).hexdigest()[:16]).write_bytes(seed)


def table_seeds():
    for words, body in examples(data / "tables" / "examples.md"):
        kind = words[0]
        seed = (data / "tables" / words[1]).read_bytes() if len(words) > 1 else visible(body)
        write("fuzz_table_text" if kind == "text" else "fuzz_table_html", seed)
    for name in ["calc-invoices.txt", "chromium-cities.txt"]:
        write("fuzz_table_text", (data / "tables" / name).read_bytes())
    write("fuzz_table_text", (data / "convert" / "chromium-shopping.txt").read_bytes())
    for name in ["chromium-cities.html", "chromium-cities-page.html"]:
        write("fuzz_table_html", (data / "tables" / name).read_bytes())
    for literal in c_literals(unit / "convert" / "table" / "TableParserTest.cpp"):
        if b"<t" in literal:
            write("fuzz_table_html", literal)


def html_seeds():
    folder = data / "html-to-markdown"
    for words, body in examples(folder / "examples.md"):
        write("fuzz_html", (folder / words[1]).read_bytes() if len(words) > 1 else visible(body))
    for path in [data / "convert" / "chromium-shopping.html", data / "convert" / "shopping-page.html",
                 data / "rtf" / "libreoffice-writer.html", data / "rtf" / "libreoffice-merged-cells.html"]:
        write("fuzz_html", path.read_bytes())
    for test in ["convert/html/HTMLTreeTest.cpp", "convert/rich/HTMLImporterTest.cpp"]:
        for literal in c_literals(unit / test):
            if literal.count(b"<") >= 2:
                write("fuzz_html", literal)
    # Byte-order marks and a declared character set, which the byte decoding follows.
    write("fuzz_html", b"\xef\xbb\xbf<p>caf\xc3\xa9</p>")
    write("fuzz_html", "<p>café</p>".encode("utf-16-le").join([b"\xff\xfe", b""]))
    write("fuzz_html", b'<meta charset="windows-1252"><p>caf\xe9 \x80</p>')
    write("fuzz_html", b'<meta http-equiv="Content-Type" content="text/html; charset=shift_jis"><p>\x83e</p>')


def rtf_seeds():
    for path in sorted((data / "rtf").glob("*.rtf")) + [data / "convert" / "libreoffice-shopping.rtf"]:
        write("fuzz_rtf", path.read_bytes())
    for test in ["convert/rich/RTFReaderTest.cpp", "convert/markdown/RTFToMarkdownTest.cpp",
                 "convert/markdown/RTFToMarkdownLoadTest.cpp"]:
        for literal in c_literals(unit / test):
            if b"\\" not in literal or len(literal) < 4:
                continue
            write("fuzz_rtf", literal if literal.lstrip().startswith(b"{\\rtf") else
                  b"{\\rtf1\\ansi " + literal + b"}")


def markdown_seeds():
    for _, body in examples(data / "markdown" / "examples.md"):
        write("fuzz_markdown", visible(body))
    for literal in c_literals(unit / "convert" / "WriteRichTest.cpp"):
        if len(literal) > 8:
            write("fuzz_markdown", literal)


def webarchive_seeds():
    def archive(html, encoding, fmt):
        main = {"WebResourceData": html, "WebResourceMIMEType": "text/html",
                "WebResourceURL": "https://example.org/table.html", "WebResourceFrameName": ""}
        if encoding:
            main["WebResourceTextEncodingName"] = encoding
        image = {"WebResourceData": b"\x89PNG\r\n\x1a\n", "WebResourceMIMEType": "image/png"}
        return plistlib.dumps({"WebMainResource": main, "WebSubresources": [image]}, fmt=fmt)

    page = (data / "tables" / "chromium-cities-page.html").read_bytes()
    for fmt in [plistlib.FMT_BINARY, plistlib.FMT_XML]:
        write("fuzz_webarchive", archive(page, "UTF-8", fmt))
        write("fuzz_webarchive", archive("<p>café</p>".encode("latin-1"), "ISO-8859-1", fmt))
        write("fuzz_webarchive", archive("<p>表</p>".encode("utf-16-le"), "utf-16le", fmt))
        write("fuzz_webarchive", archive(b"<p>\xff</p>", None, fmt))


def image_seeds():
    for path in sorted((data / "images").iterdir()):
        if path.suffix != ".md" and path.stat().st_size < 4096:
            write("fuzz_image", path.read_bytes())
    # GIF and BMP go through stb: a 1 by 1 picture of each.
    write("fuzz_image", bytes.fromhex("47494638396101000100800000000000ffffff21f90401000000002c00000000"
                                      "010001000002024401003b"))
    write("fuzz_image", bytes.fromhex("424d3a0000000000000036000000280000000100000001000000010018000000"
                                      "000004000000130b0000130b00000000000000000000ff000000"))


def ai_seeds():
    for test in ["ProviderAnswerTest.cpp", "AIStructurerTest.cpp"]:
        for literal in c_literals(unit / "ai" / test):
            if literal.startswith((b"{", b"[", b"`")):
                write("fuzz_ai_answers", literal)
    table = '{"columns": ["name", "age"], "rows": [["Ann", "31"], ["Bo", "27"]]}'
    write("fuzz_ai_answers", table + "\0\n  name: Ann, age: 31\nname: Bo, age: 27 \n")
    write("fuzz_ai_answers", '```json\n{"columns": ["c"], "rows": [["Caf\u00e9"]]}\n```\0Cafe\u0301 Zu\u0308rich')


def shortcut_seeds():
    for seed in ['{"keyCode": 9, "modifiers": 1572864}', '{"keyCode": -1, "modifiers": 0}',
                 '{"keyCode": 122, "modifiers": 256}', '{"keyCode": 33, "modifiers": 131072}',
                 '{"keyCode": 49, "modifiers": 4294967295}', '{"keyCode": 2147483648, "modifiers": 1}',
                 '{"keyCode": 9.5, "modifiers": -1}', '[9, 1572864]']:
        write("fuzz_shortcut", seed)


def settings_seeds():
    write("fuzz_settings", '{\n    "aiProvider": "anthropic",\n    "maxHistoryItems": 200,\n'
                           '    "ocrEngine": "tesseract",\n    "shortcut_picker": {"$type": "data", '
                           '"base64": "eyJrZXlDb2RlIjogOSwgIm1vZGlmaWVycyI6IDE1NzI4NjR9"}\n}\n')
    write("fuzz_settings", '{"maxHistoryItems": 18446744073709551615, "aiProvider": 3}')
    write("fuzz_settings", '{"maxHistoryItems": 1e400, "shortcut_ocr": {"$type": "data", "base64": "!!"}}')
    write("fuzz_settings", '{"maxHistoryItems": "12", "translationTargetLanguage": null, "x": [1, {"y": 2}]}')
    for literal in c_literals(unit / "platform" / "JSONFileSettingsTest.cpp"):
        if literal.startswith((b"{", b"[")):
            write("fuzz_settings", literal)


for make in [table_seeds, html_seeds, rtf_seeds, markdown_seeds, webarchive_seeds, image_seeds, ai_seeds,
             shortcut_seeds, settings_seeds]:
    make()
for folder in sorted(corpus.iterdir()):
    files = list(folder.iterdir())
    print(f"{folder.name}: {len(files)} seeds, {sum(f.stat().st_size for f in files)} bytes", file=sys.stderr)

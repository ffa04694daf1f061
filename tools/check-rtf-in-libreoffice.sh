#!/usr/bin/env bash
# Checks that LibreOffice reads the RTF that `brimla convert --to rtf` writes (the RTF the
# application puts on the clipboard): a Markdown document with a heading, a table and a nested list
# goes through LibreOffice in headless mode to HTML, and the heading (large and bold), every table
# cell (in its row) and every list item (at its nesting depth) must be there.
#
# Needs LibreOffice Writer and Python 3; CI does not run it. On Debian:
#   sudo apt-get install libreoffice-writer-nogui
#
# Usage: tools/check-rtf-in-libreoffice.sh [BRIMLA]   (default: build/src/brimla)
set -euo pipefail

brimla=${1:-build/src/brimla}
if [[ ! -x $brimla ]]; then
    echo "check-rtf-in-libreoffice: no brimla program at $brimla (build it, or pass its path)" >&2
    exit 2
fi
if ! command -v soffice >/dev/null; then
    echo "check-rtf-in-libreoffice: soffice not found (apt-get install libreoffice-writer-nogui)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/check.md" <<'MARKDOWN'
# Quarterly report

Sales by region, with **bold** and *italic* words.

| Region | Sales |
|---|---|
| Nordland | 1200 |
| Tromsø | 950 |

- Fruit
  - Blåbær
  - Tyttebær
- Vegetables
MARKDOWN

"$brimla" convert --to rtf "$work/check.md" >"$work/check.rtf"

# A profile of its own, so that a LibreOffice the user has open is neither used nor disturbed.
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to html \
    --outdir "$work/out" "$work/check.rtf" >"$work/soffice.log" 2>&1 || true
if [[ ! -s $work/out/check.html ]]; then
    echo "check-rtf-in-libreoffice: LibreOffice wrote no HTML" >&2
    cat "$work/soffice.log" >&2
    exit 1
fi

python3 - "$work/out/check.html" <<'PYTHON'
import html.parser
import re
import sys

BLOCKS = {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "td", "th"}


class Blocks(html.parser.HTMLParser):
    """Each block's text with where it sits: list depth, table row, bold, largest font size."""

    def __init__(self):
        super().__init__()
        self.stack = []  # (tag, attributes)
        self.blocks = []
        self.rows = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("br", "col", "meta", "img"):
            return
        self.stack.append((tag, dict(attrs)))
        if tag == "tr":
            self.rows += 1
        if tag in BLOCKS:
            tags = [t for t, _ in self.stack]
            self.blocks.append({
                "text": "",
                "list_depth": tags.count("ul") + tags.count("ol"),
                "row": self.rows if "table" in tags else None,
                "heading": any(re.fullmatch(r"h[1-6]", t) for t in tags),
                "bold": False,
                "size": 0.0,
            })

    def handle_endtag(self, tag):
        for index in range(len(self.stack) - 1, -1, -1):
            if self.stack[index][0] == tag:
                del self.stack[index:]
                break

    def handle_data(self, data):
        if not self.blocks or not data.strip():
            if self.blocks:
                self.blocks[-1]["text"] += data
            return
        block = self.blocks[-1]
        block["text"] += data
        tags = [t for t, _ in self.stack]
        if "b" in tags or "strong" in tags:
            block["bold"] = True
        for _, attributes in self.stack:
            size = re.search(r"font-size:\s*([\d.]+)pt", attributes.get("style", ""))
            if size:
                block["size"] = max(block["size"], float(size.group(1)))


parser = Blocks()
with open(sys.argv[1], encoding="utf-8", errors="replace") as page:
    parser.feed(page.read())
blocks = [dict(b, text=" ".join(b["text"].split())) for b in parser.blocks]

failures = []


def find(text):
    return next((b for b in blocks if b["text"] == text), None)


heading = find("Quarterly report")
if not heading:
    failures.append("the heading is missing")
elif not (heading["heading"] or (heading["bold"] and heading["size"] >= 20)):
    failures.append(f"the heading is not large and bold: {heading}")
else:
    print(f"ok: heading 'Quarterly report' (bold, {heading['size'] or 'heading'} pt)")

for row in (["Region", "Sales"], ["Nordland", "1200"], ["Tromsø", "950"]):
    cells = [find(text) for text in row]
    if not all(c and c["row"] is not None for c in cells):
        failures.append(f"table cells missing: {row}")
    elif len({c["row"] for c in cells}) != 1:
        failures.append(f"table cells not in one row: {row}")
    else:
        print(f"ok: table row {row}")

for text, depth in (("Fruit", 1), ("Blåbær", 2), ("Tyttebær", 2), ("Vegetables", 1)):
    item = find(text)
    if not item:
        failures.append(f"list item missing: {text}")
    elif item["list_depth"] != depth:
        failures.append(f"list item {text} at depth {item['list_depth']}, not {depth}")
    else:
        print(f"ok: list item '{text}' at depth {depth}")

for failure in failures:
    print(f"FAILED: {failure}", file=sys.stderr)
sys.exit(1 if failures else 0)
PYTHON
echo "LibreOffice reads the heading, the table and the nested list."

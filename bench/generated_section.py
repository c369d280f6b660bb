#!/usr/bin/env python3
"""Replaces the generated section of a document: the lines between
<!-- NAME:begin --> and <!-- NAME:end -->, which the document's author placed
where the figures belong. The benchmarks import it; scripts/fuzz runs it:

    generated_section.py DOCUMENT NAME < BODY
"""

import sys
from pathlib import Path


def replace_generated_section(document, name, body):
    """Puts `body` between the markers NAME in `document` (a Path). A document
    without both markers is left as it is; returns whether it was changed."""
    begin, end = f"<!-- {name}:begin -->", f"<!-- {name}:end -->"
    text = document.read_text()
    if begin not in text or end not in text:
        return False
    head, rest = text.split(begin, 1)
    document.write_text(head + begin + "\n" + body.strip() + "\n" + end + rest.split(end, 1)[1])
    return True


def replace_with_results(document, name, results_markdown):
    """Puts a results document in the section NAME of `document`: without its
    own title, its headings one level down."""
    body = results_markdown.split("\n", 2)[2]
    return replace_generated_section(document, name, body.replace("\n## ", "\n### "))


def main():
    if len(sys.argv) != 3:
        print("usage: generated_section.py DOCUMENT NAME < BODY", file=sys.stderr)
        sys.exit(2)
    replace_generated_section(Path(sys.argv[1]), sys.argv[2], sys.stdin.read())


if __name__ == "__main__":
    main()

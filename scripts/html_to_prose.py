#!/usr/bin/env python3
"""Writes the paragraphs (<p>, <li>, <dd>) of Japanese HTML documents as plain text, one paragraph a line.
Used by scripts/setup: OUT_DIR FILE.html..."""
import html.parser
import os
import re
import sys


class Paragraphs(html.parser.HTMLParser):
    BLOCKS = {"p", "li", "dd", "dt", "td", "th", "h1", "h2", "h3", "h4", "title"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.paragraphs, self.current, self.skip = [], [], 0

    def flush(self):
        text = re.sub(r"\s+", " ", "".join(self.current)).strip()
        # A line break inside Japanese text in the source is not a space in the prose.
        text = re.sub(r"(?<=[\u3000-\u9fff\uff00-\uffef]) (?=[\u3000-\u9fff\uff00-\uffef])", "", text)
        if re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", text):
            self.paragraphs.append(text)
        self.current = []

    def handle_starttag(self, tag, attrs):
        if tag in ("pre", "script", "style"):
            self.skip += 1
        elif tag in self.BLOCKS:
            self.flush()

    def handle_endtag(self, tag):
        if tag in ("pre", "script", "style"):
            self.skip = max(0, self.skip - 1)
        elif tag in self.BLOCKS:
            self.flush()

    def handle_data(self, data):
        if not self.skip:
            self.current.append(data)


def main():
    out_dir = sys.argv[1]
    for path in sys.argv[2:]:
        parser = Paragraphs()
        with open(path, encoding="utf-8", errors="replace") as f:
            parser.feed(f.read())
        parser.flush()
        name = os.path.basename(os.path.dirname(path)) + "-" + os.path.basename(path).split(".")[0] + ".txt"
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            f.write("\n".join(parser.paragraphs) + "\n")


if __name__ == "__main__":
    main()

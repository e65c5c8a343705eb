#!/usr/bin/env python3
"""Writes the paragraphs of Japanese manual pages (troff, gzip'd or not) as plain text, one paragraph a line.
Used by scripts/setup: OUT_DIR FILE..."""
import gzip
import os
import re
import sys

BREAKS = {"SH", "SS", "PP", "LP", "P", "TP", "IP", "HP", "sp", "br", "RS", "RE", "TH", "nf", "fi", "EX", "EE", "in"}
INLINE = {"B", "I", "BR", "RB", "IR", "RI", "BI", "IB", "SM", "SB", "UR", "UE", "MT", "ME"}


def unescape(line):
    line = re.sub(r"\\f(\(..|\[[^]]*\]|.)", "", line)   # font changes
    line = re.sub(r"\\\((..)", "", line)               # special characters \(em
    line = re.sub(r"\\\[[^]]*\]", "", line)
    line = re.sub(r"\\[*n]\(?..?", "", line)           # strings and registers
    line = line.replace("\\-", "-").replace("\\&", "").replace("\\e", "\\").replace("\\ ", " ").replace("\\|", "")
    return line.replace("\\c", "")


def paragraphs(text):
    out, current, fill = [], [], True

    def flush():
        joined = ""
        for part in current:
            part = part.strip()
            if not part:
                continue
            # A line break inside Japanese text is no space in the prose.
            wide = joined and re.match(r"[\u3000-\u9fff\uff00-\uffef]", part[0]) and \
                re.match(r"[\u3000-\u9fff\uff00-\uffef]", joined[-1])
            joined += part if (not joined or wide) else " " + part
        if re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", joined) and fill:
            out.append(re.sub(r"\s+", " ", joined).strip())
        current.clear()

    for raw in text.splitlines():
        if raw.startswith(('.\\"', "'\\\"")) or raw.startswith('\\"'):
            continue
        if raw.startswith((".", "'")):
            parts = raw[1:].strip().split(None, 1)
            macro = parts[0] if parts else ""
            if macro in BREAKS:
                flush()
                if macro == "nf" or macro == "EX":
                    fill = False   # examples and literal blocks are not prose
                elif macro == "fi" or macro == "EE":
                    fill = True
                if macro in ("SH", "SS") and len(parts) > 1:
                    current.append(unescape(parts[1].replace('"', "")))
                    flush()
            elif macro in INLINE and len(parts) > 1:
                current.append(unescape(parts[1].replace('"', "")))
            continue
        current.append(unescape(raw))
    flush()
    return out


def main():
    out_dir = sys.argv[1]
    for path in sys.argv[2:]:
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rt", encoding="utf-8", errors="replace") as f:
            found = paragraphs(f.read())
        if not found:
            continue
        name = "man-" + re.sub(r"\.gz$", "", os.path.basename(path)) + ".txt"
        with open(os.path.join(out_dir, name), "w", encoding="utf-8") as f:
            f.write("\n".join(found) + "\n")


if __name__ == "__main__":
    main()

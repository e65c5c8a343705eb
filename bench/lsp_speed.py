"""brevita-check --lsp on 1 MiB manuscripts (natural paragraphs and planted faults): didOpen to its diagnostics, a
keystroke to that paragraph's new diagnostics, and the memory of ten open documents. Prints table rows:
| what | value | goal | yes/NO |"""
import os
import statistics
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "support"))
from lsp_client import LspClient  # noqa: E402

CHECK, SAMPLES = sys.argv[1], sys.argv[2:]


def manuscript():
    sample = "".join(open(p, encoding="utf-8").read().rstrip("\n") + "\n\n" for p in SAMPLES)
    text = ""
    while len((text + sample).encode()) <= 1 << 20:
        text += sample
    return text


def row(what, value, goal, ok):
    print(f"| {what} | {value} | {goal} | {'yes' if ok else 'NO'} |")


def rss_mib(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024


def main():
    text = manuscript()
    env = {**os.environ, "BREVITA_API_HOST": "127.0.0.1:9"}  # never the real service
    c = LspClient([CHECK, "--lsp"], env=env)
    c.initialize()
    opens, count = [], 0
    for i in range(5):
        uri = f"file:///bench/open{i}.md"
        start = time.perf_counter()
        c.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "markdown", "version": 1,
                                                           "text": text}})
        count = len(c.diagnostics(uri, timeout=60))
        opens.append((time.perf_counter() - start) * 1000)
        c.notify("textDocument/didClose", {"textDocument": {"uri": uri}})
        c.diagnostics(uri)
    row(f"language server, didOpen of {len(text.encode()) >> 10} KiB → diagnostics ({count}), wall",
        f"{statistics.median(opens):.0f} ms", "≤ 400 ms", statistics.median(opens) <= 400)

    # Keystrokes in a paragraph in the middle: the paragraph's diagnostics come back at once.
    uri = "file:///bench/typing.md"
    c.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "markdown", "version": 1,
                                                       "text": text}})
    c.diagnostics(uri, version=1, timeout=60)
    line = text[: len(text) // 2].count("\n")
    while not text.split("\n")[line].strip():
        line += 1
    keys = []
    for version in range(2, 32):
        start = time.perf_counter()
        position = {"line": line, "character": version - 2}
        c.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                            "contentChanges": [{"range": {"start": position, "end": position},
                                                                "text": "あ"}]})
        c.diagnostics(uri, version=version)
        keys.append((time.perf_counter() - start) * 1000)
    row("language server, a keystroke → that paragraph's diagnostics, wall", f"{statistics.median(keys):.1f} ms",
        "≤ 20 ms", statistics.median(keys) <= 20)
    c.notify("textDocument/didClose", {"textDocument": {"uri": uri}})

    # Ten documents open at once, every one checked.
    for i in range(10):
        uri = f"file:///bench/ten{i}.md"
        c.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "markdown", "version": 1,
                                                           "text": text}})
    for i in range(10):
        c.diagnostics(f"file:///bench/ten{i}.md", timeout=120)
    peak = rss_mib(c.process.pid, "VmHWM")
    row("language server, ten open 1 MiB documents, peak resident memory", f"{peak:.0f} MB", "≤ 150 MB", peak <= 150)
    c.close()


main()

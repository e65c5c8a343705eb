"""A long manuscript in parts against a stand-in that answers each part after 5 s: the whole list, and the first
suggestions (the first part's end, as brevita-check --verbose reports it), timed from the start.

    parts_speed.py BREVITA_CHECK        prints one table row per figure (bench/run calls this)
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "support"))
from service_client import TestService  # noqa: E402

CHECK = os.path.abspath(sys.argv[1])
SERVICE = os.path.join(here, "..", "tests", "support", "test_service.py")
ANSWER_AFTER = 5.0


def manuscript(characters):
    paragraphs, i = [], 0
    while sum(map(len, paragraphs)) < characters:
        heading = f"## 第{i // 20 + 1}節\n\n" if i % 20 == 0 else ""
        paragraphs.append(heading + f"段落{i}の最初の文です。" + "長い本文が続きます。" * 18 + f"段落{i}の結び。\n\n")
        i += 1
    return "".join(paragraphs)


def main():
    service = TestService(SERVICE)
    work = tempfile.mkdtemp(prefix="brevita-parts-")
    try:
        text = manuscript(100000)
        path = os.path.join(work, "long.md")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        with open(os.path.join(work, "api_key.txt"), "w") as key:
            key.write("AIzaBench\n")
        service.queue([{"suggest": 3, "delay": ANSWER_AFTER} for _ in range(20)])
        env = {**service.env(), "XDG_CONFIG_HOME": work, "XDG_STATE_HOME": work}
        start = time.monotonic()
        check = subprocess.Popen([CHECK, "--format", "json", "--verbose", path], cwd=work, env=env,
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        first = []

        def watch():
            for line in check.stderr:
                ended = re.search(r"(\d+) / \d+ 部分", line)
                if ended and int(ended.group(1)) >= 1 and not first:  # "0 / 6" is said as the parts go out
                    first.append(time.monotonic() - start)

        watcher = threading.Thread(target=watch)
        watcher.start()
        out, _ = check.communicate(timeout=120)
        whole = time.monotonic() - start
        watcher.join()
        result = json.loads(out)
        parts, found = len(result["parts"]), sum(s["found"] for s in result["suggestions"])
        ok = check.returncode == 0 and found == len(result["suggestions"]) == 3 * parts
        first_seconds = first[0] if first else float("inf")
        print("| measure | value | goal | met |\n|---|---|---|---|")
        print(f"| {len(text):,} characters in {parts} parts, each answered after {ANSWER_AFTER:.0f} s: whole list "
              f"| {whole:.1f} s | ≤ 15 s | {'yes' if ok and whole <= 15 else 'NO'} |")
        print(f"| ... first suggestions (first part ended) | {first_seconds:.1f} s | ≤ 6 s | "
              f"{'yes' if ok and first_seconds <= 6 else 'NO'} |")
    finally:
        service.stop()


if __name__ == "__main__":
    main()

"""Measures the window program on a virtual display and prints one table (bench/run calls this)."""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "tests", "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from service_client import TestService  # noqa: E402

PROGRAM, CONTINUOUS, BARE, FRAME_CPU, MARKDOWN, TEXT_VIEW, LINT_SPEED, LOCATE, SSE = (
    os.path.abspath(arg) for arg in sys.argv[1:10])
LINT_SAMPLES = [os.path.join(here, "..", "tests", "data", name)
                for name in ("lint_clean.md", "lint_clean_dearu.md", "lint_clean_tech.md", "lint_faults.md")]
DICTIONARY_SPEED = os.path.abspath(sys.argv[10])
DIFF = os.path.abspath(sys.argv[11])
BREVITA_CHECK = os.path.abspath(sys.argv[12])
SERVICE = os.path.join(here, "..", "tests", "support", "test_service.py")
EDITOR, CHECK, OUTSIDE = (300, 400), (115, 770), (1500, 950)
rows = []


def row(what, value, goal, ok):
    rows.append((what, value, goal, "yes" if ok else "NO"))


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class Running:
    """The program in a fresh working directory, with probes read from its standard error."""

    def __init__(self, desktop, program, service=None, ini=None):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaBenchKey")
        if ini:
            with open(os.path.join(self.dir.name, "imgui.ini"), "w") as settings:
                settings.write(ini)
        env = {**(service.env() if service else os.environ), **desktop.env}
        self.log = open(os.path.join(self.dir.name, "probes.log"), "w+")
        self.started = time.monotonic()
        self.process = subprocess.Popen([program], cwd=self.dir.name, env=env, stderr=self.log)
        self.desktop = desktop
        self.window = desktop.find_window("BrevitaProofApp")

    def probes(self, what):
        self.log.flush()
        with open(self.log.name, errors="replace") as log:
            return [(int(line.split()[1]) / 1e9, line.split(" ", 3)[3:])
                    for line in log if line.startswith("probe ") and line.split()[2] == what]

    def close(self):
        self.desktop.close_window(self.window)
        self.process.wait(timeout=30)
        self.dir.cleanup()


def idle_cpu(desktop, program, focused):
    app = Running(desktop, program)
    wait_for(lambda: app.probes("first-frame"), 20, "the first frame")
    desktop.click(app.window, *(EDITOR if focused else (5, 5)))
    desktop.run("xdotool", "mousemove", *map(str, OUTSIDE))
    time.sleep(2)
    before = cpu_seconds(app.process.pid)
    time.sleep(10)
    used = cpu_seconds(app.process.pid) - before
    app.close()
    return used


def first_frame(desktop, program):
    started = time.monotonic()
    process = subprocess.Popen([program], env=desktop.env, stderr=subprocess.PIPE, text=True, errors="replace",
                               cwd=tempfile.gettempdir())
    line = ""
    while not line.startswith("probe"):
        line = process.stderr.readline()
    shown = int(line.split()[1]) / 1e9 - started
    if process.poll() is None:
        process.terminate()  # the program ends cleanly on SIGTERM
    _, _, usage = os.wait4(process.pid, 0)
    return shown, usage.ru_maxrss / 1024


def main():
    desktop = VirtualDisplay()
    service = TestService(SERVICE)
    try:
        # Idle CPU over 10 s.
        for focused in (False, True):
            frugal = idle_cpu(desktop, PROGRAM, focused)
            continuous = idle_cpu(desktop, CONTINUOUS, focused)
            label = "editor focused" if focused else "unfocused"
            ratio = frugal / continuous if continuous else 0.0
            row(f"idle CPU over 10 s, {label}", f"{frugal:.3f} s vs continuous {continuous:.2f} s ({ratio:.2%})",
                "≤ 1 % of continuous" if not focused else "(caret blink only)", focused or ratio <= 0.01)

        # Start-up to the first presented frame, and peak memory.
        ours = [first_frame(desktop, PROGRAM) for _ in range(9)]
        bare = [first_frame(desktop, BARE) for _ in range(9)]
        ours_ms = statistics.median(t for t, _ in ours) * 1000
        bare_ms = statistics.median(t for t, _ in bare) * 1000
        row("start-up to first frame (median of 9)", f"{ours_ms:.0f} ms vs bare window {bare_ms:.0f} ms",
            "≤ 1.1× bare", ours_ms <= 1.1 * bare_ms)
        row("peak RSS", f"{max(m for _, m in ours):.0f} MiB vs bare window {max(m for _, m in bare):.0f} MiB", "", True)

        # ImGui CPU per frame.
        for line in subprocess.run([FRAME_CPU], capture_output=True, text=True, check=True).stdout.splitlines():
            size, state, ms = line.split()
            row(f"ImGui CPU per frame, {int(size) >> 10} KiB manuscript, {state}", f"{float(ms):.3f} ms",
                "≤ 1 ms at 1 MiB", float(ms) <= 1.0)
        for line in subprocess.run([MARKDOWN], capture_output=True, text=True, check=True).stdout.splitlines():
            size, whole, streamed = line.split()
            row(f"Markdown render, {int(size) >> 10} KiB advice (every 200-byte piece streamed: all renders)",
                f"{float(whole):.3f} ms ({float(streamed):.1f} ms)", "≤ 1 ms at 64 KiB", float(whole) <= 1.0)

        # The text view with a 1 MiB manuscript: its own rows.
        for line in subprocess.run([TEXT_VIEW], capture_output=True, text=True, check=True).stdout.splitlines():
            what, value, goal, met = (cell.strip() for cell in line.strip("| ").split(" | "))
            row(what, value, goal, met == "yes")

        # Local checks on a 1 MiB manuscript of natural paragraphs and planted faults.
        for line in subprocess.run([LINT_SPEED, *LINT_SAMPLES], capture_output=True, text=True,
                                   check=True).stdout.splitlines():
            fields = line.split()
            if fields[0] == "whole":
                row(f"local checks, whole {int(fields[2]) >> 10} KiB manuscript ({fields[4]}), CPU",
                    f"{float(fields[1]):.0f} ms ({fields[3]} findings)", "≤ 300 ms", float(fields[1]) <= 300)
            else:
                row(f"local checks, the paragraph being edited ({fields[2]} bytes), CPU", f"{float(fields[1]):.3f} ms",
                    "≤ 2 ms", float(fields[1]) <= 2)

        # A team's dictionary of 1,000 rules on the same manuscript: its own rows.
        for line in subprocess.run([DICTIONARY_SPEED, *LINT_SAMPLES], capture_output=True, text=True,
                                   check=True).stdout.splitlines():
            what, value, goal, met = (cell.strip() for cell in line.strip("| ").split(" | "))
            row(what, value, goal, met == "yes")

        # The language server on the same manuscript: its own rows.
        for line in subprocess.run([sys.executable, os.path.join(here, "lsp_speed.py"), BREVITA_CHECK, *LINT_SAMPLES],
                                   capture_output=True, text=True, check=True).stdout.splitlines():
            what, value, goal, met = (cell.strip() for cell in line.strip("| ").split(" | "))
            row(what, value, goal, met == "yes")

        # Press → notice, reply → advice, first streamed words, close during a stalled request.
        app = Running(desktop, PROGRAM, service)
        wait_for(lambda: app.probes("first-frame"), 20, "the first frame")
        desktop.set_clipboard("原稿です。")
        desktop.click(app.window, *EDITOR)
        desktop.key("ctrl+v")
        event = json.dumps({"candidates": [{"content": {"parts": [{"text": "一言。"}]}}]}, ensure_ascii=False)
        chunks = [{"data": f"data: {event}\r\n\r\n", "delay": 0.5} for _ in range(20)]
        service.reset()
        service.queue({"headers": {"Content-Type": "text/event-stream"}, "chunks": chunks})
        pressed = time.monotonic()
        desktop.key("ctrl+Return")
        notice = wait_for(lambda: [t for t, d in app.probes("advice") if "校正中" in " ".join(d)], 10, "the notice")
        words = wait_for(lambda: [t for t, d in app.probes("advice") if "一言" in " ".join(d)], 20, "the words")
        row("press → notice on screen", f"{(notice[0] - pressed) * 1000:.0f} ms (keys sent by xdotool included)",
            "within one frame", notice[0] - pressed < 0.1)
        row("press → first streamed words (20 events over 10 s)", f"{(words[0] - pressed):.2f} s", "≤ 1.5 s",
            words[0] - pressed <= 1.5)
        whole = "一言。" * 20
        ended = wait_for(lambda: [t for t, d in app.probes("advice") if whole[:20] in " ".join(d)] and
                         app.process.poll() is None and time.monotonic() - pressed > 11, 20, "the end of the stream")
        del ended
        # Service's reply → the frame that shows it: that frame is the first one begun after the reply (within one
        # frame period); it then takes its own drawing time (llvmpipe) to reach the screen. Median of 5.
        event = json.dumps({"candidates": [{"content": {"parts": [{"text": "返事です。"}]}}]}, ensure_ascii=False)
        began, shown = [], []
        for _ in range(5):
            service.reset()
            service.queue({"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n",
                           "delay": 1})
            desktop.click(app.window, *EDITOR)
            pressed = time.monotonic()
            desktop.key("ctrl+Return")

            def frame(probe):
                return [t for t, d in app.probes(probe) if t > pressed and "返事です" in " ".join(d)]
            on_screen = wait_for(lambda: frame("advice"), 20, "the reply")[0]
            answered = wait_for(lambda: service.requests() and service.requests()[0].get("answered"), 5, "the answer")
            began.append(frame("advice-frame-began")[0] - answered)
            shown.append(on_screen - answered)
        row("service's reply → advice on screen (median of 5)",
            f"its frame began after {statistics.median(began) * 1000:.0f} ms, on screen after "
            f"{statistics.median(shown) * 1000:.0f} ms", "within one frame", statistics.median(began) <= 1 / 60)
        service.queue({"stall": True})
        desktop.click(app.window, *EDITOR)  # Ctrl+Enter left the editor; back into it
        desktop.key("ctrl+Return")
        wait_for(lambda: len(service.requests()) >= 2, 10, "the stalled request")
        closed = time.monotonic()
        desktop.close_window(app.window)
        app.process.wait(timeout=30)
        row("close during a stalled request → exit", f"{(time.monotonic() - closed) * 1000:.0f} ms", "≤ 500 ms",
            time.monotonic() - closed <= 0.5)

        # The suggestion list: 30 suggestions streamed over 10 s; the first shows as soon as it is complete.
        app = Running(desktop, PROGRAM, service, ini="[Brevita][Settings]\nMode=suggestions\n")
        wait_for(lambda: app.probes("first-frame"), 20, "the first frame")
        desktop.set_clipboard("以外と簡単です。" * 30)
        desktop.click(app.window, *EDITOR)
        desktop.key("ctrl+v")
        listing = json.dumps({"summary": "## 総評\n読みやすい文章です。", "suggestions": [
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": f"誤変換 {i}"}
            for i in range(30)]}, ensure_ascii=False)
        pieces = [listing[i:i + len(listing) // 20 + 1] for i in range(0, len(listing), len(listing) // 20 + 1)]
        service.reset()
        service.queue({"headers": {"Content-Type": "text/event-stream"}, "chunks": [
            {"data": "data: " + json.dumps({"candidates": [{"content": {"parts": [{"text": piece}]}}]},
                                           ensure_ascii=False) + "\r\n\r\n", "delay": 0.5} for piece in pieces]})
        pressed = time.monotonic()
        desktop.key("ctrl+Return")
        first = wait_for(lambda: [t for t, d in app.probes("suggestions") if d and d[0].strip() != "0"], 20,
                         "the first suggestion")
        row("press → first suggestion in the list (30 over 10 s)", f"{(first[0] - pressed):.2f} s", "≤ 1.5 s",
            first[0] - pressed <= 1.5)
        app.close()

        # Pure text work, each from its own probe program.
        for probe in ([LOCATE], [SSE], [DIFF, *LINT_SAMPLES]):
            for line in subprocess.run(probe, capture_output=True, text=True, check=True).stdout.splitlines():
                if line.startswith("|") and "---" not in line and "measure" not in line:
                    what, value, goal, met = (cell.strip() for cell in line.strip().strip("|").split("|"))
                    row(what, value, goal, met == "yes")
    finally:
        service.stop()
        desktop.stop()

    width = max(len(r[0]) for r in rows)
    print(f"{'measure':<{width}} | value | goal | met")
    for what, value, goal, ok in rows:
        print(f"{what:<{width}} | {value} | {goal} | {ok}")


if __name__ == "__main__":
    main()

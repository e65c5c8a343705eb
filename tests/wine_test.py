"""The Windows build under Wine, on a virtual display.

    wine_test.py BUILD prefix   a fresh Wine prefix in BUILD/wine-prefix, with a Japanese font and no crash dialog
    wine_test.py BUILD client   BUILD/tests/client_tests.exe against the HTTPS test service, through real WinHTTP
    wine_test.py BUILD markdown BUILD/tests/markdown_tests.exe: the Markdown renderer on MD4C built for Windows
    wine_test.py BUILD window   BrevitaProof.exe in a window: screenshot, check button, clipboard, Alt+F4, a
                                suggestion list kept through SIGKILL
    wine_test.py BUILD fixdiff  brevita-check.exe --fix and --fix --diff against the test service: CR LF kept, and
                                the diff patched into the file gives the --fix output
    wine_test.py BUILD local    brevita-check.exe --local finds the planted faults of the Linux test's fixture, with
                                the dictionary beside the exe, and --fix keeps every other byte
    wine_test.py BUILD nofont   BrevitaProof.exe in a prefix of its own that never saw a Japanese font: one line
                                says so
    wine_test.py BUILD fontchoice  BrevitaProof.exe in a prefix of its own with a serif (Mincho) Japanese face
                                listed before a sans one it has no name for: it draws in the sans one
    wine_test.py BUILD dictionary  BUILD/tests/dictionary_tests.exe (yaml-cpp and PCRE2 built for Windows), then
                                brevita-check.exe --local --dict: plain and regex patterns fixed, a broken one exit 2
    wine_test.py BUILD words    BUILD/tests/lint_words_tests.exe: MeCab's word splitting from threads that come and go
    wine_test.py BUILD article  BrevitaProof.exe started eight times with a 4,000-character article (from its
                                command line, or as a draft): pasted whole ten times, すべて修正, Alt+F4, no crash
    wine_test.py BUILD lsp      brevita-check.exe --lsp: a diagnostic at its UTF-16 column, its fix, a clean exit

Every Wine call has an outer time limit; the prefix is the tests' own, so its certificate store may trust the test
service's CA (the host's store is never touched)."""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from service_client import TestService  # noqa: E402
from window_user import WindowUser, advice_reply  # noqa: E402
from Xlib import X, display  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
PREFIX = os.path.join(BUILD, "wine-prefix")
CA_DIR = os.path.join(PREFIX, "test-service-ca")  # the test service's certificates, trusted inside the prefix
SERVICE = os.path.join(HERE, "support", "test_service.py")
WELCOME = "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。"
EMPTY_MANUSCRIPT = "文章を入力してからボタンを押してね！"
NOTICE = "校正中... AIに問い合わせています..."
FONTS = os.path.join(PREFIX, "drive_c", "windows", "Fonts")
PLANTED_FONTS = (("Noto Sans CJK JP", "planted-jp-regular.ttc"), ("Noto Sans CJK JP:weight=bold", "planted-jp-bold.ttc"),
                 ("Symbola", "seguisym.ttf"))
FONT_NOTICE = (255, 128, 102)  # the colour of the line that says no Japanese font is installed
FIX_ALL_FROM_MIDDLE = (197, 122)  # すべて修正 in the suggestions mode (ListSplit=0.5), from the middle of the window


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Wine:
    """Wine calls in the tests' prefix, on one virtual display."""

    def __init__(self):
        self.desktop = VirtualDisplay()
        # No Mono or Gecko download prompts; Wine's own debug output off.
        self.env = {**self.desktop.env, "WINEPREFIX": PREFIX, "WINEARCH": "win64", "WINEDEBUG": "-all",
                    "WINEDLLOVERRIDES": "mscoree,mshtml="}

    def run(self, *args, timeout=120, cwd=None, extra_env=None, stdin=b""):
        return subprocess.run(["timeout", "-k", "5", str(timeout), "wine", *args], env={**self.env, **(extra_env or {})},
                              cwd=cwd, capture_output=True, input=stdin)

    def start(self, *args, cwd=None, extra_env=None):
        return subprocess.Popen(["timeout", "-k", "5", "300", "wine", *args], env={**self.env, **(extra_env or {})},
                                cwd=cwd)

    def stop(self, kill=True):
        # The prefix's wineserver and its helpers end with the display they were started on. Waiting for the server
        # to be gone also means the registry is on disk before the next step starts another one.
        if kill:
            subprocess.run(["wineserver", "-k"], env=self.env, capture_output=True, timeout=30)
        subprocess.run(["wineserver", "-w"], env=self.env, capture_output=True, timeout=60)
        self.desktop.stop()


def make_prefix():
    shutil.rmtree(PREFIX, ignore_errors=True)
    wine = Wine()
    try:
        done = wine.run("wineboot", "-i", timeout=150)
        assert os.path.isdir(os.path.join(PREFIX, "drive_c", "windows")), done.stderr.decode(errors="replace")
        done = wine.run("reg", "add", r"HKCU\Software\Wine\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD",
                        "/d", "0", "/f")
        assert done.returncode == 0, done.stderr.decode(errors="replace")
        # The test service's CA goes into the prefix's CurrentUser\Root store, through the certificate API.
        TestService(SERVICE, CA_DIR).stop()
        done = wine.run(os.path.join(BUILD, "tests", "trust_ca.exe"), windows_path(os.path.join(CA_DIR, "ca.pem")))
        assert done.returncode == 0, done.stderr.decode(errors="replace")
    finally:
        wine.stop(kill=False)
    # Wine has no Japanese font of its own. The program finds one through the system's font list whatever its name:
    # Noto Sans CJK JP (regular and bold) under names no list of file names would hold, and Segoe UI Symbol's file
    # name for Symbola (all installed by scripts/setup).
    os.makedirs(FONTS, exist_ok=True)
    for family, name in PLANTED_FONTS:
        source = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True, text=True).stdout
        shutil.copyfile(source, os.path.join(FONTS, name))
    print(f"fresh Wine prefix in {PREFIX}")


def run_client_tests():
    service = TestService(SERVICE, CA_DIR)
    wine = Wine()
    try:
        with tempfile.TemporaryDirectory() as directory:
            done = wine.run(os.path.join(BUILD, "tests", "client_tests.exe"), timeout=240, cwd=directory,
                            extra_env={"BREVITA_TEST_SERVICE": service.info_line})
    finally:
        wine.stop()
        service.stop()
    sys.stdout.write(done.stdout.decode("utf-8", "replace"))
    sys.stderr.write(done.stderr.decode("utf-8", "replace"))
    return done.returncode


def run_fix_diff():
    reply = {"summary": "s", "suggestions": [
        {"category": "誤字脱字", "original": "今日わ", "replacement": "今日は", "reason": "r"},
        {"category": "表現", "original": "最後です", "replacement": "最後だ", "reason": "r"}]}
    body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                       "finishReason": "STOP"}]})
    original = "今日わ晴れ。\r\n二行目。\r\n最後です".encode()
    expected = original.replace("今日わ".encode(), "今日は".encode()).replace("最後です".encode(), "最後だ".encode())
    exe = os.path.join(BUILD, "brevita-check.exe")
    service = TestService(SERVICE, CA_DIR)
    wine = Wine()
    failures = []
    try:
        with tempfile.TemporaryDirectory() as directory:
            with open(os.path.join(directory, "api_key.txt"), "w") as key:
                key.write("AIzaWineKey")
            path = os.path.join(directory, "article.txt")
            with open(path, "wb") as f:
                f.write(original)
            service.queue([{"body": body}] * 2)
            host = {"BREVITA_API_HOST": f"127.0.0.1:{service.port}"}
            fixed = wine.run(exe, "--fix", windows_path(path), cwd=directory, extra_env=host)
            if (fixed.returncode, fixed.stdout) != (0, expected):
                failures.append(f"--fix: exit {fixed.returncode}, {fixed.stdout!r} {fixed.stderr!r}")
            diff = wine.run(exe, "--fix", "--diff", windows_path(path), cwd=directory, extra_env=host)
            applied = subprocess.run(["patch", "-s", path], input=diff.stdout, capture_output=True, timeout=30)
            with open(path, "rb") as f:
                if applied.returncode != 0 or f.read() != expected:
                    failures.append(f"--fix --diff: {diff.stdout!r} {applied.stderr!r}")
    finally:
        wine.stop()
        service.stop()
    return report("--fix --diff on Windows", failures)


def run_markdown_tests():
    wine = Wine()
    try:
        done = wine.run(os.path.join(BUILD, "tests", "markdown_tests.exe"), timeout=120)
    finally:
        wine.stop()
    sys.stdout.write(done.stdout.decode("utf-8", "replace"))
    sys.stderr.write(done.stderr.decode("utf-8", "replace"))
    return done.returncode


def run_local_check():
    data = os.path.join(HERE, "data")
    fixture = os.path.join(data, "lint_faults.md")
    with open(os.path.join(data, "lint_faults.expected"), encoding="utf-8") as f:
        expected = [f"{windows_path(fixture)}:{line}" for line in f.read().splitlines()]
    with open(fixture, "rb") as f:
        text = f.read()
    fixed = (text.replace("ｶﾌｪ".encode(), "カフェ".encode()).replace("見れる".encode(), "見られる".encode())
             .replace(b"\x01", b"").replace("全ての予定".encode(), "すべての予定".encode())
             .replace("美味しいのである".encode(), "美味しいのです".encode()))
    exe = os.path.join(BUILD, "brevita-check.exe")
    wine = Wine()
    failures = []
    try:
        with tempfile.TemporaryDirectory() as directory:  # not the exe's folder: the dictionary is found beside it
            done = wine.run(exe, "--local", windows_path(fixture), cwd=directory)
            found = [line.split("] ")[0] + "]" for line in done.stdout.decode("utf-8", "replace").splitlines()]
            if done.returncode != 1 or found != expected or done.stderr:
                failures.append(f"--local: exit {done.returncode}, stderr {done.stderr.decode('utf-8', 'replace')!r}"
                                f"\n  found    {found}\n  expected {expected}")
            done = wine.run(exe, "--local", "--fix", windows_path(fixture), cwd=directory)
            if done.stdout != fixed:
                failures.append("--fix changed more than the fixes (or not them)")
            # Standard input keeps its CR LF: the same columns as on Linux, and --fix gives every CR back.
            crlf = "一行目です。\r\n二行目もｶﾅです。\r\n".encode()
            done = wine.run(exe, "--local", cwd=directory, stdin=crlf)
            if done.stdout.decode("utf-8", "replace").split(" [")[0] != "<stdin>:2:5:":
                failures.append(f"standard input: {done.stdout!r}")
            done = wine.run(exe, "--local", "--fix", cwd=directory, stdin=crlf)
            if done.stdout != crlf.replace("ｶﾅ".encode(), "カナ".encode()):
                failures.append(f"--fix on standard input: {done.stdout!r}")
            # CP932 as the window reads it (∵ in its NEC code stays so), and a folder among the files: reported,
            # the others still checked, exit 2.
            sjis = os.path.join(directory, "sjis.txt")
            with open(sjis, "wb") as f:
                f.write(b"\x87\x9a" + "ｶﾅです。\r\n".encode("cp932"))
            done = wine.run(exe, "--local", "--fix", windows_path(sjis), cwd=directory)
            if done.stdout != b"\x87\x9a" + "カナです。\r\n".encode("cp932") or b"Shift_JIS" not in done.stderr:
                failures.append(f"--fix on CP932: {done.stdout!r} {done.stderr!r}")
            # --fix --diff: a patch that gives the --fix output, the CP932 bytes and CR LF kept.
            done = wine.run(exe, "--local", "--fix", "--diff", windows_path(sjis), cwd=directory)
            patched = os.path.join(directory, "patched.txt")
            shutil.copyfile(sjis, patched)
            applied = subprocess.run(["patch", "-s", patched], input=done.stdout, capture_output=True, timeout=30)
            with open(patched, "rb") as f:
                if applied.returncode != 0 or f.read() != b"\x87\x9a" + "カナです。\r\n".encode("cp932"):
                    failures.append(f"--fix --diff on CP932: {done.stdout!r} {applied.stderr!r}")
            done = wine.run(exe, "--local", windows_path(directory), windows_path(sjis), cwd=directory)
            if done.returncode != 2 or "hankaku-kana" not in done.stdout.decode("utf-8", "replace"):
                failures.append(f"a folder among the files: exit {done.returncode}, {done.stdout!r} {done.stderr!r}")
    finally:
        wine.stop()
    return report("brevita-check.exe --local", failures)


def run_lint_words_tests():
    wine = Wine()
    try:
        done = wine.run(os.path.join(BUILD, "tests", "lint_words_tests.exe"), timeout=120,
                        extra_env={"BREVITA_TEST_IPADIC": windows_path(os.path.join(BUILD, "ipadic"))})
    finally:
        wine.stop()
    sys.stdout.write(done.stdout.decode("utf-8", "replace"))
    sys.stderr.write(done.stderr.decode("utf-8", "replace"))
    return done.returncode
def run_language_server():
    """brevita-check.exe --lsp over its pipes: a CR LF Markdown document's ra-nuki finding at its UTF-16 column, its
    quick fix, and a clean exit after shutdown."""
    sys.path.insert(0, os.path.join(HERE, "support"))
    from lsp_client import LspClient
    exe = os.path.join(BUILD, "brevita-check.exe")
    wine = Wine()
    failures = []
    try:
        env = {**wine.env, "BREVITA_API_HOST": "127.0.0.1:9"}  # no AI check here; never the real service
        client = LspClient(["timeout", "-k", "5", "120", "wine", exe, "--lsp"], env=env)
        client.initialize()
        uri = "file:///Z:/lsp/article.md"
        client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "markdown", "version": 1,
                                                                "text": "# 見出し\r\n\r\n𠮷😀の人は朝早く起きれる。\r\n"}})
        found = client.diagnostics(uri, timeout=60, where=lambda ds: any(d["code"] == "ra-nuki" for d in ds))
        (d,) = [d for d in found if d["code"] == "ra-nuki"]
        if d["range"]["start"] != {"line": 2, "character": 10}:
            failures.append(f"ra-nuki at {d['range']}")
        actions = client.request("textDocument/codeAction", {"textDocument": {"uri": uri}, "range": d["range"],
                                                             "context": {"diagnostics": [d]}})
        if not any(a.get("edit") and "起きられる" in a["title"] for a in actions.get("result", [])):
            failures.append(f"no quick fix: {actions}")
        status = client.close()
        if status != 0:
            failures.append(f"exit status {status} after shutdown and exit")
        if client.stray:
            failures.append(f"not protocol on standard output: {client.stray[:3]}")
    except (TimeoutError, EOFError) as e:
        failures.append(str(e))
    finally:
        wine.stop()
    return report("brevita-check.exe --lsp", failures)


def report(what, failures):
    """Prints each failure and a last line; the exit status."""
    for failure in failures:
        print("FAIL", failure)
    print(f"{what}:", "FAILED" if failures else "OK")
    return 1 if failures else 0


def run_dictionary_check():
    exe = os.path.join(BUILD, "brevita-check.exe")
    wine = Wine()
    failures = []
    try:
        done = wine.run(os.path.join(BUILD, "tests", "dictionary_tests.exe"), timeout=120)
        sys.stdout.write(done.stdout.decode("utf-8", "replace"))
        if done.returncode != 0:
            failures.append(f"dictionary_tests.exe: exit {done.returncode}")
        with tempfile.TemporaryDirectory() as directory:
            team, broken = os.path.join(directory, "prh.yml"), os.path.join(directory, "broken.yml")
            with open(team, "w", encoding="utf-8") as f:
                f.write("version: 1\nrules:\n  - expected: デフォルト\n    pattern: ディフォルト\n"
                        "  - expected: （$1）\n    pattern: /\\(([^)]+)\\)/\n  - expected: jQuery\n")
            with open(broken, "w", encoding="utf-8") as f:
                f.write("rules:\n  - expected: a\n    pattern: /(b/\n")
            text = "ディフォルトのＪＱＵＥＲＹ(予備)。\n".encode()
            done = wine.run(exe, "--local", "--dict", windows_path(team), "--fix", cwd=directory, stdin=text)
            if (done.returncode, done.stdout) != (1, "デフォルトのjQuery（予備）。\n".encode()):
                failures.append(f"--dict --fix: exit {done.returncode}, {done.stdout.decode('utf-8', 'replace')!r}")
            done = wine.run(exe, "--local", "--dict", windows_path(broken), cwd=directory, stdin="ｶﾅです。".encode())
            stderr, stdout = done.stderr.decode("utf-8", "replace"), done.stdout.decode("utf-8", "replace")
            if done.returncode != 2 or windows_path(broken) + ":3: " not in stderr or "[hankaku-kana]" not in stdout:
                failures.append(f"broken dictionary: exit {done.returncode}, {stderr!r}, {stdout!r}")
    finally:
        wine.stop()
    return report("dictionary on Windows", failures)


def font_notice_pixels(desktop, window, width):
    """How many pixels of the top rows have the colour of the line that says no Japanese font is installed."""
    connection = display.Display(desktop.name)
    try:
        target = connection.create_resource_object("window", int(window))
        image = target.get_image(0, 0, width, 60, X.ZPixmap, 0xFFFFFFFF).data
    finally:
        connection.close()
    return sum(1 for i in range(0, len(image), 4) if all(abs(image[i + 2 - k] - FONT_NOTICE[k]) <= 24 for k in range(3)))


def in_bare_prefix(what, check):
    """Runs check(wine, folder, started) -> failures in a prefix of its own under `folder`, made with a fontconfig
    that lists no font at all (Wine registers the fonts fontconfig shows it when a prefix is made, and keeps them):
    a Windows without a Japanese font. Programs put in `started` are ended after it. The exit status."""
    folder = tempfile.mkdtemp()
    conf = os.path.join(folder, "fonts.conf")
    with open(conf, "w") as f:
        f.write(f'<?xml version="1.0"?>\n<fontconfig><cachedir>{folder}/cache</cachedir></fontconfig>\n')
    wine = Wine()
    wine.env.update({"WINEPREFIX": os.path.join(folder, "prefix"), "FONTCONFIG_FILE": conf})
    failures, started = [], []
    try:
        done = wine.run("wineboot", "-i", timeout=150)
        if not os.path.isdir(os.path.join(folder, "prefix", "drive_c", "windows")):
            failures.append("wineboot: " + done.stderr.decode(errors="replace")[-2000:])
        else:
            failures += check(wine, folder, started)
    finally:
        for program in started:
            if program.poll() is None:
                program.kill()
                program.wait()
        wine.stop()
        shutil.rmtree(folder, ignore_errors=True)
    return report(what, failures)


def start_window(wine, folder, started, **env):
    program = wine.start(os.path.join(BUILD, "BrevitaProof.exe"), cwd=folder,
                         extra_env={"BREVITA_API_HOST": "127.0.0.1:1", "BREVITA_HOME": folder, **env})
    started.append(program)
    return program


def chooses_the_sans_face(wine, folder, started):
    # A Mincho face that comes first, and a gothic one whose name is in no list of the program's: the gothic one.
    failures = []
    wine.run("wineserver", "-w", timeout=60)  # the prefix's registry on disk before the fonts are added
    fonts = os.path.join(folder, "prefix", "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    # Installed as Windows has them: the file in Fonts and a value under the Fonts key (which is what DirectWrite
    # lists), the Mincho one first.
    for family, name in (("Noto Serif CJK JP", "a-mincho.ttc"), ("VL Gothic", "z-gothic.ttf")):
        source = subprocess.run(["fc-match", "-f", "%{file}", family], capture_output=True, text=True).stdout
        shutil.copyfile(source, os.path.join(fonts, name))
        done = wine.run("reg", "add", r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts", "/v",
                        f"{family} (TrueType)", "/t", "REG_SZ", "/d", name, "/f")
        if done.returncode != 0:
            failures.append(f"reg add {family}: " + done.stderr.decode(errors="replace"))
    wine.run("wineserver", "-w", timeout=60)
    report_file = os.path.join(folder, "font.txt")
    start_window(wine, folder, started, BREVITA_FONT_REPORT=windows_path(report_file))
    try:
        wait_for(lambda: os.path.exists(report_file) and os.path.getsize(report_file) > 0, 60,
                 "the font the window chose")
        family, _, path = open(report_file, encoding="utf-8").read().strip().partition("\t")
        if not family.startswith("VL Gothic") or not path.lower().endswith("z-gothic.ttf"):
            failures.append(f"chose {family!r} ({path}), not the gothic face")
    except AssertionError as e:
        failures.append(str(e))
    return failures


def says_no_japanese_font(wine, folder, started):
    start_window(wine, folder, started)
    window = wine.desktop.find_window("brevitaproof.exe", timeout=60)
    geometry = wine.desktop.run("xdotool", "getwindowgeometry", "--shell", window).stdout.decode()
    width = int(dict(line.split("=") for line in geometry.split())["WIDTH"])
    failures = []
    try:
        wait_for(lambda: font_notice_pixels(wine.desktop, window, width) > 200, 60, "the missing-font line")
    except AssertionError as e:
        failures.append(str(e))
    wine.desktop.screenshot(os.path.join(BUILD, "wine-no-font.png"))
    return failures


class Window(unittest.TestCase, WindowUser):
    """The Windows program on screen, driven like a user: it draws, checks through WinHTTP, and Alt+F4 ends it
    with exit code 0, also while a request is still out."""

    @classmethod
    def setUpClass(cls):
        cls.service = TestService(SERVICE, CA_DIR)
        cls.wine = Wine()
        cls.desktop = cls.wine.desktop

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()
        cls.service.stop()

    def setUp(self):
        self.service.reset()
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaWineKey")
        host = {"BREVITA_API_HOST": f"127.0.0.1:{self.service.port}"}
        self.program = self.wine.start(os.path.join(BUILD, "BrevitaProof.exe"), cwd=self.dir.name, extra_env=host)
        self.window = self.desktop.find_window("brevitaproof.exe", timeout=60)  # Wine's X11 class
        geometry = self.desktop.run("xdotool", "getwindowgeometry", "--shell", self.window).stdout.decode()
        size = dict(line.split("=") for line in geometry.split())
        self.width, self.height = int(size["WIDTH"]), int(size["HEIGHT"])
        self.editor = (self.width // 4, self.height // 2)
        self.advice = (self.width * 3 // 4, self.height // 2)
        self.check = (115, self.height - 30)  # under the editor
        wait_for(lambda: self.copy_advice() == WELCOME, 60, "the welcome text", seen=self.copy_advice)

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.dir.cleanup()

    def close_and_wait(self):
        self.desktop.key("alt+F4")
        started = time.monotonic()
        code = self.program.wait(timeout=30)
        return code, time.monotonic() - started

    def test_draws_checks_and_closes(self):
        self.desktop.screenshot(os.path.join(BUILD, "wine-window.png"))

        def checked():
            self.click(self.check)
            return self.copy_advice() == EMPTY_MANUSCRIPT
        wait_for(checked, 30, "the empty-manuscript text", seen=self.copy_advice)

        manuscript = "吾輩は猫である。名前わまだ無い。𠮷"
        advice = "「名前わ」は「名前は」の誤りです。"
        self.service.queue(advice_reply(advice))
        self.paste_manuscript(manuscript)
        self.press_check()
        wait_for(lambda: self.copy_advice() == advice, 30, "the advice", seen=self.copy_advice)
        self.desktop.screenshot(os.path.join(BUILD, "wine-window-advice.png"))
        request = self.service.requests()[0]
        self.assertEqual(request["headers"]["x-goog-api-key"], "AIzaWineKey")
        self.assertIn(json.dumps(manuscript, ensure_ascii=False)[1:-1] + '"', request["body"])

        code, _ = self.close_and_wait()
        self.assertEqual(code, 0)
        with open(os.path.join(self.dir.name, "imgui.ini")) as ini:
            self.assertIn("[Window][MainWIndow]", ini.read())

    def test_a_markdown_table_in_the_advice_is_drawn_as_a_grid(self):
        self.service.queue(advice_reply(self.TABLE_ADVICE))
        self.paste_manuscript("吾輩は猫である。名前わまだ無い。")
        self.press_check()
        wait_for(lambda: self.copy_advice() == self.TABLE_ADVICE, 30, "the advice", seen=self.copy_advice)
        spot = (self.advice[0], self.height * 7 // 8)  # below the advice's text: nothing stays selected
        self.click(spot)
        path = os.path.join(BUILD, "wine-grid.png")
        wait_for(lambda: self.grid_on_screen(path, spot, 4, 4), 30, "the table as a grid", seen=lambda: self.last)

    def test_finds_a_japanese_font_whatever_its_file_is_called(self):
        # Found through the system's font list (the planted files' names are in no list of the program's; Wine also
        # lists the host's fonts): no line about a missing font at the top.
        self.assertEqual(font_notice_pixels(self.desktop, self.window, self.width), 0)
        self.desktop.screenshot(os.path.join(BUILD, "wine-fonts.png"))

    def test_window_shows_the_program_icon(self):
        # Wine hands the window's icon to X as _NET_WM_ICON (width, height, then ARGB pixels, for each size). Ours
        # has the red check; without it the window would show Wine's own logo.
        connection = display.Display(self.desktop.name)
        try:
            window = connection.create_resource_object("window", int(self.window))
            atom = connection.intern_atom("_NET_WM_ICON")
            icon = wait_for(lambda: window.get_full_property(atom, X.AnyPropertyType), 20, "the window's icon")
            values = list(icon.value)
        finally:
            connection.close()
        sizes, red = [], 0
        while len(values) >= 2:
            width, height = values[0], values[1]
            pixels, values = values[2:2 + width * height], values[2 + width * height:]
            sizes.append((width, height))
            red += sum(1 for argb in pixels if argb >> 24 > 200 and abs((argb >> 16 & 255) - 210) <= 20
                       and abs((argb >> 8 & 255) - 58) <= 20 and abs((argb & 255) - 44) <= 20)  # the check's red
        self.assertTrue(sizes, "an empty icon")
        self.assertGreater(red, 30, f"no red check in the icon's sizes {sizes}")  # about 47 pixels at 32 × 32

    def test_typed_text_arrives_whole(self):
        # Typed characters reach the window as WM_CHAR; those outside the system's code page (Wine's is a Western
        # one here) must arrive whole too.
        text = "校正あア𠮷é"

        def typed():
            self.click(self.editor)
            self.desktop.key("ctrl+a")
            self.desktop.key("Delete")
            posted = self.wine.run(os.path.join(BUILD, "tests", "post_chars.exe"), *(f"{ord(c):x}" for c in text))
            self.assertEqual(posted.returncode, 0, posted.stderr)
            return self.copy_from(self.editor) == text
        wait_for(typed, 30, "the typed text in the editor", seen=lambda: self.copy_from(self.editor))

    def test_change_view_reverts_an_edit_after_the_check(self):
        manuscript, edited = "吾輩は猫である。名前はまだ無い。", "吾輩は犬である。名前はまだ無い。"
        self.service.queue(advice_reply("よい文章です。"))
        self.paste_manuscript(manuscript)
        self.press_check()
        wait_for(lambda: self.copy_advice() == "よい文章です。", 30, "the advice", seen=self.copy_advice)
        self.paste_manuscript(edited)
        # 「変更の確認 (N)」 after the check's two modes (Wine's fonts place it), then the diff against the text the
        # check had: the deleted 猫 before the added 犬.
        switch, diff = (self.width // 2 + 430, 122), (self.width * 3 // 4, self.height // 3)
        wait_for(lambda: self.click(switch) or self.copy_from(diff) == "吾輩は猫犬である。名前はまだ無い。", 30,
                 "the diff", seen=lambda: self.copy_from(diff))
        self.desktop.screenshot(os.path.join(BUILD, "wine-window-changes.png"))
        revert_all = (self.width - 60, 160)  # 「すべて元に戻す」 at the right of the base choice
        wait_for(lambda: self.click(revert_all) or self.copy_from(self.editor) == manuscript, 30, "the text back",
                 seen=lambda: self.copy_from(self.editor))
        self.desktop.key("ctrl+z")
        wait_for(lambda: self.copy_from(self.editor) == edited, 30, "the revert undone",
                 seen=lambda: self.copy_from(self.editor))

    def test_close_during_a_slow_request(self):
        self.service.queue({**advice_reply("遅い返事"), "delay": 20})
        self.paste_manuscript("原稿です。")
        self.press_check()
        wait_for(lambda: self.copy_advice() == NOTICE, 20, "the notice", seen=self.copy_advice)
        code, seconds = self.close_and_wait()
        self.assertEqual(code, 0)
        self.assertLess(seconds, 5.0)  # not the 20 s the service takes
        self.assertTrue(os.path.exists(os.path.join(self.dir.name, "imgui.ini")))

    def killed_and_started_again(self, ini=None):
        """SIGKILL to the Windows program itself (the child of the time limit this test started), then a new start
        in the same folder (with `ini` as its imgui.ini); returns once the new window shows."""
        child = subprocess.run(["ps", "-o", "pid=", "--ppid", str(self.program.pid)], capture_output=True)
        for pid in child.stdout.split():
            os.kill(int(pid), signal.SIGKILL)
        self.program.wait(timeout=30)
        if ini:
            with open(os.path.join(self.dir.name, "imgui.ini"), "w") as file:
                file.write(ini)
        host = {"BREVITA_API_HOST": f"127.0.0.1:{self.service.port}"}
        self.program = self.wine.start(os.path.join(BUILD, "BrevitaProof.exe"), cwd=self.dir.name, extra_env=host)

        def new_window():  # the new process's (X may give it the old window's id)
            child = subprocess.run(["ps", "-o", "pid=", "--ppid", str(self.program.pid)], capture_output=True)
            for pid in child.stdout.split():
                done = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", pid.decode())
                if done.returncode == 0 and done.stdout.split():
                    return done.stdout.split()[0].decode()
            return None
        self.window = wait_for(new_window, 60, "the window of the new start")

    def test_a_suggestions_check_comes_back_after_a_kill(self):
        self.killed_and_started_again(ini="[Brevita][Settings]\nMode=suggestions\nListSplit=0.5\n")  # the list shown
        copy, apply_all = (self.width - 43, 124), (self.width * 752 // 1280, 162)  # コピー, すべて適用

        def advice():
            self.desktop.set_clipboard("")
            self.click(copy)
            return wait_for(self.desktop.clipboard, 2, "the copy", fail=False) or ""
        manuscript = "次の段落は以外と短い。\n𠮷野家で食べれる。"
        text = json.dumps({"summary": "総評", "suggestions": [
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"},
            {"category": "文法", "original": "食べれる", "replacement": "食べられる", "reason": "ら抜き言葉"}]},
            ensure_ascii=False)
        event = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}, "finishReason": "STOP"}]},
                           ensure_ascii=False)
        self.service.queue({"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n"})
        self.paste_manuscript(manuscript)
        self.press_check()
        wait_for(lambda: "## 指摘（2 件）" in advice(), 60, "the list", seen=self.desktop.clipboard)

        def kept():
            folder = os.path.join(self.dir.name, "drafts")
            for name in os.listdir(folder) if os.path.isdir(folder) else []:
                if name.startswith("draft-") and name.endswith(".txt"):
                    with open(os.path.join(folder, name), encoding="utf-8") as draft:
                        if len(json.loads(draft.readline()).get("suggestions", {}).get("items", [])) == 2:
                            return True
            return False
        wait_for(kept, 20, "the list in the draft")
        self.killed_and_started_again()
        wait_for(lambda: self.copy_from(self.editor) == manuscript, 30, "the manuscript again",
                 seen=lambda: self.copy_from(self.editor))
        restored = wait_for(lambda: "## 指摘（2 件）" in advice() and self.desktop.clipboard(), 60,
                            "the list again after the kill", seen=self.desktop.clipboard)
        self.assertIn("「以外と」 → 「意外と」", restored)

        def applied():
            self.click(apply_all)
            return self.copy_from(self.editor) == "次の段落は意外と短い。\n𠮷野家で食べられる。"
        wait_for(applied, 30, "the restored list applied", seen=lambda: self.copy_from(self.editor))


def long_article(variant=0):
    """About 4,000 characters in paragraphs, with local faults that have fixes (half-width kana, 全ての, ら抜き)."""
    text, n = "", 0
    while len(text.replace("\n", "")) < 4000:  # as the editor counts
        n += 1
        text += (f"第{n + variant}節。店の看板にはｶﾌｪと書かれていました。窓から富士山が見れる席に座りました。"
                 "全ての予定が合えば、また来週も行こうと思います。帰り道に小さな本屋にも寄りました。\n\n")
    return text


class ArticleStarts(unittest.TestCase, WindowUser):
    """A long article is where the lint workers run most: each start and each whole paste checks the whole text on
    a worker thread of its own, and each of those threads ends. Eight starts in a row, each with the article from
    the command line or as the draft of the last session, must take ten whole pastes and a すべて修正 and close
    with exit code 0."""

    @classmethod
    def setUpClass(cls):
        cls.wine = Wine()
        cls.desktop = cls.wine.desktop
        cls.service = None  # no request is made
        cls.article, cls.other = long_article(), long_article(1)
        with tempfile.TemporaryDirectory() as directory:
            done = cls.wine.run(os.path.join(BUILD, "brevita-check.exe"), "--local", "--fix", cwd=directory,
                                stdin=cls.article.encode())
        cls.fixed = done.stdout.decode()  # what the same rules fix in the same build, through the CLI

    @classmethod
    def tearDownClass(cls):
        cls.wine.stop()

    def start(self, directory, from_draft):
        with open(os.path.join(directory, "api_key.txt"), "w") as key:
            key.write("AIzaWineKey")
        with open(os.path.join(directory, "imgui.ini"), "w") as ini:
            ini.write("[Brevita][Settings]\nMode=suggestions\nListSplit=0.5\n")
        args = []
        if from_draft:  # what a session that ended without saving leaves: an unsaved manuscript's draft
            os.makedirs(os.path.join(directory, "drafts"))
            with open(os.path.join(directory, "drafts", "draft-earlier.txt"), "w", encoding="utf-8") as draft:
                draft.write(json.dumps({"path": "", "modified": True}) + "\n" + self.article)
        else:
            with open(os.path.join(directory, "article.txt"), "w", encoding="utf-8") as article:
                article.write(self.article)
            args = ["article.txt"]
        self.program = self.wine.start(os.path.join(BUILD, "BrevitaProof.exe"), *args, cwd=directory,
                                       extra_env={"BREVITA_API_HOST": "127.0.0.1:1"})
        self.window = self.desktop.find_window("brevitaproof.exe", timeout=60)
        geometry = self.desktop.run("xdotool", "getwindowgeometry", "--shell", self.window).stdout.decode()
        size = dict(line.split("=") for line in geometry.split())
        width, height = int(size["WIDTH"]), int(size["HEIGHT"])
        self.editor = (width // 4, height // 2)
        self.fix_all = (width // 2 + FIX_ALL_FROM_MIDDLE[0], height // 2 + FIX_ALL_FROM_MIDDLE[1])

    def alive(self, what):
        code = self.program.poll()
        if code is not None:
            self.fail(f"the program ended with exit code {code:#x} {what}")

    def shows(self, text, what):
        """The editor holds `text`; fails at once if the program has ended."""
        self.alive(what)
        return self.copy_from(self.editor) == text

    def tearDown(self):
        if getattr(self, "program", None) and self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def test_eight_starts_with_a_long_article(self):
        self.assertIn("カフェ", self.fixed)
        self.assertNotIn("ｶﾌｪ", self.fixed)
        for start in range(8):
            from_draft = start % 2 == 1
            how = f"start {start + 1}, " + ("from a draft" if from_draft else "from the command line")
            with tempfile.TemporaryDirectory() as directory:
                self.start(directory, from_draft)
                wait_for(lambda: self.shows(self.article, how), 60, f"the article ({how})",
                         seen=lambda: self.copy_from(self.editor)[:80])
                for paste in range(10):
                    try:
                        self.paste_manuscript(self.other if paste % 2 == 0 else self.article)
                    finally:
                        self.alive(f"at paste {paste + 1} ({how})")

                # Pressed until the whole check has listed the fixes; the editor has the keyboard after each copy.
                def fixed():
                    self.click(self.fix_all)
                    return self.shows(self.fixed, f"at すべて修正 ({how})")
                wait_for(fixed, 60, f"the article with all local fixes ({how})",
                         seen=lambda: self.copy_from(self.editor)[:80])
                self.desktop.key("alt+F4")
                self.assertEqual(self.program.wait(timeout=30), 0, how)


if __name__ == "__main__":
    step = sys.argv[2]
    if step == "prefix":
        make_prefix()
    elif step == "client":
        sys.exit(run_client_tests())
    elif step == "markdown":
        sys.exit(run_markdown_tests())
    elif step == "local":
        sys.exit(run_local_check())
    elif step == "fixdiff":
        sys.exit(run_fix_diff())
    elif step == "dictionary":
        sys.exit(run_dictionary_check())
    elif step == "lsp":
        sys.exit(run_language_server())
    elif step == "nofont":
        sys.exit(in_bare_prefix("no Japanese font", says_no_japanese_font))
    elif step == "fontchoice":
        sys.exit(in_bare_prefix("sans over serif", chooses_the_sans_face))
    elif step == "words":
        sys.exit(run_lint_words_tests())
    elif step == "article":
        unittest.main(argv=sys.argv[:1] + ["ArticleStarts"], verbosity=2)
    else:
        unittest.main(argv=sys.argv[:1] + (sys.argv[3:] or ["Window"]), verbosity=2)  # further arguments: which tests

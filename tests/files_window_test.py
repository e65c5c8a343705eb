"""Files in the real window on a virtual display: the draft after a kill, two windows, a CP932 file from the
command line, the in-window chooser, and the desktop's chooser through a portal on a private D-Bus."""
import json
import os
import pathlib
import queue
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from window_user import WindowUser  # noqa: E402

PROGRAM = os.path.abspath(sys.argv[1])
FAKE_PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "support", "fake_portal.py")
WELCOME = "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。"


class Files(unittest.TestCase, WindowUser):
    editor, advice = (300, 400), (960, 400)

    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        self.home = self.folder("home")
        self.programs = []

    def tearDown(self):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.root.cleanup()

    def folder(self, name):
        path = os.path.join(self.root.name, name)
        os.makedirs(path, exist_ok=True)
        return path

    def start(self, cwd, *args, bus=None, live=True):
        """Starts a window as a new user would: HOME set, no XDG or BREVITA_HOME variables. Its files are chosen
        in the window unless a private D-Bus is given, whose portal answers instead. Returns it once its editor
        answers (with live=False, once the window shows: a question at start takes every key)."""
        env = {k: v for k, v in self.desktop.env.items()
               if k not in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "BREVITA_HOME", "DBUS_SESSION_BUS_ADDRESS")}
        env["HOME"] = self.home
        env.setdefault("BREVITA_API_HOST", "127.0.0.1:9")  # nothing here asks the service: a closed loopback port
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        else:
            env["BREVITA_FILE_CHOOSER"] = "window"  # a portal on the desktop running the tests never answers
        program = subprocess.Popen([PROGRAM, *args], cwd=cwd, env=env)
        self.programs.append(program)

        def found():
            done = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid))
            return done.stdout.split()[0].decode() if done.returncode == 0 and done.stdout.split() else None
        self.window = wait_for(found, 30, "the window")
        # The screen is live once its advice text can be copied out.
        if live:
            wait_for(lambda: self.copy_advice() == WELCOME, 20, "the welcome text")
        return program

    def editor_text(self):
        return self.copy_from(self.editor)

    def assertEditorShows(self, text):
        wait_for(lambda: self.editor_text() == text, 10, repr(text), seen=self.editor_text)

    def title(self):
        return self.desktop.run("xdotool", "getwindowname", self.window).stdout.decode().strip()

    def drafts(self):
        folder = os.path.join(self.home, ".local", "state", "brevita", "drafts")
        texts = []
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            if name.startswith("draft-") and name.endswith(".txt"):
                with open(os.path.join(folder, name), "rb") as draft:
                    texts.append(draft.read().decode().split("\n", 1)[1])
        return texts

    def kill(self, program):
        program.send_signal(signal.SIGKILL)
        program.wait()

    def test_a_killed_window_loses_nothing_it_had_for_two_seconds(self):
        manuscript = "吾輩は猫である。\n名前はまだ無い。𠮷\n\n  どこで生れたか　とんと見当がつかぬ。 "
        first = self.start(self.folder("empty"))
        self.paste_manuscript(manuscript)
        wait_for(lambda: manuscript in self.drafts(), 5, "the draft", seen=self.drafts)
        self.kill(first)

        self.start(self.folder("elsewhere"))
        self.assertEditorShows(manuscript)
        self.assertEqual(os.listdir(self.folder("empty")), [])  # nothing written where it was started
        self.assertEqual(os.stat(os.path.join(self.home, ".config", "brevita")).st_mode & 0o777, 0o700)

    def test_two_windows_keep_their_own_drafts(self):
        cwd = self.folder("work")
        first = self.start(cwd)
        self.paste_manuscript("一つ目の窓")
        wait_for(lambda: "一つ目の窓" in self.drafts(), 5, "the first draft", seen=self.drafts)
        second = self.start(cwd)
        self.assertEditorShows("")  # the first window's draft is its own
        self.paste_manuscript("二つ目の窓")
        wait_for(lambda: "二つ目の窓" in self.drafts(), 5, "the second draft", seen=self.drafts)
        self.assertIn("一つ目の窓", self.drafts())
        self.kill(first)
        self.kill(second)

        third = self.start(cwd)
        self.assertEditorShows("二つ目の窓")  # the newest
        fourth = self.start(cwd)
        self.assertEditorShows("一つ目の窓")  # the newest nobody holds
        self.kill(fourth)
        self.kill(third)
        self.assertEqual(sorted(self.drafts()), ["一つ目の窓", "二つ目の窓"])

    def test_a_cp932_file_from_the_command_line_saves_back_as_it_was(self):
        cwd = self.folder("articles")
        path = os.path.join(cwd, "article.txt")
        original = "吾輩は猫である。\r\n名前はまだ無い。\r\n".encode("cp932")
        with open(path, "wb") as article:
            article.write(original)
        self.start(cwd, "article.txt")
        self.assertEditorShows("吾輩は猫である。\n名前はまだ無い。\n")
        self.assertEqual(self.title(), "article.txt - Brevita Article Proofreading (Rev2)")

        inode = os.stat(path).st_ino
        self.desktop.key("ctrl+s")
        wait_for(lambda: os.stat(path).st_ino != inode, 10, "the file replaced")
        with open(path, "rb") as article:
            self.assertEqual(article.read(), original)

        self.click(self.editor)
        self.desktop.key("ctrl+End")
        self.desktop.run("xdotool", "type", "--delay", "50", "end")
        wait_for(lambda: self.title().startswith("*article.txt"), 10, "the modified mark", seen=self.title)
        self.desktop.key("ctrl+s")
        wait_for(lambda: not self.title().startswith("*"), 10, "the mark gone", seen=self.title)
        with open(path, "rb") as article:
            self.assertEqual(article.read(), original + b"end")

    def test_the_chooser_opens_and_saves_as(self):
        cwd = self.folder("notes")
        source = os.path.join(cwd, "note.md")
        with open(source, "wb") as note:
            note.write("\ufeff# 見出し\n本文\n".encode())
        self.start(self.folder("empty"))
        self.click(self.editor)
        self.desktop.key("ctrl+o")
        self.choose(source, lambda: self.title().startswith("note.md"))
        self.assertEditorShows("# 見出し\n本文\n")

        self.desktop.key("ctrl+shift+s")
        target = os.path.join(cwd, "copy.md")
        self.choose(target, lambda: os.path.exists(target))
        with open(target, "rb") as copy:
            self.assertEqual(copy.read(), "\ufeff# 見出し\n本文\n".encode())
        wait_for(lambda: self.title().startswith("copy.md"), 10, "the new name", seen=self.title)

    def test_the_desktops_chooser_through_the_portal(self):
        cwd = self.folder("desk")
        source = os.path.join(cwd, "机の 原稿.txt")
        with open(source, "wb") as article:
            article.write("机の上の原稿\n".encode())
        portal = self.start_portal()
        program = self.start(self.folder("empty"), bus=portal.address)

        call = portal.call(lambda: self.desktop.key("ctrl+o"))
        self.assertEqual((call["method"], call["title"]), ("OpenFile", "ファイルを開く"))
        self.assertTrue(call["parent"].startswith("x11:"), call["parent"])
        self.assertTrue(call["options"]["modal"])
        # While the desktop's dialog is up the window goes on drawing and answering.
        self.assertEqual(self.copy_advice(), WELCOME)
        portal.answer(0, pathlib.Path(source).as_uri())
        wait_for(lambda: self.title().startswith("机の 原稿.txt - "), 10, "the file's name", seen=self.title)
        self.assertEditorShows("机の上の原稿\n")

        call = portal.call(lambda: self.desktop.key("ctrl+shift+s"))
        self.assertEqual(call["method"], "SaveFile")
        self.assertEqual((call["options"]["current_name"], call["options"]["current_folder"]),
                         ("机の 原稿.txt", cwd + "\0"))
        target = os.path.join(cwd, "写し.txt")
        portal.answer(0, pathlib.Path(target).as_uri())
        wait_for(lambda: os.path.exists(target), 10, "the copy")
        with open(target, "rb") as copy:
            self.assertEqual(copy.read(), "机の上の原稿\n".encode())

        # Closing the window closes the desktop's dialog it left open.
        call = portal.call(lambda: self.desktop.key("ctrl+o"))
        self.desktop.close_window(self.window)
        self.assertEqual(program.wait(timeout=10), 0)
        self.assertEqual(portal.event(), {"closed": call["handle"]})

    def start_portal(self):
        """A private session bus and a fake portal on it; both end with the test."""
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(bus.stdout.close)
        self.addCleanup(bus.wait)
        self.addCleanup(bus.terminate)
        address = bus.stdout.readline().decode().strip()
        portal = subprocess.Popen([sys.executable, FAKE_PORTAL], env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": address},
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(portal.stdout.close)
        self.addCleanup(portal.wait)
        self.addCleanup(portal.stdin.close)
        events = queue.Queue()
        threading.Thread(target=lambda: [events.put(json.loads(line)) for line in portal.stdout], daemon=True).start()
        test = self

        class Portal:
            def event(self, timeout=10):
                try:
                    return events.get(timeout=timeout)
                except queue.Empty:
                    raise AssertionError(f"the portal heard nothing in {timeout} s") from None

            def call(self, press):
                """Presses until the portal is asked (a key sent before the window has the focus is lost; while
                the dialog is up the window asks no second time)."""
                def asked():
                    press()
                    try:
                        return events.get(timeout=2)
                    except queue.Empty:
                        return None
                return wait_for(asked, 20, "a call to the portal")

            def answer(self, code, uri):
                portal.stdin.write((json.dumps({"code": code, "uris": [uri]}) + "\n").encode())
                portal.stdin.flush()

        handle = Portal()
        handle.address = address
        test.assertEqual(handle.event(), {"ready": True})
        return handle

    def choose(self, path, chosen):
        """Puts a path into the open chooser's field and confirms it, until `chosen` holds. The field takes the
        keyboard a frame after the chooser opens; until then the keys reach nothing (the chooser is modal)."""
        self.desktop.set_clipboard(path)

        def attempt():
            for chord in ("ctrl+a", "ctrl+v", "Return"):
                self.desktop.key(chord)
            return wait_for(chosen, 2, "the choice", fail=False)
        wait_for(attempt, 20, f"{path} chosen")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""The real program in a real window on a virtual display, driven like a user: clipboard, mouse, keys."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import wait_for  # noqa: E402
from window_user import ServiceAndDesktop, Shot, WindowUser, advice_reply  # noqa: E402

PROGRAM, SCRIPT, BUILD = (os.path.abspath(arg) for arg in sys.argv[1:4])

WELCOME = "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。"
NOTICE = "校正中... AIに問い合わせています..."


class Window(ServiceAndDesktop, unittest.TestCase, WindowUser):
    service_script = SCRIPT

    # Places in the window (1280 x 800 client area): inside the editor, inside the advice, on the check button.
    editor, advice, check = (300, 400), (960, 400), (115, 770)

    def setUp(self):
        self.service.reset()
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaWindowKey")
        self.start()

    def start(self):
        env = {**self.service.env(), **self.desktop.env, "XDG_CONFIG_HOME": self.dir.name,
               "XDG_STATE_HOME": self.dir.name}
        self.program = subprocess.Popen([PROGRAM], cwd=self.dir.name, env=env)
        self.window = self.desktop.find_window("BrevitaProofApp")
        # The screen is live once its advice text can be copied out.
        wait_for(lambda: self.copy_advice() == WELCOME, 20, "the welcome text")

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.dir.cleanup()

    def close_and_wait(self, timeout):
        self.desktop.close_window(self.window)
        started = time.monotonic()
        code = self.program.wait(timeout=timeout)
        return code, time.monotonic() - started

    def test_check_through_the_clipboard(self):
        self.desktop.screenshot(os.path.join(BUILD, "window-first-frame.png"))
        manuscript = "吾輩は猫である。名前わまだ無い。\nどこで生れたかとんと見当がつかぬ。𠮷"
        advice = "1. 「名前わ」は「名前は」の誤りです。\n2. 読点の位置を見直しましょう。"
        self.service.queue(advice_reply(advice))
        self.paste_manuscript(manuscript)
        self.press_check()
        wait_for(lambda: self.copy_advice() == advice, 20, "the advice", seen=self.copy_advice)
        self.desktop.screenshot(os.path.join(BUILD, "window-advice.png"))

        requests = self.service.requests()
        self.assertEqual(len(requests), 1)
        self.assertIn(json.dumps(manuscript, ensure_ascii=False)[1:-1] + '"', requests[0]["body"])
        self.assertEqual(requests[0]["headers"]["x-goog-api-key"], "AIzaWindowKey")

        code, _ = self.close_and_wait(10)
        self.assertEqual(code, 0)
        with open(os.path.join(self.dir.name, "imgui.ini")) as ini:
            settings = ini.read()
        self.assertIn("[Window][MainWIndow]", settings)
        self.assertIn("[Table]", settings)

    def test_close_during_a_slow_request(self):
        self.service.queue({"stall": True})  # never answers
        self.paste_manuscript("原稿です。")
        self.press_check()
        wait_for(lambda: self.copy_advice() == NOTICE, 10, "the notice")
        # The window keeps answering while the service takes its time.
        for _ in range(2):
            self.assertEqual(self.copy_advice(), NOTICE)
        # It closes without waiting for the reply (how fast is for bench/: the machine may be busy here).
        code, _ = self.close_and_wait(30)
        self.assertEqual(code, 0)
        self.assertTrue(os.path.exists(os.path.join(self.dir.name, "imgui.ini")))


    def test_a_long_line_wraps_inside_each_pane(self):
        line = ("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。" * 13)[:400]
        advice = ("「名前わ」は「名前は」の誤りです。読点の位置を見直しましょう。" * 14)[:400]
        self.service.queue(advice_reply(advice))
        self.paste_manuscript(line)
        self.press_check()
        wait_for(lambda: self.copy_advice() == advice, 20, "the advice", seen=self.copy_advice)
        self.click((self.check[0] + 200, self.check[1]))  # away from both panes
        wait_for(lambda: self.rows_on_screen() is not None, 10, "both panes wrapped", seen=lambda: self.last)
        left, right = self.last
        self.assertGreaterEqual(left, 5)
        self.assertGreaterEqual(right, 5)

    def rows_on_screen(self):
        shot = Shot(self.desktop, self.window, os.path.join(BUILD, "window-wrapped.png"))
        self.last = []
        for spot in ((self.editor[0], 700), (self.advice[0], 700)):
            left, top, right, bottom = shot.pane(*spot)
            self.last.append(shot.text_rows(left, top, right, bottom))
            # Nothing under the scrollbar or past the pane's right border.
            if shot.ink_in(right, top, right + 24, bottom):
                return None
        return self.last if min(self.last) >= 5 else None

    def test_a_markdown_table_in_the_advice_is_drawn_as_a_grid(self):
        self.service.queue(advice_reply(self.TABLE_ADVICE))
        self.paste_manuscript("吾輩は猫である。名前わまだ無い。")
        self.press_check()
        wait_for(lambda: self.copy_advice() == self.TABLE_ADVICE, 20, "the advice", seen=self.copy_advice)
        self.click((self.advice[0], 700))  # below the advice's text: nothing stays selected
        # Three columns between four borders; the header and two rows between four lines; text in every column.
        path = os.path.join(BUILD, "window-grid.png")
        wait_for(lambda: self.grid_on_screen(path, (self.advice[0], 700), 4, 4), 10, "the table as a grid",
                 seen=lambda: self.last)

    def test_the_manuscript_round_trips_byte_exact(self):
        # (Line breaks are the editor's LF: a pasted CR LF becomes LF, and the file's own are written on save.)
        manuscript = "一行目\n\tタブの後\n𠮷野家で🙂を食べた。e\u0301\n\n最後の行"
        self.service.queue(advice_reply("ok"))
        self.paste_manuscript(manuscript)  # pasted, then copied back out equal
        self.press_check()
        wait_for(lambda: self.copy_advice() == "ok", 20, "the advice")
        self.assertEqual(self.copy_from(self.editor), manuscript)
        body = json.loads(self.service.requests()[0]["body"])
        self.assertTrue(body["contents"][0]["parts"][0]["text"].endswith(manuscript))


    def paste_into_field(self, text):
        """The find bar's field with the keyboard: its text replaced through the clipboard."""
        self.desktop.set_clipboard(text)
        self.desktop.key("ctrl+a")
        self.desktop.key("ctrl+v")

    def test_replace_all_is_one_undo_step(self):
        manuscript = "サーバを再起動した。\nサーバ室と\tサーバー、\n最後もサーバ。"
        replaced = manuscript.replace("サーバ", "サーバー")  # the program's too: サーバー holds サーバ

        def replaced_all():
            self.desktop.key("Escape")  # a bar an earlier try left open
            self.paste_manuscript(manuscript)
            self.desktop.key("ctrl+h")
            self.paste_into_field("サーバ")
            self.desktop.key("Tab")
            self.paste_into_field("サーバー")
            self.desktop.key("ctrl+alt+Return")
            return wait_for(lambda: self.copy_from(self.editor) == replaced, 5, "every match replaced", fail=False)
        wait_for(replaced_all, 60, "every match replaced", seen=lambda: self.copy_from(self.editor))
        self.desktop.screenshot(os.path.join(BUILD, "window-replaced.png"))
        self.desktop.key("ctrl+z")  # in the editor, where copying left the keyboard
        wait_for(lambda: self.copy_from(self.editor) == manuscript, 10, "the manuscript back byte for byte",
                 seen=lambda: self.copy_from(self.editor))

    def editor_rows(self):
        shot = Shot(self.desktop, self.window, os.path.join(BUILD, "window-text-size.png"))
        return shot.text_rows(*shot.pane(self.editor[0], 700))

    def test_text_size_steps_survive_a_restart_and_reset(self):
        paragraph = "吾輩は猫である。名前はまだ無い。" * 12
        self.paste_manuscript(paragraph)
        usual = self.editor_rows()
        self.assertGreaterEqual(usual, 3)
        for _ in range(3):
            self.desktop.key("ctrl+plus")
        larger = wait_for(lambda: self.editor_rows() > usual and self.editor_rows(), 10, "more rows",
                          seen=self.editor_rows)
        code, _ = self.close_and_wait(10)
        self.assertEqual(code, 0)
        with open(os.path.join(self.dir.name, "imgui.ini")) as ini:
            self.assertIn("FontSize=24\n", ini.read())

        self.start()
        self.paste_manuscript(paragraph)
        wait_for(lambda: self.editor_rows() == larger, 10, "the larger text again", seen=self.editor_rows)
        self.desktop.key("ctrl+0")
        wait_for(lambda: self.editor_rows() == usual, 10, "the usual size again", seen=self.editor_rows)


class NoDisplay(unittest.TestCase):
    def test_exits_1_with_a_reason(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as directory:
            done = subprocess.run([PROGRAM], cwd=directory, env=env, capture_output=True, timeout=20)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.decode().strip().splitlines()), 1, done.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

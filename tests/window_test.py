"""The real program in a real window on a virtual display, driven like a user: clipboard, mouse, keys."""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from service_client import TestService  # noqa: E402

PROGRAM, SCRIPT, BUILD = (os.path.abspath(arg) for arg in sys.argv[1:4])

WELCOME = "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。"
NOTICE = "校正中... AIに問い合わせています..."
# Places in the window (1280 x 800 client area): inside the editor, on the check button, inside the advice.
EDITOR, CHECK, ADVICE = (300, 400), (115, 770), (960, 400)


def advice_reply(text):
    # The window streams its advice: one server-sent event.
    event = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}}]}, ensure_ascii=False)
    return {"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n"}


class Window(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = TestService(SCRIPT)
        cls.desktop = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()
        cls.service.stop()

    def setUp(self):
        self.service.reset()
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaWindowKey")
        env = {**self.service.env(), **self.desktop.env}
        self.program = subprocess.Popen([PROGRAM], cwd=self.dir.name, env=env)
        self.window = self.desktop.find_window("BrevitaProofApp")
        # The screen is live once its advice text can be copied out.
        wait_for(lambda: self.copy_advice() == WELCOME, 20, "the welcome text")

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.dir.cleanup()

    def click(self, place):
        self.desktop.click(self.window, *place)

    def copy_from(self, place):
        self.desktop.set_clipboard("")
        self.click(place)
        self.desktop.key("ctrl+a")
        self.desktop.key("ctrl+c")
        return self.desktop.clipboard()

    def copy_advice(self):
        return self.copy_from(ADVICE)

    def paste_manuscript(self, text):
        # A synthetic key can arrive before the click has focused the editor: paste until it is there.
        def pasted():
            self.desktop.set_clipboard(text)
            self.click(EDITOR)
            self.desktop.key("ctrl+a")
            self.desktop.key("ctrl+v")
            return self.copy_from(EDITOR) == text
        wait_for(pasted, 20, "the manuscript in the editor")

    def press_check(self):
        # Pressed again only while the service has not seen the request.
        def pressed():
            self.click(CHECK)
            return wait_for(lambda: self.service.requests(), 5, "the request", fail=False)
        wait_for(pressed, 20, "a request from the check button")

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
        self.service.queue({**advice_reply("遅い返事"), "delay": 10})
        self.paste_manuscript("原稿です。")
        self.press_check()
        wait_for(lambda: self.copy_advice() == NOTICE, 10, "the notice")
        # The window keeps answering while the service takes its time.
        for _ in range(2):
            self.assertEqual(self.copy_advice(), NOTICE)
        code, seconds = self.close_and_wait(10)
        self.assertEqual(code, 0)
        self.assertLess(seconds, 1.0)
        self.assertTrue(os.path.exists(os.path.join(self.dir.name, "imgui.ini")))


class NoDisplay(unittest.TestCase):
    def test_exits_1_with_a_reason(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as directory:
            done = subprocess.run([PROGRAM], cwd=directory, env=env, capture_output=True, timeout=20)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.decode().strip().splitlines()), 1, done.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

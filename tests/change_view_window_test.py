"""変更の確認 in the real window on a virtual display: after 「すべて適用」 of a suggestion list the view shows each
change (the deleted stretch beside what stands there now), 「元に戻す」 on one gives back exactly that stretch, Ctrl+Z
takes the revert back, and 「すべて元に戻す」 gives back the text as it was before the check."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from service_client import TestService  # noqa: E402
from window_user import WindowUser  # noqa: E402

PROGRAM, SCRIPT = (os.path.abspath(arg) for arg in sys.argv[1:3])


def suggestions_reply(suggestions):
    """The service's streamed reply for the suggestions check: the list as the model's JSON text."""
    text = json.dumps({"summary": "総評", "suggestions": suggestions}, ensure_ascii=False)
    event = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}, "finishReason": "STOP"}]},
                       ensure_ascii=False)
    return {"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n"}


class ChangeView(unittest.TestCase, WindowUser):
    # Places in the window (1280 x 800 client area, the suggestions list in the right pane).
    editor, check = (300, 400), (115, 770)
    apply_all = (752, 162)    # すべて適用, beside the list's count
    changes = (1008, 124)     # 「変更の確認 (N)」 in the advice pane's heading, after the check's two modes
    diff = (950, 350)         # the diff, read-only
    revert_all = (1212, 162)  # 「すべて元に戻す」 at the right of the base choice
    revert_third = (677, 612)  # 「元に戻す」 of the third change listed under the diff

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
        with open(os.path.join(self.dir.name, "imgui.ini"), "w") as ini:
            ini.write("[Brevita][Settings]\nMode=suggestions\nListSplit=0.5\n")
        env = {**self.service.env(), **self.desktop.env, "XDG_CONFIG_HOME": self.dir.name,
               "XDG_STATE_HOME": self.dir.name}
        self.program = subprocess.Popen([PROGRAM], cwd=self.dir.name, env=env)
        self.window = self.desktop.find_window("BrevitaProofApp")

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()
        self.dir.cleanup()

    def until_editor_shows(self, text, action=None):
        def shows():
            if action:
                action()
            return self.copy_from(self.editor) == text
        wait_for(shows, 20, repr(text), seen=lambda: self.copy_from(self.editor))

    def test_apply_all_then_revert_one_change_undo_it_and_revert_all(self):
        manuscript = "遠くまで行きました。\n\n　次の段落は以外と短い。\n𠮷野家で食べれる。"
        fixed = "遠くへ行きました。\n\n　次の段落は意外と短い。\n𠮷野家で食べられる。"
        self.service.queue(suggestions_reply([
            {"category": "文法", "original": "食べれる", "replacement": "食べられる", "reason": "ら抜き"},
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"},
            {"category": "冗長", "original": "遠くまで", "replacement": "遠くへ", "reason": "r"}]))
        self.paste_manuscript(manuscript)
        self.press_check()
        self.until_editor_shows(fixed, lambda: self.click(self.apply_all))

        # Each change in the diff: what went, struck through, before what came (copied as shown).
        shown = "遠くまでへ行きました。\n\n　次の段落は以意外と短い。\n𠮷野家で食べられる。"
        wait_for(lambda: self.click(self.changes) or self.copy_from(self.diff) == shown, 20, "the diff",
                 seen=lambda: self.copy_from(self.diff))
        # The last change listed: clicked again it would hit nothing, as the list is one shorter once it is back.
        self.until_editor_shows("遠くへ行きました。\n\n　次の段落は意外と短い。\n𠮷野家で食べれる。",
                                lambda: self.click(self.revert_third))
        self.desktop.key("ctrl+z")
        self.until_editor_shows(fixed)
        self.until_editor_shows(manuscript, lambda: self.click(self.revert_all))
        self.desktop.key("ctrl+z")
        self.until_editor_shows(fixed)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

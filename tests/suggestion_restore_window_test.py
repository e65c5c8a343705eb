"""A paid check outlives the window, in the real window on a virtual display: after a suggestions check the program
is killed (SIGKILL) and started again, and the list is there again: its advice text copies out, and すべて適用
applies it where it belongs in the restored text, edits since the check included."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import wait_for  # noqa: E402
from window_user import ServiceAndDesktop, WindowUser  # noqa: E402

import findings_window_test  # noqa: E402
from findings_window_test import PROGRAM, SCRIPT, suggestions_reply  # noqa: E402


class SuggestionRestore(ServiceAndDesktop, unittest.TestCase, WindowUser):
    # Places in the window (1280 x 800 client area, the suggestions list in the right pane).
    editor, check = (300, 400), (115, 770)
    apply_all = (752, 162)  # すべて適用, beside the list's count
    copy = (1237, 124)  # 「コピー」 in the advice pane's heading: the advice text, the list's own after a check

    service_script = SCRIPT

    def setUp(self):
        self.service.reset()
        self.dir = tempfile.TemporaryDirectory()
        self.programs = []
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaWindowKey")
        with open(os.path.join(self.dir.name, "imgui.ini"), "w") as ini:
            ini.write("[Brevita][Settings]\nMode=suggestions\nListSplit=0.5\n")

    def tearDown(self):
        for program in self.programs:
            if program.poll() is None:
                program.kill()
                program.wait()
        self.dir.cleanup()

    def start(self):
        env = {**self.service.env(), **self.desktop.env, "XDG_CONFIG_HOME": self.dir.name,
               "XDG_STATE_HOME": self.dir.name}
        program = subprocess.Popen([PROGRAM], cwd=self.dir.name, env=env)
        self.programs.append(program)

        def found():
            done = self.desktop.run("xdotool", "search", "--onlyvisible", "--pid", str(program.pid))
            return done.stdout.split()[0].decode() if done.returncode == 0 and done.stdout.split() else None
        self.window = wait_for(found, 30, "the window")
        return program

    def draft_header(self):
        """The header line of the draft the window keeps (the api_key.txt beside it keeps drafts here)."""
        folder = os.path.join(self.dir.name, "drafts")
        for name in os.listdir(folder) if os.path.isdir(folder) else []:
            if name.startswith("draft-") and name.endswith(".txt"):
                with open(os.path.join(folder, name), "rb") as draft:
                    return json.loads(draft.read().decode().split("\n", 1)[0])
        return None

    editor_text = findings_window_test.Applying.editor_text
    until_editor_shows = findings_window_test.Applying.until_editor_shows

    def advice_copied(self):
        self.desktop.set_clipboard("")
        self.click(self.copy)
        return wait_for(self.desktop.clipboard, 2, "the copy", fail=False) or ""

    def test_the_list_is_there_again_after_a_kill(self):
        manuscript = "次の段落は以外と短い。\n𠮷野家で食べれる。"
        self.service.queue(suggestions_reply([
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換です"},
            {"category": "文法", "original": "食べれる", "replacement": "食べられる", "reason": "ら抜き言葉"}]))
        first = self.start()
        self.paste_manuscript(manuscript)
        self.press_check()
        wait_for(lambda: "## 指摘（2 件）" in self.advice_copied(), 20, "the list", seen=self.desktop.clipboard)
        # Typed after the check: the list's places move with it, in the draft too.
        self.click(self.editor)
        self.desktop.key("ctrl+Home")
        self.desktop.key("Return")
        typed = "\n" + manuscript

        def kept():
            header = self.draft_header() or {}
            items = header.get("suggestions", {}).get("items", [])
            return len(items) == 2 and items[0].get("begin") == 1 + manuscript.encode().find("以外と".encode())
        wait_for(kept, 20, "the list in the draft", seen=self.draft_header)
        first.send_signal(signal.SIGKILL)
        first.wait()

        self.start()
        self.until_editor_shows(typed)
        advice = wait_for(lambda: "## 指摘（2 件）" in self.advice_copied() and self.desktop.clipboard(), 20,
                          "the list's advice text again", seen=self.desktop.clipboard)
        for part in ("総評", "「以外と」 → 「意外と」", "ら抜き言葉"):
            self.assertIn(part, advice)
        fixed = typed.replace("以外と", "意外と").replace("食べれる", "食べられる")
        self.until_editor_shows(fixed, lambda: self.click(self.apply_all))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

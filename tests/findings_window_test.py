"""Applying suggestions and local fixes in the real window on a virtual display, with real keys: すべて適用 of an
out-of-order reply, one Ctrl+Z and Ctrl+Y; a reply's span across a paragraph break is never joined; 修正 after a
line break typed in another paragraph fixes the text it flagged; after a suggestions check 「アドバイス文」 and 「コピー」
give the list as readable advice, never the reply's JSON; 「変更の確認」 after すべて適用 shows each change, 「元に戻す」 gives
back exactly one stretch and 「すべて元に戻す」 all of them, each taken back by Ctrl+Z."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import wait_for  # noqa: E402
from window_user import ServiceAndDesktop, WindowUser  # noqa: E402

PROGRAM, SCRIPT = (os.path.abspath(arg) for arg in sys.argv[1:3])


def suggestions_reply(suggestions):
    """The service's streamed reply for the suggestions check: the list as the model's JSON text."""
    text = json.dumps({"summary": "総評", "suggestions": suggestions}, ensure_ascii=False)
    event = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}, "finishReason": "STOP"}]},
                       ensure_ascii=False)
    return {"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n"}


class Applying(ServiceAndDesktop, unittest.TestCase, WindowUser):
    # Places in the window (1280 x 800 client area, the suggestions list in the right pane).
    editor, check = (300, 400), (115, 770)
    apply_all = (752, 162)  # すべて適用, beside the list's count
    advice_mode, copy = (903, 124), (1237, 124)  # 「アドバイス文」 and 「コピー」 in the advice pane's heading
    first_fix = (680, 667)  # 修正 of the first local finding, under the splitter (ListSplit=0.5)
    changes = (1008, 124)     # 「変更の確認 (N)」 in the advice pane's heading, after the check's two modes
    diff = (950, 350)         # the change view's diff, read-only
    revert_all = (1212, 162)  # 「すべて元に戻す」 at the right of the change view's base choice
    revert_third = (677, 612)  # 「元に戻す」 of the third change listed under the diff

    service_script = SCRIPT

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

    def editor_text(self):
        return self.copy_from(self.editor)

    def until_editor_shows(self, text, action=None):
        """Waits for the editor to hold `text`; `action` (a click, say) is done again before each look."""
        def shows():
            if action:
                action()
            return self.editor_text() == text
        wait_for(shows, 20, repr(text), seen=self.editor_text)

    def test_apply_all_of_an_out_of_order_reply_then_undo_and_redo(self):
        manuscript = "遠くまで行きました。\n\n　次の段落は以外と短い。\n𠮷野家で食べれる。"
        fixed = "遠くへ行きました。\n\n　次の段落は意外と短い。\n𠮷野家で食べられる。"
        self.service.queue(suggestions_reply([
            {"category": "文法", "original": "食べれる", "replacement": "食べられる", "reason": "ら抜き"},
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"},
            {"category": "表現", "original": "行きました。次の段落", "replacement": "行った。次の段落", "reason": "r"},
            {"category": "冗長", "original": "遠くまで", "replacement": "遠くへ", "reason": "r"}]))
        self.paste_manuscript(manuscript)
        self.press_check()
        # Pressed until the list has come: before that there is nothing to apply, after it nothing left.
        self.until_editor_shows(fixed, lambda: self.click(self.apply_all))
        for _ in range(2):
            self.desktop.key("ctrl+z")  # the editor has the keyboard after the copy
            self.until_editor_shows(manuscript)
            self.desktop.key("ctrl+y")
            self.until_editor_shows(fixed)
        self.desktop.key("ctrl+z")
        self.until_editor_shows(manuscript)
        self.click(self.apply_all)  # the undo opened the list again
        self.until_editor_shows(fixed)

    def test_a_deletion_applied_undone_and_applied_again_deletes_once(self):
        manuscript, fixed = "これはとても非常に大事です。", "これは非常に大事です。"
        self.service.queue(suggestions_reply([
            {"category": "冗長", "original": "とても", "replacement": "", "reason": "重複"}]))
        self.paste_manuscript(manuscript)
        self.press_check()
        self.until_editor_shows(fixed, lambda: self.click(self.apply_all))
        self.desktop.key("ctrl+z")
        self.until_editor_shows(manuscript)
        self.click(self.apply_all)  # open again after the undo: applied once more, never twice
        self.until_editor_shows(fixed)

    def test_ten_suggestions_after_typing_at_the_start_apply_all_undo_apply_all(self):
        manuscript = "".join(f"文{k}以外と、" for k in range(10))
        self.service.queue(suggestions_reply([
            {"category": "誤字脱字", "original": f"文{k}以外と", "replacement": f"文{k}意外と", "reason": "誤変換"}
            for k in range(10)]))
        self.paste_manuscript(manuscript)
        self.press_check()
        self.click(self.editor)
        self.desktop.key("ctrl+Home")
        self.desktop.key("Return")  # typed at the start: every anchor moves
        typed = "\n" + manuscript
        self.until_editor_shows(typed)
        fixed = typed.replace("以外と", "意外と")
        self.until_editor_shows(fixed, lambda: self.click(self.apply_all))
        self.desktop.key("ctrl+z")
        self.until_editor_shows(typed)
        self.click(self.apply_all)  # all ten open again, in step with the text
        self.until_editor_shows(fixed)
    def test_advice_text_after_a_suggestions_check_copies_as_readable_advice(self):
        self.service.queue(suggestions_reply([
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換です"},
            {"category": "文法", "original": "食べれる", "replacement": "食べられる", "reason": "ら抜き言葉"}]))
        self.paste_manuscript("次の段落は以外と短い。\n𠮷野家で食べれる。")
        self.press_check()
        self.click(self.advice_mode)

        def copied():
            self.desktop.set_clipboard("")
            self.click(self.copy)
            return wait_for(self.desktop.clipboard, 2, "the copy", fail=False) or ""
        advice = wait_for(lambda: "食べられる" in copied() and self.desktop.clipboard(), 20, "the advice copied",
                          seen=self.desktop.clipboard)
        for part in ("総評", "誤字脱字", "「以外と」 → 「意外と」", "誤変換です", "「食べれる」 → 「食べられる」", "ら抜き言葉"):
            self.assertIn(part, advice)
        self.assertNotIn('"suggestions"', advice)
        self.assertNotIn("{", advice)

    def test_change_view_after_apply_all_reverts_one_change_and_all(self):
        manuscript = "遠くまで行きました。\n\n　次の段落は以外と短い。\n𠮷野家で食べれる。"
        fixed = "遠くへ行きました。\n\n　次の段落は意外と短い。\n𠮷野家で食べられる。"
        self.service.queue(suggestions_reply([
            {"category": "文法", "original": "食べれる", "replacement": "食べられる", "reason": "ら抜き"},
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"},
            {"category": "冗長", "original": "遠くまで", "replacement": "遠くへ", "reason": "r"}]))
        self.paste_manuscript(manuscript)
        self.press_check()
        self.until_editor_shows(fixed, lambda: self.click(self.apply_all))
        # Each change in the diff against the text before the check: what went, struck through, before what came.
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

    def test_local_fix_after_a_line_break_typed_in_another_paragraph(self):
        self.paste_manuscript("一段落目です。\n最初はｱﾗｰﾄの対象にする。")
        self.click(self.editor)
        self.desktop.key("ctrl+Home")
        self.desktop.key("Return")
        self.until_editor_shows("\n一段落目です。\n最初はｱﾗｰﾄの対象にする。")
        self.until_editor_shows("\n一段落目です。\n最初はアラートの対象にする。", lambda: self.click(self.first_fix))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

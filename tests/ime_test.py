"""Japanese typed through a real input method (IBus + Mozc) into the real program on a virtual display."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from ime import InputMethod  # noqa: E402
from window_user import WindowUser  # noqa: E402

PROGRAM, BUILD = (os.path.abspath(arg) for arg in sys.argv[1:3])

WELCOME = "ここに校正結果が表示されるよ！\n\n左側に文章を入力して「校正を実行する」ボタンを押してね。"


class JapaneseTyping(unittest.TestCase, WindowUser):
    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDisplay()
        try:
            cls.ime = InputMethod(cls.desktop)
        except BaseException:
            cls.desktop.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.ime.stop()
        cls.desktop.stop()

    # Places in the window (1280 x 800 client area): inside the editor, inside the advice.
    editor, advice = (300, 400), (960, 400)

    def setUp(self):
        self.program = self.ime.run([PROGRAM], cwd=self.ime.folder(self.id()))
        self.window = self.desktop.find_window("BrevitaProofApp")
        wait_for(lambda: self.copy_advice() == WELCOME, 30, "the welcome text")
        # The editor has the keyboard once what is pasted there can be copied back; then it is emptied again.
        self.ime.forget()
        self.ime.focus(self.window)
        self.paste_manuscript("x")
        def emptied():
            self.click(self.editor)
            self.desktop.key("ctrl+a")
            self.desktop.key("BackSpace")
            return self.editor_text() == ""
        wait_for(emptied, 20, "an empty editor", seen=self.editor_text)

    def tearDown(self):
        if self.program.poll() is None:
            self.program.kill()
            self.program.wait()

    def caret(self):
        caret = self.ime.state()[0]
        return caret if caret and caret[3] > 0 else None  # none while no text field is active

    def editor_text(self):
        return self.copy_from(self.editor)

    def test_nihongo_space_return_puts_japanese_in_the_editor(self):
        committed = len(self.ime.state()[2])
        self.ime.compose(self.window, "nihongo", "にほんご")
        self.ime.key("space", lambda caret, text, done: text == "日本語", "日本語 as the conversion")
        self.ime.key("Return", lambda caret, text, done: done[committed:] == ["日本語"], "日本語 committed")
        wait_for(lambda: self.editor_text() == "日本語", 10, "日本語 in the editor", seen=self.editor_text)

    def editor_ink(self):
        """Bright (glyph) pixels inside the editor's text area, from a screenshot of the window."""
        width, _, rgb = self.desktop.pixels(self.window, os.path.join(BUILD, "ime-composition.png"))
        return sum(1 for y in range(150, 700, 2) for x in range(25, 690, 2)
                   if sum(rgb[(y * width + x) * 3:(y * width + x) * 3 + 3]) > 3 * 170)

    def test_the_composition_shows_inline_until_it_is_cancelled(self):
        empty = self.editor_ink()
        self.ime.compose(self.window, "nihongo", "にほんご")
        wait_for(lambda: self.editor_ink() > empty + 20, 10, "にほんご drawn in the editor while composing",
                 seen=self.editor_ink)
        self.ime.key("Escape", lambda caret, text, done: text == "", "no composition")
        wait_for(lambda: self.editor_ink() <= empty + 2, 10, "the composition gone again", seen=self.editor_ink)
        self.assertEqual(self.editor_text(), "")  # never part of the text

    def test_candidate_window_opens_under_the_caret(self):
        self.ime.compose(self.window, "nihongo", "にほんご")
        x, y, width, height = self.ime.convert(os.path.join(BUILD, "ime-candidates.png"))
        # The caret's place as the program last reported it (SDL reports it with every key).
        caret_x, caret_y, _, caret_height = wait_for(self.caret, 10, "the caret's place", seen=self.ime.state)
        self.assertLessEqual(abs(y - (caret_y + caret_height)), 2, "the list's top edge is the caret's bottom")
        self.assertTrue(x <= caret_x <= x + width // 4, "the list starts at the caret, its numbers left of it")
        # Escape leaves the conversion, then the composition; nothing reaches the editor.
        self.ime.key("Escape", lambda caret, text, done: text == "にほんご", "the composition again")
        self.ime.key("Escape", lambda caret, text, done: text == "", "no composition")
        self.assertEqual(self.editor_text(), "")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

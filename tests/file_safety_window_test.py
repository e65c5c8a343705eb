"""What a save writes, in the real window on a virtual display: pasted CR LF saves the file's own line breaks, a
CP932 save that would change characters leaves the file alone, a second window's save and a restored draft never
overwrite a file written since without asking, closing with no writable draft offers to save first. The questions
are read through Ctrl+C, which copies their text."""
import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import files_window_test  # noqa: E402
from desktop import wait_for  # noqa: E402


class FileSafety(files_window_test.Files):
    def article(self, folder, name, data):
        """A manuscript file in a folder of its own; returns the folder and the file's path."""
        cwd = self.folder(folder)
        path = os.path.join(cwd, name)
        with open(path, "wb") as f:
            f.write(data)
        return cwd, path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def question(self, words):
        """Waits for a question that says `words` (its text copied out with Ctrl+C) and returns that text."""
        def asked():
            self.desktop.set_clipboard("")
            self.desktop.key("ctrl+c")
            text = wait_for(self.desktop.clipboard, 1, "the question's text", fail=False) or ""
            return text if words in text else None
        return wait_for(asked, 20, f"a question saying {words!r}", seen=self.desktop.clipboard)

    def no_question(self):
        """Esc until the editor answers again (a question takes every key while it is up)."""
        def answered():
            self.desktop.key("Escape")
            return self.copy_from(self.editor) not in ("", None)
        wait_for(answered, 20, "the editor answering again")

    def use(self, window):
        """Brings one of two windows to the front with the keyboard: both lie at the same place on the display."""
        self.window = window
        self.desktop.run("xdotool", "windowraise", window)
        self.desktop.run("xdotool", "windowfocus", "--sync", window)

    def paste_whole(self, clipboard, shown):
        def pasted():
            self.desktop.set_clipboard(clipboard)
            self.click(self.editor)
            self.desktop.key("ctrl+a")
            self.desktop.key("ctrl+v")
            return self.editor_text() == shown
        wait_for(pasted, 30, "the pasted text", seen=self.editor_text)

    def test_a_crlf_paste_saves_only_the_files_own_line_breaks(self):
        cwd = self.folder("lines")
        for name, original, saved in (("crlf.txt", b"one\r\n", b"A\r\nB\r\nC\r\n"),
                                      ("lf.txt", b"one\n", b"A\nB\nC\n")):
            path = os.path.join(cwd, name)
            with open(path, "wb") as f:
                f.write(original)
            program = self.start(cwd, name)
            self.paste_whole("A\r\nB\r\nC\r\n", "A\nB\nC\n")  # what Windows and many programs put there
            self.desktop.key("ctrl+s")
            wait_for(lambda: self.read(path) == saved, 10, f"{name} saved", seen=lambda: self.read(path))
            self.kill(program)

    def test_a_cp932_save_of_yen_and_wave_dash_leaves_the_file_as_it_was(self):
        original = "価格表\r\n".encode("cp932")
        cwd, path = self.article("sjis", "price.txt", original)
        self.start(cwd, "price.txt")
        self.assertEditorShows("価格表\n")
        self.paste_whole("価格表\n¥1,000〜2,000−5℃\n", "価格表\n¥1,000〜2,000−5℃\n")
        self.desktop.key("ctrl+s")
        text = self.question("UTF-8")
        self.assertIn("¥ (2 行 1 文字目)、〜 (2 行 7 文字目)、− (2 行 13 文字目)", text)
        self.no_question()
        self.assertEqual(self.read(path), original)
        self.assertTrue(self.title().startswith("*price.txt"), self.title())

    def test_a_second_windows_save_does_not_overwrite_the_first(self):
        cwd, path = self.article("shared", "article.txt", "元の原稿\n".encode())
        self.start(cwd, "article.txt")
        first = self.window
        self.start(cwd, "article.txt")
        second = self.window

        self.use(first)
        self.paste_whole("窓Aの編集\n", "窓Aの編集\n")
        self.desktop.key("ctrl+s")
        wait_for(lambda: self.read(path) == "窓Aの編集\n".encode(), 10, "A's save")

        self.use(second)
        self.assertEditorShows("元の原稿\n")  # the front window is B, which read the file before A saved
        self.paste_whole("窓Bの編集\n", "窓Bの編集\n")
        self.desktop.key("ctrl+s")
        self.question("別のプログラムで変更されています")
        self.no_question()
        self.assertEqual(self.read(path), "窓Aの編集\n".encode())
        self.assertTrue(self.title().startswith("*article.txt"), self.title())

    def test_a_restored_draft_does_not_overwrite_a_file_rewritten_since(self):
        cwd, path = self.article("later", "article.txt", "初稿\n".encode())
        program = self.start(cwd, "article.txt")
        self.paste_whole("二稿\n", "二稿\n")
        self.desktop.key("ctrl+s")
        wait_for(lambda: self.read(path) == "二稿\n".encode(), 10, "the save")
        self.desktop.close_window(self.window)
        self.assertEqual(program.wait(timeout=10), 0)

        with open(path, "wb") as f:  # another editor, while no window is open
            f.write("別のエディタの三稿\n".encode())
        self.start(cwd, live=False)  # no argument: the draft comes back
        self.question("元のファイルが別のプログラムで変更されています")
        self.no_question()  # Esc keeps the draft
        self.assertEditorShows("二稿\n")
        self.desktop.key("ctrl+s")
        self.question("別のプログラムで変更されています")
        self.no_question()
        self.assertEqual(self.read(path), "別のエディタの三稿\n".encode())

    def test_closing_without_a_writable_draft_offers_to_save_first(self):
        cwd, path = self.article("closing", "article.txt", "保存済み\n".encode())
        program = self.start(cwd, "article.txt")
        drafts = os.path.join(self.home, ".local", "state", "brevita", "drafts")
        wait_for(lambda: os.path.isdir(drafts), 10, "the draft folder")
        self.paste_whole("閉じる前の編集\n", "閉じる前の編集\n")
        shutil.rmtree(drafts)
        with open(drafts, "w") as f:  # a file where the folder was: no draft can be written (root ignores modes)
            f.write("not a folder")
        self.desktop.close_window(self.window)
        self.question("下書きを保存できません")
        self.no_question()  # Esc: the window stays, nothing written
        self.assertIsNone(program.poll())
        self.assertEqual(self.read(path), "保存済み\n".encode())
        self.desktop.close_window(self.window)
        self.question("下書きを保存できません")
        self.desktop.key("Return")  # ファイルに保存して閉じる
        self.assertEqual(program.wait(timeout=10), 0)
        self.assertEqual(self.read(path), "閉じる前の編集\n".encode())


def load_tests(loader, tests, pattern):
    """Only this file's tests, not the ones FileSafety inherits with the helpers."""
    names = sorted(name for name in FileSafety.__dict__ if name.startswith("test_"))
    return unittest.TestSuite(FileSafety(name) for name in names)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""brevita-check --lsp under real editors' clients: Neovim's built-in client headless and Emacs' eglot in batch, each
opening a Markdown file with 𠮷 and an emoji before a ra-nuki finding (see tests/editors/)."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv[1]
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "editors")
DOCUMENT = "# 見出し\n\n𠮷😀の人は朝早く起きれる。\n"


class Editors(unittest.TestCase):
    def run_editor(self, command, name):
        with tempfile.TemporaryDirectory() as home:
            doc = os.path.join(home, name)
            with open(doc, "w", encoding="utf-8") as out:
                out.write(DOCUMENT)
            env = {**os.environ, "HOME": home, "XDG_CONFIG_HOME": home, "XDG_STATE_HOME": home,
                   "XDG_DATA_HOME": home, "BREVITA_CHECK": CHECK, "BREVITA_DOC": doc,
                   # no AI check runs here, but every server started points at a local stand-in
                   "BREVITA_API_HOST": "127.0.0.1:9"}
            done = subprocess.run(command, env=env, cwd=home, capture_output=True, stdin=subprocess.DEVNULL,
                                  timeout=120)
            self.assertEqual(done.returncode, 0, (done.stdout + done.stderr).decode(errors="replace"))

    def test_neovim(self):
        self.run_editor(["nvim", "--headless", "--clean", "-c", "luafile " + os.path.join(HERE, "nvim_lsp_test.lua")],
                        "article.md")

    def test_emacs_eglot(self):
        self.run_editor(["emacs", "--batch", "-l", os.path.join(HERE, "eglot_lsp_test.el")], "article.md")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""brevita-check --local --dict: a team's dictionary finds and fixes; a broken one is reported (exit 2) while the
other rules still run. No key, no network."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.abspath(sys.argv[1])

TEAM = """version: 1
rules:
  - expected: デフォルト
    pattern: ディフォルト
  - expected: jQuery
    specs:
      - from: ＪＱＵＥＲＹ
        to: jQuery
  - expected: サーバー
    pattern: /サーバ(?!ー)/
  - expected: （$1）
    pattern: /\\(([^)]+)\\)/
imports:
  - style/more.yml
"""
MORE = """rules:
  - prh: 「行う」は開きます
    expected: おこな
    pattern: /行な?(?=[わいうえおっ])/
"""
TEXT = "ディフォルトのjqueryとサーバ(予備)、サーバー。\n毎日行います。\n"
FIXED = "デフォルトのjQueryとサーバー（予備）、サーバー。\n毎日おこないます。\n"


class DictionaryCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.write("team/prh.yml", TEAM)
        self.write("team/style/more.yml", MORE)
        self.write("manuscript.txt", TEXT)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def write(self, name, text):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self, *args, stdin=b""):
        # Run from elsewhere: imports are found beside the dictionary, not in the working directory.
        with tempfile.TemporaryDirectory() as cwd:
            # サーバ beside サーバー is also the spelling rule's: off, so only the dictionary speaks.
            return subprocess.run([CHECK, "--local", "--rule", "hyouki-yure=off", *args], input=stdin,
                                  capture_output=True, cwd=cwd,
                                  env={"PATH": os.environ.get("PATH", "")}, timeout=30)

    def test_plain_and_regex_patterns_find_and_fix(self):
        done = self.run_check("--dict", self.path("team/prh.yml"), self.path("manuscript.txt"))
        self.assertEqual((done.returncode, done.stderr), (1, b""))
        lines = done.stdout.decode().splitlines()
        self.assertEqual([line.split(": ")[0].rsplit(":", 2)[1:] for line in lines],
                         [["1", "1"], ["1", "8"], ["1", "15"], ["1", "18"], ["2", "3"]])
        self.assertTrue(all("[dict] " in line and "prh.yml）" in line for line in lines[:-1]), lines)
        self.assertIn("[dict] 辞書の表記にそろえます（辞書 prh.yml）", lines[3])
        self.assertIn("[dict] 「行う」は開きます（辞書 more.yml）", lines[-1])

        done = self.run_check("--dict", self.path("team/prh.yml"), "--fix", self.path("manuscript.txt"))
        self.assertEqual((done.returncode, done.stdout.decode()), (1, FIXED))
        # The fixed text is clean.
        done = self.run_check("--dict=" + self.path("team/prh.yml"), stdin=FIXED.encode())
        self.assertEqual((done.returncode, done.stdout), (0, b""))

    def test_json_has_the_expected_form_as_the_fix_and_dict_can_be_switched_off(self):
        done = self.run_check("--format", "json", "--dict", self.path("team/prh.yml"), stdin="ｊＱｕｅｒｙ".encode())
        self.assertEqual(done.returncode, 1, done.stderr)
        # Full-width letters are also zenkaku-alnum's; the team's form is the fix that counts.
        [finding] = [f for f in json.loads(done.stdout)["findings"] if f["rule"] == "dict"]
        self.assertEqual((finding["rule"], finding["start"], finding["end"], finding["fix"]), ("dict", 0, 6, "jQuery"))
        done = self.run_check("--rule", "dict=off", "--dict", self.path("team/prh.yml"), self.path("manuscript.txt"))
        self.assertEqual((done.returncode, done.stdout), (0, b""))

    def test_several_dictionaries(self):
        self.write("other.yml", "rules: [{expected: です, pattern: だ}]\n")
        done = self.run_check("--dict", self.path("team/style/more.yml"), "--dict", self.path("other.yml"),
                              stdin="毎日行うのだ。".encode())
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(len(done.stdout.decode().splitlines()), 2)

    def test_a_broken_dictionary_exits_2_naming_its_file_and_line_and_the_other_rules_still_run(self):
        cases = [
            ("broken.yml", "version: 1\nrules:\n  - expected: a\n    pattern: [b\n", ":5: "),
            ("spec.yml", "rules:\n  - expected: JavaScript\n    specs:\n      - from: JAVASCRIPT\n"
                         "        to: JavaScprit\n", ":4: "),
            ("regex.yml", "rules:\n  - expected: a\n    pattern: /(b/\n", ":3: "),
            ("missing.yml", None, ": "),
        ]
        for name, text, line in cases:
            if text is not None:
                self.write(name, text)
            # ｶﾅ is the half-width rule's; ディフォルト is the good dictionary's, given after the broken one.
            done = self.run_check("--dict", self.path(name), "--dict", self.path("team/prh.yml"),
                                  stdin="ｶﾅのディフォルト。".encode())
            self.assertEqual(done.returncode, 2, name)
            self.assertTrue(done.stderr.decode().startswith("brevita-check: " + self.path(name) + line),
                            done.stderr.decode())
            rules = [line.split("[")[1].split("]")[0] for line in done.stdout.decode().splitlines()]
            self.assertEqual(rules, ["hankaku-kana", "dict"], name)

    def test_an_import_cycle_is_an_error_not_a_hang(self):
        self.write("a.yml", "imports: [b.yml]\n")
        self.write("b.yml", "imports: [./a.yml]\n")
        done = self.run_check("--dict", self.path("a.yml"), stdin="本文です。".encode())
        self.assertEqual(done.returncode, 2)
        self.assertIn("b.yml:1: ", done.stderr.decode())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

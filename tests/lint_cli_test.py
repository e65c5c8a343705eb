"""brevita-check --local: unix and JSON findings, --fix, --rule, exit statuses. No key, no network."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECK, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
FAULTS = os.path.join(DATA, "lint_faults.md")



def planted():
    """Every planted fault of lint_faults.md, in order, from lint_faults.expected: (line, column, rule)."""
    with open(os.path.join(DATA, "lint_faults.expected"), encoding="utf-8") as f:
        return [(int(row), int(column), rule.strip("[]")) for row, column, rule in
                (line.replace(": ", ":").split(":") for line in f.read().splitlines())]


PLANTED = planted()
assert [p[2] for p in PLANTED] == ["max-ten", "kanji-run", "hankaku-kana", "unmatched-bracket", "ra-nuki",
                                   "style-mix", "sentence-length", "control-char", "hyouki-yure"]


def findings(stdout, name):
    """(line, column, rule) of each unix line, checking its shape."""
    found = []
    for line in stdout.decode().splitlines():
        prefix, _, rest = line.partition(": [")
        file, row, column = prefix.rsplit(":", 2)
        rule, _, message = rest.partition("] ")
        assert file == name and message, line
        found.append((int(row), int(column), rule))
    return found


class LocalCheck(unittest.TestCase):
    def run_check(self, *args, stdin=b""):
        # An empty environment and working directory: no key file, no proxy, nothing to reach.
        with tempfile.TemporaryDirectory() as cwd:
            return subprocess.run([CHECK, *args], input=stdin, capture_output=True, cwd=cwd,
                                  env={"PATH": os.environ.get("PATH", "")}, timeout=30)

    def test_unix_reports_the_planted_faults_in_order(self):
        done = self.run_check("--local", FAULTS)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(findings(done.stdout, FAULTS), PLANTED)
        self.assertEqual(done.stderr, b"")

    def test_standard_input_and_option_order(self):
        with open(FAULTS, "rb") as f:
            text = f.read()
        for args in (("--local",), ("--local", "-"), ("--format", "unix", "--local")):
            done = self.run_check(*args, stdin=text)
            self.assertEqual(done.returncode, 1, args)
            self.assertEqual(findings(done.stdout, "<stdin>"), PLANTED, args)

    def test_clean_manuscripts_exit_0(self):
        for name in ("lint_clean.md", "lint_clean_dearu.md", "lint_clean_tech.md", "lint_clean_news.md"):
            done = self.run_check("--local", os.path.join(DATA, name))
            self.assertEqual((done.returncode, done.stdout), (0, b""), name)

    def test_json_positions_are_code_points_with_crlf_counting_two(self):
        text = "𠮷野家\r\nｶﾅです。\r\n続き\u200bです。\n"
        done = self.run_check("--local", "--format", "json", stdin=text.encode())
        self.assertEqual(done.returncode, 1, done.stderr)
        got = json.loads(done.stdout)["findings"]
        self.assertEqual([(f["rule"], f["line"], f["column"], f["start"], f["end"], f.get("fix")) for f in got], [
            ("period", 1, 1, 0, 3, None),
            ("hankaku-kana", 2, 1, 5, 7, "カナ"),
            ("zero-width-space", 3, 3, 14, 15, ""),
        ])
        for f in got:
            self.assertEqual(list(f)[:6], ["rule", "message", "line", "column", "start", "end"])
            self.assertTrue(f["message"])
        self.assertEqual(text[5:7], "ｶﾅ")
        # Several files: each finding says which.
        done = self.run_check("--local", "--format=json", FAULTS, os.path.join(DATA, "lint_clean.md"), FAULTS)
        got = json.loads(done.stdout)["findings"]
        self.assertEqual(len(got), 2 * len(PLANTED))
        self.assertEqual({f["file"] for f in got}, {FAULTS})

    def test_fix_changes_only_the_fixed_spans(self):
        with open(FAULTS, "rb") as f:
            text = f.read()
        expected = (text.replace("ｶﾌｪ".encode(), "カフェ".encode()).replace("見れる".encode(), "見られる".encode())
                    .replace(b"\x01", b"").replace("全ての予定".encode(), "すべての予定".encode())
                    .replace("美味しいのである".encode(), "美味しいのです".encode()))
        done = self.run_check("--local", "--fix", FAULTS)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout, expected)
        crlf = "一行目です。\r\nｶﾅです。\r\n最後の行です。".encode()
        done = self.run_check("--local", "--fix", stdin=crlf)
        self.assertEqual(done.stdout, crlf.replace("ｶﾅ".encode(), "カナ".encode()))
        done = self.run_check("--local", "--fix", os.path.join(DATA, "lint_clean.md"))
        with open(os.path.join(DATA, "lint_clean.md"), "rb") as f:
            self.assertEqual((done.returncode, done.stdout), (0, f.read()))

    def test_files_are_read_as_the_window_reads_them(self):
        with tempfile.TemporaryDirectory() as folder:
            sjis, bom = os.path.join(folder, "sjis.txt"), os.path.join(folder, "bom.txt")
            # ∵ in its NEC row 13 code, which a plain re-encode would write as 81 E6.
            with open(sjis, "wb") as f:
                f.write(b"\x87\x9a" + "ｶﾅです。\r\n".encode("cp932"))
            with open(bom, "wb") as f:
                f.write("\ufeffｶﾅです。\n".encode())
            for path, note in ((sjis, "Shift_JIS"), (bom, "")):
                done = self.run_check("--local", path)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(findings(done.stdout, path), [(1, 2 if path == sjis else 1, "hankaku-kana")])
                self.assertEqual(note in done.stderr.decode(), True, done.stderr.decode())
            # --fix answers in the file's own encoding, its own codes and line breaks.
            done = self.run_check("--local", "--fix", sjis)
            self.assertEqual(done.stdout, b"\x87\x9a" + "カナです。\r\n".encode("cp932"))
            done = self.run_check("--local", "--fix", bom)
            self.assertEqual(done.stdout, "\ufeffカナです。\n".encode())

            # A fix the file's encoding cannot hold (a dictionary's ¥ in a CP932 file) prints nothing: exit 1 with
            # the characters and their places.
            team = os.path.join(folder, "prh.yml")
            with open(team, "w", encoding="utf-8") as f:
                f.write("version: 1\nrules:\n  - expected: ¥\n    pattern: 円記号\n")
            with open(sjis, "wb") as f:
                f.write("値段は円記号で書く。\r\n".encode("cp932"))
            done = self.run_check("--local", "--fix", "--dict", team, sjis)
            self.assertEqual((done.returncode, done.stdout), (1, b""), done.stderr.decode())
            self.assertIn("¥ at 1:4", done.stderr.decode())
            with open(sjis, "wb") as f:
                f.write(b"\x87\x9a" + "ｶﾅです。\r\n".encode("cp932"))

            # What the window refuses is reported, and the other files are still checked: exit 2.
            binary = os.path.join(folder, "image.txt")
            with open(binary, "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n\0\0")
            for fmt in ("unix", "json"):
                done = self.run_check("--local", "--format", fmt, FAULTS, folder, binary, sjis)
                self.assertEqual(done.returncode, 2, done.stderr)
                errors = done.stderr.decode()
                self.assertIn(folder, errors)
                self.assertIn(binary, errors)
                if fmt == "unix":
                    files = [line.split(":")[0] for line in done.stdout.decode().splitlines()]
                else:
                    files = [f["file"] for f in json.loads(done.stdout)["findings"]]
                self.assertEqual(files, [FAULTS] * len(PLANTED) + [sjis])

    def test_fix_diff_is_a_patch_that_gives_the_fix_output(self):
        with tempfile.TemporaryDirectory() as folder:
            cases = {  # file name: its bytes
                "faults.md": open(FAULTS, "rb").read(),
                "crlf.txt": "一行目です。\r\nｶﾅです。\r\n最後の行にｶﾅ".encode(),
                "bom.txt": "\ufeffｶﾅです。\n".encode(),
                "sjis.txt": b"\x87\x9a" + "ｶﾅです。\r\n".encode("cp932"),
                "clean.md": open(os.path.join(DATA, "lint_clean.md"), "rb").read(),
            }
            for name, data in cases.items():
                path = os.path.join(folder, name)
                with open(path, "wb") as f:
                    f.write(data)
                fixed = self.run_check("--local", "--fix", path)
                diff = self.run_check("--local", "--fix", "--diff", path)
                self.assertEqual(diff.returncode, fixed.returncode, name)
                if fixed.stdout == data:
                    self.assertEqual(diff.stdout, b"", name)
                    continue
                self.assertTrue(diff.stdout.startswith(f"--- {path}\n+++ {path}\n".encode()), diff.stdout)
                subprocess.run(["patch", "-s", path], input=diff.stdout, check=True, timeout=30)
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), fixed.stdout, name)
        self.assertEqual(self.run_check("--local", "--diff", FAULTS).returncode, 2)

    def test_fix_leaves_words_that_merely_contain_a_pattern(self):
        text = ("設定の変更には時間がかかる。さらに待つ。さらに待つ。\n人を愛することができる。\n"
                "この道を行った先に店がある。\n画面がカクカクした。\nここから富士山が見れる。\nｶﾌｪに行く。\n")
        done = self.run_check("--local", "--fix", stdin=text.encode())
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stdout.decode(), text.replace("見れる", "見られる").replace("ｶﾌｪ", "カフェ"))

    def test_markdown_code_and_link_targets_are_not_prose(self):
        text = "# 使い方\n\n関数 `open(` を呼ぶと、[説明](docs/" + "/".join("part%d" % i for i in range(20)) + ".html)のとおりに開きます。\n"
        with tempfile.TemporaryDirectory() as folder:
            for name, expected in (("guide.md", []), ("guide.txt", [])):
                path = os.path.join(folder, name)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                done = self.run_check("--local", path)
                self.assertEqual(findings(done.stdout, path), expected, name)
            # Plain text without any Markdown in it keeps its brackets and long targets as prose.
            path = os.path.join(folder, "plain.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("# 使い方\n\n", "").replace("`", ""))
            done = self.run_check("--local", path)
            self.assertEqual([f[2] for f in findings(done.stdout, path)], ["sentence-length", "unmatched-bracket"])

    def test_rule_overrides(self):
        cases = [
            (("--rule", "kanji-run=off", "--rule=max-ten=off"), [p for p in PLANTED if p[2] not in ("kanji-run", "max-ten")]),
            (("--rule", "sentence-length=130"), [p for p in PLANTED if p[2] != "sentence-length"]),
            (("--rule", "max-ten=4"), [p for p in PLANTED if p[2] != "max-ten"]),
            (("--rule", "max-ten=2"), PLANTED[:7] + [(11, 1, "max-ten")] + PLANTED[7:]),
        ]
        for args, expected in cases:
            done = self.run_check("--local", *args, FAULTS)
            self.assertEqual(findings(done.stdout, FAULTS), expected, args)

    def test_spelling_follows_the_guide_or_the_majority(self):
        text = "全てを見た。全てを聞いた。すべてを話した。\n"
        cases = [((), "すべてを見た。すべてを聞いた。すべてを話した。\n"),
                 (("--rule", "hyouki-yure=guide"), "すべてを見た。すべてを聞いた。すべてを話した。\n"),
                 (("--rule", "hyouki-yure=majority"), "全てを見た。全てを聞いた。全てを話した。\n")]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "spelling.txt")
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
            for args, fixed in cases:
                done = self.run_check("--local", "--fix", *args, path)
                self.assertEqual(done.stdout.decode(), fixed, args)
            done = self.run_check("--local", "--rule", "hyouki-yure=often", path)
            self.assertEqual(done.returncode, 2)
            self.assertIn(b"guide", done.stderr)

    def test_bad_usage_exits_2(self):
        for args in (("--local", "--format", "xml", FAULTS), ("--local", "--rule", "no-such=off", FAULTS),
                     ("--local", "--rule", "period=3", FAULTS), ("--local", "--bogus", FAULTS),
                     ("--local", "--format"), ("--local", "/nonexistent/manuscript.md")):
            done = self.run_check(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertEqual(done.stdout, b"", args)
            self.assertTrue(done.stderr, args)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

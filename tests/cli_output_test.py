"""brevita-check's standard output, checked in every mode: a write that fails (/dev/full, a full file system) is
exit 2 with one line on standard error, never a cut output that looks finished; --list-models pages that cannot
be read, or that repeat, say so on standard error."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from service_client import ServiceTestCase  # noqa: E402

CHECK, SCRIPT, DATA = os.path.abspath(sys.argv[1]), sys.argv[2], os.path.abspath(sys.argv[3])
FAULTS = os.path.join(DATA, "lint_faults.md")
GEN = ["generateContent"]


def advice(text):
    return {"body": json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}}]}, ensure_ascii=False)}


def page(names, token=None):
    document = {"models": [{"name": "models/" + n, "displayName": n.upper(), "supportedGenerationMethods": GEN}
                           for n in names]}
    if token:
        document["nextPageToken"] = token
    return {"body": json.dumps(document)}


class Output(ServiceTestCase):
    service_script = SCRIPT

    def run_check(self, args, stdin=b"", stdout=subprocess.PIPE):
        return subprocess.run([CHECK, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE, cwd=self.dir.name,
                              env=self.service.env(), timeout=60)

    def assert_write_failure(self, done, what):
        self.assertEqual(done.returncode, 2, what)
        lines = [line for line in done.stderr.decode().splitlines() if "cannot write" in line]
        self.assertEqual(len(lines), 1, (what, done.stderr.decode()))

    # Each mode into /dev/full: the findings code (1) or success (0) would hide the lost output.
    def test_every_mode_into_a_full_device(self):
        cases = (
            ("advice", [], b"\xe5\x8e\x9f\xe7\xa8\xbf", [advice("誤字はありません。")]),
            ("list-models", ["--list-models"], b"", [page(["a-1"])]),
            ("help", ["--help"], b"", []),
            ("local", ["--local", FAULTS], b"", []),
            ("local json", ["--local", "--format", "json", FAULTS], b"", []),
            ("local fix", ["--local", "--fix", FAULTS], b"", []),
        )
        for what, args, stdin, replies in cases:
            with self.subTest(what):
                self.service.reset()
                if replies:
                    self.service.queue(replies)
                with open("/dev/full", "w") as full:
                    self.assert_write_failure(self.run_check(args, stdin, stdout=full), what)

    # A small file system that fills up halfway through the output.
    def test_a_full_file_system(self):
        mount = os.path.join(self.dir.name, "small")
        os.mkdir(mount)
        made = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mount], capture_output=True)
        if made.returncode != 0:
            self.skipTest("cannot mount a tmpfs here: " + made.stderr.decode().strip())
        try:
            big = os.path.join(self.dir.name, "big.md")
            with open(FAULTS, "rb") as faults, open(big, "wb") as out:
                text = faults.read()
                out.write(text * (200_000 // len(text) + 1))
            cases = (
                ("local fix", ["--local", "--fix", big], b"", []),
                ("local", ["--local", big], b"", []),
                ("advice", [], "原稿".encode(), [advice("長い助言。" * 20000)]),
            )
            for what, args, stdin, replies in cases:
                with self.subTest(what):
                    self.service.reset()
                    if replies:
                        self.service.queue(replies)
                    target = os.path.join(mount, "out")
                    with open(target, "wb") as out:
                        self.assert_write_failure(self.run_check(args, stdin, stdout=out), what)
                    os.remove(target)
        finally:
            subprocess.run(["umount", mount], check=True)

    def test_list_models_pages_that_cannot_be_read_or_repeat(self):
        cases = (
            ("not JSON", [{"body": "<html>busy</html>"}], 1, "", "JSONパースエラー"),
            ("second page of another shape", [page(["a-1"], "t2"), {"body": '{"models": 5}'}], 1, "",
             "JSONパースエラー"),
            ("second page cut", [page(["a-1"], "t2"), {"status": 500, "body": "{}"}], 1, "", ""),
            ("a token again", [page(["a-1"], "t"), page(["b-2"], "t"), page(["c-3"])], 1,
             "a-1\tA-1\nb-2\tB-2\n", "同じページを繰り返し"),
        )
        for what, replies, code, stdout, reason in cases:
            with self.subTest(what):
                self.service.reset()
                self.service.queue(replies)
                done = self.run_check(["--list-models"])
                self.assertEqual((done.returncode, done.stdout.decode()), (code, stdout), done.stderr.decode())
                self.assertTrue(done.stderr.decode().startswith("brevita-check: "), done.stderr.decode())
                self.assertIn(reason, done.stderr.decode())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

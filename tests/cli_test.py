"""brevita-check against the HTTPS test service: advice on standard output and exit 0, error texts and exit 1."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from service_client import TestService  # noqa: E402

CHECK, SCRIPT = sys.argv[1], sys.argv[2]
ADVICE = '{"candidates":[{"content":{"parts":[{"text":"誤字はありません。\\n"}]}}]}'


class BrevitaCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = TestService(SCRIPT)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.service.reset()
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaCliKey\n")

    def tearDown(self):
        self.dir.cleanup()

    def run_check(self, *args, stdin=b""):
        return subprocess.run([CHECK, *args], input=stdin, capture_output=True, cwd=self.dir.name,
                              env=self.service.env(), timeout=30)

    def test_file_and_standard_input(self):
        manuscript = os.path.join(self.dir.name, "manuscript.txt")
        with open(manuscript, "w", encoding="utf-8") as out:
            out.write("今日わ良い天気です。")
        for args, stdin in (((manuscript,), b""), ((), "今日わ良い天気です。".encode())):
            self.service.queue({"body": ADVICE})
            done = self.run_check(*args, stdin=stdin)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(done.stdout.decode(), "誤字はありません。\n")
        requests = self.service.requests()
        self.assertEqual(requests[0]["body"], requests[1]["body"])
        self.assertIn("今日わ良い天気です。", requests[0]["body"])
        self.assertEqual(requests[0]["headers"]["x-goog-api-key"], "AIzaCliKey")
        self.assertNotIn("AIzaCliKey", requests[0]["path"])

    def test_error_texts_exit_1(self):
        self.service.queue({"status": 404, "body": '{"error":{"code":404}}'})
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.decode(), "エラー: 予期しないレスポンス形式です。\n{\"error\":{\"code\":404}}")
        os.remove(os.path.join(self.dir.name, "api_key.txt"))
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stdout.decode().startswith("エラー: APIキーが設定されていません。"))

    def test_usage(self):
        done = self.run_check("--help")
        self.assertEqual(done.returncode, 0)
        self.assertIn("usage: brevita-check", done.stdout.decode())
        self.assertEqual(self.run_check(os.path.join(self.dir.name, "missing.txt")).returncode, 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

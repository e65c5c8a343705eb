"""brevita-check against the HTTPS test service: advice on standard output and exit 0, error texts and exit 1."""
import json
import shutil
import os
import pty
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from service_client import ServiceTestCase  # noqa: E402

CHECK, SCRIPT = sys.argv[1], sys.argv[2]
ADVICE = '{"candidates":[{"content":{"parts":[{"text":"誤字はありません。\\n"}]}}]}'


class BrevitaCheck(ServiceTestCase):
    service_script = SCRIPT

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

    def test_cp932_and_a_byte_order_mark_are_read_as_the_window_reads_them(self):
        manuscript = os.path.join(self.dir.name, "sjis.txt")
        for data, note in (("今日わ\u2235良い天気です。\r\n".encode("cp932"), "Shift_JIS"),
                           ("\ufeff今日わ\u2235良い天気です。\r\n".encode("utf-8"), "")):
            with open(manuscript, "wb") as out:
                out.write(data)
            self.service.reset()
            self.service.queue({"body": ADVICE})
            done = self.run_check(manuscript)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(note in done.stderr.decode(), True, done.stderr.decode())
            body = json.dumps(json.loads(self.service.requests()[0]["body"]), ensure_ascii=False)
            self.assertIn("今日わ∵良い天気です。\\r\\n", body)
            self.assertNotIn("\ufeff", body)

    def test_error_texts_exit_1(self):
        self.service.queue({"status": 404, "body": '{"error":{"code":404}}'})
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.decode(), "エラー: 予期しないレスポンス形式です。\n{\"error\":{\"code\":404}}")
        os.remove(os.path.join(self.dir.name, "api_key.txt"))
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stdout.decode().startswith("エラー: APIキーが設定されていません。"))

    def test_model_flags_and_default(self):
        for args, model in (((), "gemini-flash-latest"), (("--model", "x-1"), "x-1")):
            self.service.reset()
            self.service.queue({"body": ADVICE})
            self.assertEqual(self.run_check(*args, stdin="原稿".encode()).returncode, 0)
            self.assertEqual(self.service.requests()[0]["path"], f"/v1beta/models/{model}:streamGenerateContent?alt=sse")
        self.assertEqual(self.run_check("--model", "../x").returncode, 2)

    def test_list_models_over_two_pages(self):
        gen = ["generateContent"]
        self.service.queue([
            {"body": json.dumps({"models": [{"name": "models/a-1", "displayName": "A One", "supportedGenerationMethods": gen},
                                            {"name": "models/embed", "supportedGenerationMethods": ["embedContent"]}],
                                 "nextPageToken": "t2"})},
            {"body": json.dumps({"models": [{"name": "models/b-2", "displayName": "B Two", "supportedGenerationMethods": gen}]})}])
        done = self.run_check("--list-models")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode(), "a-1\tA One\nb-2\tB Two\n")
        self.service.queue({"status": 400, "body": '{"error":{"code":400,"message":"API key not valid."}}'})
        done = self.run_check("--list-models")
        self.assertEqual((done.returncode, done.stdout.decode()), (1, ""))  # standard output is for ids only
        self.assertIn("API key not valid.", done.stderr.decode())

    def test_key_from_the_environment_only_without_a_key_file(self):
        key_file = os.path.join(self.dir.name, "api_key.txt")
        for content, expected in (("AIzaCliKey\n", "AIzaCliKey"), ("", "AIzaEnvKey"), (None, "AIzaEnvKey")):
            if content is None:
                os.remove(key_file)
            else:
                with open(key_file, "w") as key:
                    key.write(content)
            self.service.reset()
            self.service.queue({"body": ADVICE})
            done = subprocess.run([CHECK], input="原稿".encode(), capture_output=True, cwd=self.dir.name,
                                  env={**self.service.env(), "GEMINI_API_KEY": "AIzaEnvKey"}, timeout=30)
            self.assertEqual(done.returncode, 0, done.stdout)
            request = self.service.requests()[0]
            self.assertEqual(request["headers"]["x-goog-api-key"], expected)
            self.assertNotIn(expected, request["path"] + request["body"])
            # the fallback is named when it happens, and only then
            self.assertEqual("GEMINI_API_KEY" in done.stderr.decode(), expected == "AIzaEnvKey", done.stderr.decode())

    def test_cut_advice_exits_1(self):
        cut = '{"candidates":[{"content":{"parts":[{"text":"途中"}]},"finishReason":"MAX_TOKENS"}]}'
        self.service.queue({"body": cut})
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stdout.decode(), "途中\n（出力が上限に達したため途中で終了しました）")

    def test_unusable_input_exits_2_and_sends_nothing(self):
        empty = os.path.join(self.dir.name, "empty.txt")
        open(empty, "w").close()
        cases = (((self.dir.name,), b"", "cannot read"), ((empty,), b"", "empty"), ((), b"", "empty"),
                 ((), b"x" * (17 << 20), "16 MiB"), ((), b"\x89PNG\r\n\x1a\n\0\0", "cannot read"),
                 ((), b"\x85\x40\xff", "cannot read"))
        for args, stdin, message in cases:
            done = self.run_check(*args, stdin=stdin)
            self.assertEqual(done.returncode, 2, args)
            self.assertIn(message, done.stderr.decode())
        self.assertEqual(self.service.requests(), [])

    def test_not_dumpable(self):
        # A process that is not dumpable has its /proc entries owned by root: seen from a process of another user.
        program = CHECK
        if os.getuid() == 0:
            user = (65534, 65534)
            os.chmod(self.dir.name, 0o755)
            # A copy the other user can run, wherever the build is (a clone under /root is closed to it).
            program = os.path.join(self.dir.name, "brevita-check")
            shutil.copy(CHECK, program)
            os.chmod(program, 0o755)
        else:
            user = None
        def drop():
            if user:
                os.setgid(user[1])
                os.setuid(user[0])
        for args in ((), ("--local",)):
            process = subprocess.Popen([program, *args], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, cwd=self.dir.name, env=self.service.env(),
                                       preexec_fn=drop)
            try:
                deadline = time.monotonic() + 20
                while os.stat(f"/proc/{process.pid}/status").st_uid != 0 and time.monotonic() < deadline:
                    time.sleep(0.02)  # polling for the state: the process marks itself as it starts
                self.assertEqual(os.stat(f"/proc/{process.pid}/status").st_uid, 0, args)
            finally:
                process.kill()
                process.wait()
                process.stdin.close()

    def test_escapes_are_shown_on_a_terminal_and_kept_in_pipes(self):
        text = "見出し\x1b]0;owned\x07\x1b[2J\tend\u009b"
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}}]})
        self.service.queue([{"body": body}, {"body": body}])
        self.assertEqual(self.run_check(stdin="原稿".encode()).stdout.decode(), text)
        main, child = pty.openpty()
        process = subprocess.Popen([CHECK], stdin=subprocess.PIPE, stdout=child, stderr=subprocess.PIPE,
                                   cwd=self.dir.name, env=self.service.env())
        os.close(child)
        process.communicate("原稿".encode(), timeout=30)
        shown = b""
        while True:
            try:
                piece = os.read(main, 4096)
            except OSError:
                break
            if not piece:
                break
            shown += piece
        os.close(main)
        self.assertEqual(shown.decode(), "見出し\\x1B]0;owned\\x07\\x1B[2J\tend\\x9B\r\n")

    def test_suggestion_formats(self):
        manuscript = "𠮷野家😀へ\r\n以外と簡単です。\r\n二行目に誤字あり。"
        reply = {"summary": "## 総評\n良い文章です。", "suggestions": [
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"},
            {"category": "表現", "original": "誤字あり", "replacement": "誤字があります", "reason": "文末"},
            {"category": "その他", "original": "存在しない", "replacement": "x", "reason": "r"}]}
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                           "finishReason": "STOP"}]})
        path = os.path.join(self.dir.name, "article.txt")
        with open(path, "wb") as out:
            out.write(manuscript.encode())
        self.service.queue([{"body": body}] * 3)

        done = self.run_check("--format", "json", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        document = json.loads(done.stdout)
        self.assertEqual(document["summary"], reply["summary"])
        first, second, missing = document["suggestions"]
        self.assertEqual((first["found"], first["line"], first["column"], first["start"], first["end"]),
                         (True, 2, 1, 7, 10))
        self.assertEqual((second["line"], second["column"]), (3, 5))
        self.assertFalse(missing["found"])

        done = self.run_check("--format", "unix", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.decode().splitlines()
        self.assertEqual(lines[0], f"{path}:2:1: [誤字脱字] 以外と → 意外と (誤変換)")
        self.assertTrue(lines[1].startswith(f"{path}:3:5: [表現] 誤字あり → 誤字があります"))

        done = self.run_check("--fix", path)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, manuscript.replace("以外と", "意外と").replace("誤字あり", "誤字があります").encode())
        self.assertIn("存在しない", done.stderr.decode())

        request = json.loads(self.service.requests()[0]["body"])
        config = request["generationConfig"]
        self.assertEqual(config["responseMimeType"], "application/json")
        item = config["responseSchema"]["properties"]["suggestions"]["items"]
        self.assertEqual(set(item["properties"]), {"category", "original", "replacement", "reason"})

    def test_what_went_wrong_is_said_on_standard_error(self):
        def status(code, name, message, *details):
            error = {"code": code, "message": message, "status": name}
            if details:
                error["details"] = list(details)
            return {"status": code, "body": json.dumps({"error": error}, indent=2)}

        def quota(quota_id, delay):
            return ({"@type": "type.googleapis.com/google.rpc.QuotaFailure",
                     "violations": [{"quotaMetric": "generativelanguage.googleapis.com/generate_content_free_tier_requests",
                                     "quotaId": quota_id, "quotaValue": "250",
                                     "quotaDimensions": {"location": "global", "model": "gemini-2.5-flash"}}]},
                    {"@type": "type.googleapis.com/google.rpc.RetryInfo", "retryDelay": delay})

        def stopped(reason):
            return {"body": json.dumps({"candidates": [{"content": {"role": "model"}, "finishReason": reason, "index": 0}],
                                        "usageMetadata": {"promptTokenCount": 40, "thoughtsTokenCount": 8191}})}

        cases = (
            ("bad key", (), status(400, "INVALID_ARGUMENT", "API key not valid. Please pass a valid API key.",
                                   {"@type": "type.googleapis.com/google.rpc.ErrorInfo", "reason": "API_KEY_INVALID",
                                    "domain": "googleapis.com"}), ("APIキーが正しくありません", "api_key.txt")),
            ("daily quota", ("--model", "gemini-2.5-flash"),
             status(429, "RESOURCE_EXHAUSTED", "You exceeded your current quota.",
                    *quota("GenerateRequestsPerDayPerProjectPerModel-FreeTier", "1s")), ("「gemini-2.5-flash」の本日の利用上限",)),
            ("blocked prompt", (), {"body": json.dumps({"promptFeedback": {"blockReason": "PROHIBITED_CONTENT"}})},
             ("受け付けられませんでした (PROHIBITED_CONTENT)",)),
            ("safety stop", (), stopped("SAFETY"), ("安全上の理由", "(SAFETY)")),
            ("thinking used the output", (), stopped("MAX_TOKENS"), ("思考が出力の上限を使い切った", "--thinking low")),
            ("unknown model", ("--model", "gemini-0.9-pro"),
             status(404, "NOT_FOUND", "models/gemini-0.9-pro is not found for API version v1beta."),
             ("「gemini-0.9-pro」が見つかりません", "--list-models")),
        )
        for what, args, reply, parts in cases:
            with self.subTest(what):
                self.service.reset()
                self.service.queue([reply, {"body": ADVICE}])
                done = self.run_check(*args, stdin="原稿".encode())
                self.assertEqual(done.returncode, 1)
                self.assertEqual(len(self.service.requests()), 1)  # none of these is tried again
                self.assertEqual(done.stdout.decode(), "エラー: 予期しないレスポンス形式です。\n" + reply["body"])
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                for part in parts:
                    self.assertIn(part, lines[0])

        env = {**self.service.env(), "BREVITA_API_HOST": f"127.0.0.1:{self.service.refused_port}"}
        done = subprocess.run([CHECK], input="原稿".encode(), capture_output=True, cwd=self.dir.name, env=env, timeout=30)
        self.assertEqual(done.returncode, 1)
        self.assertIn("接続できません", done.stderr.decode())
        if sys.platform != "win32":
            self.assertNotIn("winhttp", done.stderr.decode().lower())

    def test_a_quota_per_minute_is_waited_for_and_retried(self):
        busy = {"status": 429, "body": json.dumps({"error": {"code": 429, "status": "RESOURCE_EXHAUSTED", "details": [
            {"@type": "type.googleapis.com/google.rpc.QuotaFailure",
             "violations": [{"quotaId": "GenerateRequestsPerMinutePerProjectPerModel-FreeTier"}]},
            {"@type": "type.googleapis.com/google.rpc.RetryInfo", "retryDelay": "1s"}]}})}
        self.service.queue([busy, {"body": ADVICE}])
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual((done.returncode, done.stdout.decode()), (0, "誤字はありません。\n"), done.stderr.decode())
        self.assertEqual(len(self.service.requests()), 2)
        self.assertIn("1分あたりの利用上限", done.stderr.decode())

    def test_thinking_and_safety_settings(self):
        level = lambda name: {"thinkingLevel": name, "includeThoughts": True}
        for args, config in (((), level("LOW")), (("--thinking", "high"), level("HIGH")),
                             (("--model", "gemini-4-neon"), level("LOW")),
                             (("--model", "gemini-4-carbon", "--thinking", "medium"), level("MEDIUM")),
                             (("--model", "gemini-3.8-flash"), level("LOW")),
                             (("--model", "gemini-2.5-flash"), {"thinkingBudget": 512, "includeThoughts": True}),
                             (("--model", "gemini-2.0-flash"), None)):
            self.service.reset()
            self.service.queue({"body": ADVICE})
            self.assertEqual(self.run_check(*args, stdin="原稿".encode()).returncode, 0)
            request = json.loads(self.service.requests()[0]["body"])
            self.assertEqual(request.get("generationConfig", {}).get("thinkingConfig"), config, args)
            self.assertEqual({s["category"]: s["threshold"] for s in request["safetySettings"]},
                             {c: "OFF" for c in ("HARM_CATEGORY_HARASSMENT", "HARM_CATEGORY_HATE_SPEECH",
                                                 "HARM_CATEGORY_SEXUALLY_EXPLICIT", "HARM_CATEGORY_DANGEROUS_CONTENT")})
        self.assertEqual(self.run_check("--thinking", "max").returncode, 2)

    def test_fix_prints_the_whole_manuscript_or_nothing(self):
        manuscript = "遠くまで行きました。\n\n　次の段落は以外と短い。了解です。"
        reply = {"summary": "s", "suggestions": [
            {"category": "表現", "original": "行きました。次の段落", "replacement": "行った。次の段落", "reason": "r"},
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "r"},
            {"category": "表現", "original": "了解", "replacement": "了\u0000解\u001b[2J", "reason": "r"}]}
        text = json.dumps(reply, ensure_ascii=False)
        candidate = lambda finish, text=text: {
            "candidates": [{"content": {"parts": [{"text": text}]}, "finishReason": finish}]}
        cases = [  # reply, exit status, standard output
            ({"body": json.dumps(candidate("STOP"))}, 0,
             manuscript.replace("以外と", "意外と").encode()),
            ({"body": json.dumps(candidate("MAX_TOKENS", text[:text.index("了解")]))}, 1, b""),  # cut: nothing
            ({"status": 503, "body": '{"error":{"code":503,"message":"overloaded"}}'}, 1, b""),
        ]
        for reply_, code, stdout in cases:
            self.service.reset()
            self.service.queue([reply_] * 3)  # a 503 is tried three times
            done = self.run_check("--fix", stdin=manuscript.encode())
            self.assertEqual((done.returncode, done.stdout), (code, stdout), done.stderr.decode())
            self.assertTrue(done.stderr)
        self.assertIn("overloaded", done.stderr.decode())  # the service's error on standard error
        done_lines = done.stderr.decode()
        self.service.reset()
        self.service.queue({"body": json.dumps(candidate("STOP"))})
        stderr = self.run_check("--fix", stdin=manuscript.encode()).stderr.decode()
        self.assertIn("行きました。次の段落 → 行った。次の段落 (r)（本文中に見つかりません）", stderr)
        self.assertIn("了\\x00解\\x1B[2J (r)（置き換える文に制御文字が含まれているため適用できません）", stderr)
        self.assertNotIn("\x1b", stderr + done_lines)

    def test_fix_answers_in_the_files_own_encoding(self):
        reply = {"summary": "s", "suggestions": [
            {"category": "誤字脱字", "original": "今日わ", "replacement": "今日は", "reason": "r"}]}
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                           "finishReason": "STOP"}]})
        manuscript = os.path.join(self.dir.name, "sjis.txt")
        with open(manuscript, "wb") as out:  # ∵ in its NEC code (87 9A), which a plain re-encode writes as 81 E6
            out.write("今日わ".encode("cp932") + b"\x87\x9a" + "晴れ。\r\n".encode("cp932"))
        self.service.queue({"body": body})
        done = self.run_check("--fix", manuscript)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        self.assertEqual(done.stdout, "今日は".encode("cp932") + b"\x87\x9a" + "晴れ。\r\n".encode("cp932"))

    def test_fix_diff_is_a_patch_that_gives_the_fix_output(self):
        reply = {"summary": "s", "suggestions": [
            {"category": "誤字脱字", "original": "今日わ", "replacement": "今日は", "reason": "r"},
            {"category": "表現", "original": "最後です", "replacement": "最後だ", "reason": "r"}]}
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                           "finishReason": "STOP"}]})
        manuscript = os.path.join(self.dir.name, "article.txt")
        original = "今日わ晴れ。\r\n" + "".join(f"{n}行目。\r\n" for n in range(2, 12)) + "最後です"
        with open(manuscript, "wb") as out:
            out.write(original.encode())
        self.service.queue([{"body": body}] * 2)
        fixed = self.run_check("--fix", manuscript)
        diff = self.run_check("--fix", "--diff", manuscript)
        self.assertEqual((diff.returncode, fixed.returncode), (0, 0), diff.stderr.decode())
        self.assertEqual(diff.stdout.decode().count("\n@@ "), 2)  # two hunks, far apart
        subprocess.run(["patch", "-s", manuscript], input=diff.stdout, check=True, timeout=30)
        with open(manuscript, "rb") as f:
            self.assertEqual(f.read(), fixed.stdout)
        self.assertEqual(fixed.stdout, original.replace("今日わ", "今日は").replace("最後です", "最後だ").encode())
        self.assertEqual(self.run_check("--diff", manuscript).returncode, 2)
    def long_manuscript(self, paragraphs):
        # Unique sentences, so each part's answer can be told apart; about 200 characters a paragraph.
        text = "".join(
            (f"## 見出し{i}\n\n" if i % 30 == 0 else "") + f"段落{i}の最初の文です。" + "あ" * 180 + f"段落{i}の二文目。\n\n"
            for i in range(paragraphs))
        path = os.path.join(self.dir.name, "long.md")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        return text, path

    def test_a_long_manuscript_goes_in_parallel_parts_located_in_the_whole(self):
        text, path = self.long_manuscript(300)  # about 60,000 characters
        self.assertGreater(len(text), 60000)
        self.service.queue([{"suggest": 2, "delay": 1.0} for _ in range(8)])
        done = self.run_check("--format", "json", path)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        out = json.loads(done.stdout)
        requests = self.service.requests()
        self.assertGreaterEqual(len(requests), 3)
        self.assertEqual(len(out["parts"]), len(requests))
        starts = sorted(r["time"] for r in requests)
        self.assertLess(starts[2] - starts[0], 0.8, "the first three parts go out together")
        self.assertEqual(len(out["suggestions"]), 2 * len(requests))
        positions = [(s["start"], s["end"]) for s in out["suggestions"]]
        self.assertEqual(positions, sorted(positions), "merged in text order")
        for s in out["suggestions"]:
            self.assertEqual(text[s["start"]:s["end"]], s["original"])
        sent = sum(len(json.loads(r["body"])["contents"][0]["parts"][0]["text"].split("原稿:\n", 1)[1])
                   for r in requests)
        self.assertEqual(sent, len(text), "the parts cover the manuscript once")
        self.assertEqual(out["usage"]["promptTokenCount"], sent)
        self.assertEqual(out["model"], "stand-in-001")
        # A part that fails keeps the others' results and says which it was.
        self.service.reset()
        refused = {"status": 400, "body": json.dumps({"error": {"code": 400, "message": "bad", "status": "INVALID_ARGUMENT"}})}
        self.service.queue([{"suggest": 1}, refused] + [{"suggest": 1} for _ in range(6)])
        done = self.run_check("--format", "json", "--part-size", "25000", path)
        self.assertEqual(done.returncode, 1)
        out = json.loads(done.stdout)
        self.assertEqual(len(out["suggestions"]), len(out["parts"]) - 1)
        self.assertEqual([p["complete"] for p in out["parts"]].count(False), 1)
        self.assertRegex(done.stderr.decode(), r"第 \d 部分（全 \d 部分）を校正できませんでした")

    def test_a_quote_of_another_part_is_found_in_the_whole_and_listed_once(self):
        text, path = self.long_manuscript(15)  # about 3,000 characters
        canned = {"summary": "s", "suggestions": [
            {"category": "表現", "original": "段落0の最初の文です。", "replacement": "段落0の最初の文。", "reason": "r"}]}
        reply = {"body": json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(canned, ensure_ascii=False)}]},
                                                     "finishReason": "STOP"}]}, ensure_ascii=False)}
        self.service.queue([reply] * 4)
        done = self.run_check("--format", "json", "--part-size", "1000", path)
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        out = json.loads(done.stdout)
        self.assertGreaterEqual(len(out["parts"]), 3)
        self.assertEqual(len(out["suggestions"]), 1)
        found = out["suggestions"][0]
        self.assertEqual(text[found["start"]:found["end"]], "段落0の最初の文です。")

    def test_a_cut_stream_prints_what_arrived(self):
        event = {"candidates": [{"content": {"parts": [{"text": "前半の助言。"}]}}]}
        self.service.queue({"headers": {"Content-Type": "text/event-stream"}, "terminate": False,
                            "chunks": [{"data": "data: " + json.dumps(event, ensure_ascii=False) + "\r\n\r\n"},
                                       {"data": "data: {\"candi", "delay": 0.2}]})
        done = self.run_check(stdin="原稿".encode())
        self.assertEqual(done.returncode, 1)
        self.assertTrue(done.stdout.decode().startswith("前半の助言。\n（通信が途中で切れた"), done.stdout.decode())
        self.assertIn("途中まで", done.stderr.decode())

    def test_usage_and_the_answering_model(self):
        self.service.queue({"suggest": 1})
        done = self.run_check("--format", "json", "--verbose", stdin="短い原稿です。".encode())
        self.assertEqual(done.returncode, 0, done.stderr.decode())
        out = json.loads(done.stdout)
        self.assertEqual(out["usage"]["promptTokenCount"], len("短い原稿です。"))
        self.assertEqual(out["usage"]["thoughtsTokenCount"], 5)
        self.assertEqual(out["model"], "stand-in-001")
        self.assertEqual(out["modelVersion"], "stand-in-001")
        self.assertEqual(len(out["parts"]), 1)
        self.assertIn("入力 7 / 出力 10 / 思考 5 トークン", done.stderr.decode())

    def test_a_zero_quota_is_one_request_and_names_billing(self):
        violation = {"quotaId": "GenerateRequestsPerDayPerProjectPerModel-FreeTier", "quotaValue": "0",
                     "quotaDimensions": {"model": "gemini-4-carbon"}}
        body = {"error": {"code": 429, "status": "RESOURCE_EXHAUSTED",
                          "message": "Quota exceeded for metric: generate_content_free_tier_requests, limit: 0",
                          "details": [{"@type": "type.googleapis.com/google.rpc.QuotaFailure", "violations": [violation]},
                                      {"@type": "type.googleapis.com/google.rpc.RetryInfo", "retryDelay": "2s"}]}}
        for args in ((), ("--format", "json")):
            self.service.reset()
            self.service.queue([{"status": 429, "body": json.dumps(body)}, {"body": ADVICE}])
            done = self.run_check("--model", "gemini-4-carbon", *args, stdin="原稿".encode())
            self.assertEqual(done.returncode, 1)
            self.assertEqual(len(self.service.requests()), 1)
            self.assertIn("無料枠", done.stderr.decode())
            self.assertIn("課金", done.stderr.decode())
    def test_fix_refuses_what_the_files_encoding_cannot_hold(self):
        # glibc's CP932 encoder would write ¥ as a backslash and 〜 as ～: the output would not read back as the fix.
        reply = {"summary": "s", "suggestions": [
            {"category": "表記", "original": "千円から二千円", "replacement": "¥1,000〜¥2,000", "reason": "r"}]}
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                           "finishReason": "STOP"}]})
        manuscript = os.path.join(self.dir.name, "sjis.txt")
        with open(manuscript, "wb") as out:
            out.write("予算は千円から二千円。\r\n".encode("cp932"))
        self.service.queue({"body": body})
        done = self.run_check("--fix", manuscript)
        self.assertEqual((done.returncode, done.stdout), (1, b""), done.stderr.decode())
        self.assertIn("¥ at 1:4, 〜 at 1:10, ¥ at 1:11", done.stderr.decode())

    def test_usage(self):
        done = self.run_check("--help")
        self.assertEqual(done.returncode, 0)
        self.assertIn("usage: brevita-check", done.stdout.decode())
        self.assertEqual(self.run_check(os.path.join(self.dir.name, "missing.txt")).returncode, 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

"""brevita-check --lsp driven over its pipes: positions in UTF-16 and UTF-8, edits, code actions and directives,
settings and prh.yml, the AI check against the HTTPS test service, and bad input; then the CI formats of --local
(checkstyle through an XML parser, SARIF against its published schema, rdjson)."""
import json
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from lsp_client import LspClient  # noqa: E402
from service_client import ServiceTestCase, TestService  # noqa: E402

CHECK, SERVICE_SCRIPT, SARIF_SCHEMA = sys.argv[1], sys.argv[2], sys.argv[3]
RANUKI = "𠮷😀の人は朝早く起きれる。"


def utf16_length(s):
    return len(s.encode("utf-16-le")) // 2


def apply_edits(text, edits, unit="utf-16"):
    """The client's side of a WorkspaceEdit's text edits (positions in `unit`), last first."""
    lines = text.splitlines(keepends=True) or [""]

    def offset(p):
        before = "".join(lines[:p["line"]])
        line = lines[p["line"]].rstrip("\r\n") if p["line"] < len(lines) else ""  # a column past the end: the end
        units, i = 0, 0
        while i < len(line) and units < p["character"]:
            units += utf16_length(line[i]) if unit == "utf-16" else len(line[i].encode())
            i += 1
        return len(before) + i
    for e in sorted(edits, key=lambda e: (e["range"]["start"]["line"], e["range"]["start"]["character"]),
                    reverse=True):
        b, f = offset(e["range"]["start"]), offset(e["range"]["end"])
        text = text[:b] + e["newText"] + text[f:]
    return text


class LanguageServer(ServiceTestCase):
    maxDiff = None
    service_script = SERVICE_SCRIPT
    key = "AIzaLspKey"

    def setUp(self):
        super().setUp()
        self.env = {**self.service.env(), "XDG_CONFIG_HOME": self.dir.name, "BREVITA_HOME": self.dir.name}
        self.env.pop("GEMINI_API_KEY", None)
        self.clients = []

    def tearDown(self):
        for c in self.clients:
            if c.process.poll() is None:
                c.process.kill()
            c.process.wait()
            for stream in (c.process.stdin, c.process.stdout, c.process.stderr):
                stream.close()
        super().tearDown()

    def start(self, capabilities=None, **init):
        c = LspClient([CHECK, "--lsp"], env=self.env, cwd=self.dir.name)
        self.clients.append(c)
        reply = c.initialize(capabilities, rootUri="file://" + self.dir.name, **init)
        return c, reply

    def uri(self, name):
        return "file://" + os.path.join(self.dir.name, name)

    def open(self, c, name, text, version=1):
        c.notify("textDocument/didOpen", {"textDocument": {"uri": self.uri(name), "languageId": "markdown",
                                                           "version": version, "text": text}})

    def ranuki(self, c, name, **kw):
        return [d for d in c.diagnostics(self.uri(name), where=lambda ds: any(d["code"] == "ra-nuki" for d in ds),
                                         **kw) if d["code"] == "ra-nuki"]

    def test_columns_in_the_negotiated_unit(self):
        cases = [  # (offered encodings, text, line, what comes before the finding on its line, unit)
            (None, "# 見出し\n\n" + RANUKI + "\n", 2, "𠮷😀の人は朝早く", "utf-16"),
            (["utf-8", "utf-16"], "# 見出し\n\n" + RANUKI + "\n", 2, "𠮷😀の人は朝早く", "utf-8"),
            (None, "一行目です。\r\n\r\n" + RANUKI + "\r\n", 2, "𠮷😀の人は朝早く", "utf-16"),
            (None, "\ufeff𠮷は起きれる。\n", 0, "\ufeff𠮷は", "utf-16"),
            (None, "古い\r改行の行です。\r" + RANUKI, 2, "𠮷😀の人は朝早く", "utf-16"),
        ]
        for offered, text, line, before, unit in cases:
            with self.subTest(offered=offered, text=text):
                caps = {"general": {"positionEncodings": offered}} if offered else {}
                c, reply = self.start(caps)
                self.assertEqual(reply["result"]["capabilities"]["positionEncoding"], unit)
                self.open(c, "a.md", text)
                (d,) = self.ranuki(c, "a.md")
                size = utf16_length if unit == "utf-16" else (lambda s: len(s.encode()))
                self.assertEqual(d["range"]["start"], {"line": line, "character": size(before)})
                self.assertEqual(d["range"]["end"], {"line": line, "character": size(before + "起きれる")})
                self.assertEqual((d["source"], d["severity"]), ("brevita", 2))
                c.close()

    def test_markdown_by_language_or_name(self):
        c, _ = self.start()
        text = "[リンク](起きれる) の先は文ではない。\n"  # a link target: not prose in Markdown
        for uri, language, found in (("untitled:Untitled-1", "markdown", 0), ("untitled:Untitled-2", "plaintext", 1),
                                     (self.uri("b.md"), "", 0), (self.uri("b.txt"), "plaintext", 1)):
            with self.subTest(uri=uri, language=language):
                c.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": language, "version": 1,
                                                                   "text": text}})
                diagnostics = c.diagnostics(uri)
                self.assertEqual(len([d for d in diagnostics if d["code"] == "ra-nuki"]), found)
        c.close()

    def test_edits_move_the_findings_and_the_fix_lands_where_they_are(self):
        c, _ = self.start()
        text = "# 見出し\n\n" + RANUKI + "\n"
        self.open(c, "a.md", text)
        self.ranuki(c, "a.md", version=1)
        # Two changes in one message: a new first line, then a word typed in front of the finding.
        changes = [{"range": {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 0}},
                    "text": "新しい一行目です。\n"},
                   {"range": {"start": {"line": 3, "character": 0}, "end": {"line": 3, "character": 0}},
                    "text": "今日、"}]
        c.notify("textDocument/didChange", {"textDocument": {"uri": self.uri("a.md"), "version": 2},
                                            "contentChanges": changes})
        (d,) = self.ranuki(c, "a.md", version=2)
        text = "新しい一行目です。\n# 見出し\n\n今日、" + RANUKI + "\n"
        self.assertEqual(d["range"]["start"], {"line": 3, "character": utf16_length("今日、𠮷😀の人は朝早く")})
        actions = c.request("textDocument/codeAction", {"textDocument": {"uri": self.uri("a.md")},
                                                        "range": d["range"], "context": {"diagnostics": [d]}})
        fix = next(a for a in actions["result"] if "起きられる" in a["title"])
        self.assertEqual(fix["kind"], "quickfix")
        text = apply_edits(text, fix["edit"]["changes"][self.uri("a.md")])
        self.assertEqual(text, "新しい一行目です。\n# 見出し\n\n今日、𠮷😀の人は朝早く起きられる。\n")
        # The whole text sent again (no range), as some clients do.
        c.notify("textDocument/didChange", {"textDocument": {"uri": self.uri("a.md"), "version": 3},
                                            "contentChanges": [{"text": text}]})
        diagnostics = c.diagnostics(self.uri("a.md"), version=3)
        self.assertFalse([d for d in diagnostics if d["code"] == "ra-nuki"])
        self.assertEqual(c.close(), 0)

    def test_diagnostics_after_edits_equal_a_fresh_check(self):
        base = ("# 見出し\r\n\r\n" + RANUKI + "\r\n彼は来れる。ｶﾀｶﾅも。\r\n\r\n- 項目は見れる\r\n- 𠮷の二つ目は来れる。\r\n")
        edits = [  # (start, end, text) in UTF-16 positions of the text before each edit
            ((0, 0), (0, 0), "前書きです。\r\n"),                  # a line above: the rest only move down
            ((3, 2), (3, 2), "、つまり"),                            # inside a finding's line, before it
            ((3, 0), (5, 0), ""),                                    # two lines away, across CR LF
            ((2, 0), (2, 0), "見出しの下は来れる。\r\n\r\n"),      # lines added between findings
            ((5, 3), (6, 2), "ん\r\n\r\n- "),                    # across a line break, lines added
        ]
        c, _ = self.start()
        self.open(c, "a.md", base)
        c.diagnostics(self.uri("a.md"), version=1)
        text = base
        for version, (start, end, new) in enumerate(edits, start=2):
            with self.subTest(edit=(start, end, new)):
                change = {"range": {"start": {"line": start[0], "character": start[1]},
                                    "end": {"line": end[0], "character": end[1]}}, "text": new}
                text = apply_edits(text, [{"range": change["range"], "newText": new}])
                c.notify("textDocument/didChange", {"textDocument": {"uri": self.uri("a.md"), "version": version},
                                                    "contentChanges": [change]})
                edited = c.diagnostics(self.uri("a.md"), version=version)
                fresh_name = "fresh%d.md" % version
                self.open(c, fresh_name, text)
                fresh = c.diagnostics(self.uri(fresh_name))
                key = lambda d: (d["range"]["start"]["line"], d["range"]["start"]["character"], d["code"])
                self.assertEqual(sorted(edited, key=key), sorted(fresh, key=key), text)
        c.close()

    def test_ignore_directives_from_code_actions_and_in_the_cli(self):
        c, _ = self.start()
        text = "# 見出し\n\n" + RANUKI + "\n\n彼は来れる。\n"
        self.open(c, "a.md", text)
        found = self.ranuki(c, "a.md")
        self.assertEqual(len(found), 2)
        # Over both: the fixes come first, so a client taking the first action fixes.
        everything = {"start": {"line": 0, "character": 0}, "end": {"line": 5, "character": 0}}
        actions = c.request("textDocument/codeAction", {"textDocument": {"uri": self.uri("a.md")},
                                                        "range": everything, "context": {"diagnostics": found}})
        titles = [a["title"] for a in actions["result"]]
        self.assertEqual([t.startswith("修正") for t in titles], [True, True] + [False] * (len(titles) - 2), titles)
        for title, left in (("この行で無視 (ra-nuki)", 1), ("このファイルで無視 (ra-nuki)", 0)):
            with self.subTest(title):
                d = found[0]
                actions = c.request("textDocument/codeAction", {"textDocument": {"uri": self.uri("a.md")},
                                                                "range": d["range"], "context": {"diagnostics": [d]}})
                action = next(a for a in actions["result"] if a["title"] == title)
                changed = apply_edits(text, action["edit"]["changes"][self.uri("a.md")])
                c.notify("textDocument/didChange", {"textDocument": {"uri": self.uri("a.md"), "version": 2},
                                                    "contentChanges": [{"text": changed}]})
                c.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics" and
                       m["params"].get("version") == 2)
                # The whole check, after the pause, says the same.
                after = c.diagnostics(self.uri("a.md"), version=2)
                self.assertEqual(len([d for d in after if d["code"] == "ra-nuki"]), left, changed)
                path = os.path.join(self.dir.name, "ignored.md")
                with open(path, "w", encoding="utf-8") as out:
                    out.write(changed)
                done = subprocess.run([CHECK, "--local", path], capture_output=True, env=self.env)
                self.assertEqual(done.stdout.decode().count("[ra-nuki]"), left, done.stdout.decode())
                c.notify("textDocument/didChange", {"textDocument": {"uri": self.uri("a.md"), "version": 1},
                                                    "contentChanges": [{"text": text}]})
                self.ranuki(c, "a.md", version=1)
        c.close()

    def test_settings_and_the_team_dictionary(self):
        with open(os.path.join(self.dir.name, "prh.yml"), "w", encoding="utf-8") as out:
            out.write("version: 1\nrules:\n  - expected: ウェブ\n    pattern: ウエブ\n")
        c, _ = self.start({"workspace": {"didChangeWatchedFiles": {"dynamicRegistration": True}}},
                          initializationOptions={"rules": {"ra-nuki": "off"}, "severity": {"dict": "error"}})
        register = c.wait(lambda m: m.get("method") == "client/registerCapability")
        (watch,) = register["params"]["registrations"]
        self.assertEqual(watch["registerOptions"]["watchers"], [{"globPattern": "**/prh.yml"}])
        self.open(c, "a.md", "ウエブの人は朝早く起きれる。\n")
        diagnostics = c.diagnostics(self.uri("a.md"), where=lambda ds: len(ds) > 0)
        self.assertEqual([(d["code"], d["severity"]) for d in diagnostics], [("dict", 1)])
        # The rule back on; the dictionary changed on disk and the file saved: read again.
        with open(os.path.join(self.dir.name, "prh.yml"), "w", encoding="utf-8") as out:
            out.write("version: 1\nrules:\n  - expected: 人々\n    pattern: 人\n")
        c.notify("workspace/didChangeConfiguration", {"settings": {"brevita": {"rules": ["ra-nuki=on"]}}})
        diagnostics = c.diagnostics(self.uri("a.md"), where=lambda ds: any(d["code"] == "ra-nuki" for d in ds))
        self.assertEqual(sorted((d["code"], d["severity"]) for d in diagnostics), [("dict", 2), ("ra-nuki", 2)])
        self.assertEqual(next(d for d in diagnostics if d["code"] == "dict")["range"]["start"]["character"], 4)
        # The client watches the dictionary and says when it changed: read again without an edit.
        c.send({"jsonrpc": "2.0", "id": register["id"], "result": None})
        with open(os.path.join(self.dir.name, "prh.yml"), "w", encoding="utf-8") as out:
            out.write("version: 1\nrules:\n  - expected: 朝方\n    pattern: 朝\n")
        c.notify("workspace/didChangeWatchedFiles", {"changes": [{"uri": self.uri("prh.yml"), "type": 2}]})
        diagnostics = c.diagnostics(self.uri("a.md"), where=lambda ds: any(
            d["code"] == "dict" and d["range"]["start"]["character"] == 6 for d in ds))
        self.assertEqual(sorted(d["code"] for d in diagnostics), ["dict", "ra-nuki"])
        # A broken setting is said, not fatal.
        c.notify("workspace/didChangeConfiguration", {"settings": {"rules": ["no-such-rule=on"]}})
        shown = c.wait(lambda m: m.get("method") == "window/showMessage")
        self.assertIn("no-such-rule", shown["params"]["message"])
        self.assertEqual(c.close(), 0)

    def test_ai_check_with_progress_diagnostics_and_fixes(self):
        reply = {"summary": "s", "suggestions": [
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"}]}
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                           "finishReason": "STOP"}]})
        self.service.queue({"body": body})
        c, _ = self.start({"window": {"workDoneProgress": True}})
        text = "𠮷は以外と簡単です。\n"
        self.open(c, "a.md", text)
        c.diagnostics(self.uri("a.md"))
        answer = c.request("workspace/executeCommand", {"command": "brevita.check", "arguments": [self.uri("a.md")]})
        self.assertNotIn("error", answer)
        create = c.wait(lambda m: m.get("method") == "window/workDoneProgress/create")
        c.send({"jsonrpc": "2.0", "id": create["id"], "result": None})
        token = create["params"]["token"]
        begin = c.wait(lambda m: m.get("method") == "$/progress" and m["params"]["value"]["kind"] == "begin")
        self.assertEqual((begin["params"]["token"], begin["params"]["value"]["cancellable"]), (token, True))
        diagnostics = c.diagnostics(self.uri("a.md"), where=lambda ds: any(d["source"] == "Gemini" for d in ds))
        (d,) = [d for d in diagnostics if d["source"] == "Gemini"]
        self.assertEqual(d["code"], "誤字脱字")
        self.assertEqual(d["range"]["start"], {"line": 0, "character": 3})
        c.wait(lambda m: m.get("method") == "$/progress" and m["params"]["value"]["kind"] == "end")
        actions = c.request("textDocument/codeAction", {"textDocument": {"uri": self.uri("a.md")},
                                                        "range": d["range"], "context": {"diagnostics": [d]}})
        fix = next(a for a in actions["result"] if "意外と" in a["title"])
        self.assertEqual(apply_edits(text, fix["edit"]["changes"][self.uri("a.md")]), "𠮷は意外と簡単です。\n")
        (request,) = self.service.requests()
        self.assertEqual(request["headers"]["x-goog-api-key"], "AIzaLspKey")
        self.assertIn("𠮷は以外と簡単です。", request["body"])
        # A selection's code action offers the check of that part.
        selection = {"start": {"line": 0, "character": 0}, "end": {"line": 0, "character": 5}}
        actions = c.request("textDocument/codeAction", {"textDocument": {"uri": self.uri("a.md")},
                                                        "range": selection, "context": {"diagnostics": []}})
        check = next(a for a in actions["result"] if a["title"] == "AI で校正")
        self.assertEqual(check["command"]["command"], "brevita.check")
        # A stalled service: cancelling the progress ends the request.
        self.service.queue({"stall": True})
        c.request("workspace/executeCommand", {**check["command"], "workDoneToken": "mine"})
        c.wait(lambda m: m.get("method") == "$/progress" and m["params"]["token"] == "mine")
        second = c.request("workspace/executeCommand", {"command": "brevita.check", "arguments": [self.uri("a.md")]})
        self.assertEqual(second["error"]["code"], -32803)  # one request at a time: each costs the user
        c.notify("window/workDoneProgress/cancel", {"token": "mine"})
        end = c.wait(lambda m: m.get("method") == "$/progress" and m["params"]["token"] == "mine" and
                     m["params"]["value"]["kind"] == "end")
        self.assertTrue(end)
        self.assertEqual(c.close(), 0)

    def test_bad_input_gets_an_error_or_a_clean_end(self):
        c = LspClient([CHECK, "--lsp"], env=self.env)
        self.clients.append(c)
        before = c.request("textDocument/codeAction", {})
        self.assertEqual(before["error"]["code"], -32002)
        c.initialize()
        cases = [  # (bytes sent, error code answered)
            (b"Content-Length: 9\r\n\r\n{not json", -32700),
            (b"Content-Length: 2\r\n\r\n[]", -32600),
            (b'Content-Length: 40\r\n\r\n{"jsonrpc":"2.0","id":7,"method":"nope"}', -32601),
            (b'Content-Length: 50\r\n\r\n{"jsonrpc":"2.0","id":8,"method":"textDocument/codeAction"}', -32602),
            (b'Content-Length: 34\r\n\r\n{"jsonrpc":"2.0","id":[1],"x":1 }', -32600),
        ]
        for data, code in cases:
            with self.subTest(data=data):
                body = data.split(b"\r\n\r\n", 1)[1]
                data = b"Content-Length: %d\r\n\r\n%s" % (len(body), body)
                c.send_raw(data)
                answer = c.wait(lambda m: "error" in m)
                self.assertEqual(answer["error"]["code"], code)
        c.notify("no/such/notification", {})
        # A document over 16 MiB is refused with a message; the server goes on.
        self.open(c, "big.md", "あ" * (6 << 20))
        shown = c.wait(lambda m: m.get("method") == "window/showMessage")
        self.assertIn("16 MiB", shown["params"]["message"])
        self.assertEqual(c.request("shutdown", None).get("result", "missing"), None)
        self.assertEqual(c.stray, [])
        # A client that vanishes: the server ends by itself.
        c.process.stdin.close()
        self.assertEqual(c.process.wait(timeout=10), 0)
        # Without shutdown, the end of input is exit status 1 (--stdio, which some clients add, is the default).
        d = LspClient([CHECK, "--lsp", "--stdio"], env=self.env)
        self.clients.append(d)
        d.initialize()
        d.process.stdin.close()
        self.assertEqual(d.process.wait(timeout=10), 1)


    def test_a_stream_of_wrong_params_never_ends_it(self):
        import random
        rng = random.Random(7)
        c, _ = self.start()
        uri = self.uri("x.md")
        self.open(c, "x.md", "𠮷は起きれる。\r\n二行目\n")
        values = [None, -1, 0, 1, 2 ** 40, 1.5, "x", [], {}, True, "𠮷"]

        def position():
            return {"line": rng.choice([0, 1, 2, 5, -1, rng.choice(values)]),
                    "character": rng.choice([0, 1, 2, 3, 100, rng.choice(values)])}
        methods = ["textDocument/didChange", "textDocument/codeAction", "workspace/executeCommand",
                   "textDocument/didSave", "workspace/didChangeConfiguration", "window/workDoneProgress/cancel",
                   "textDocument/didOpen"]
        for i in range(1500):
            params = rng.choice([
                {"textDocument": {"uri": uri, "version": i}, "contentChanges": [
                    {"range": {"start": position(), "end": position()},
                     "text": rng.choice(["あ", "\r\n", "", "\r", "起きれる", rng.choice(values)])}]},
                {"textDocument": {"uri": uri}, "range": {"start": position(), "end": position()},
                 "context": {"diagnostics": []}},
                {"command": rng.choice(["brevita.check", "x"]), "arguments": [rng.choice(
                    [uri, {"uri": uri, "range": {"start": position(), "end": position()}}, rng.choice(values)])]},
                {"settings": rng.choice([{"rules": rng.choice(values)}, {"severity": {"ra-nuki": rng.choice(values)}},
                                         rng.choice(values)])},
                {"token": rng.choice(values)}, rng.choice(values)])
            message = {"jsonrpc": "2.0", "method": rng.choice(methods), "params": params}
            if rng.random() < 0.5:
                message["id"] = rng.choice([i, str(i), rng.choice(values)])
            c.send(message)
        self.assertEqual(c.request("shutdown", None).get("result", "missing"), None)
        self.assertEqual((c.close(), c.stray), (0, []))


class CiFormats(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.files = []
        for name, text in (("a b.md", "# 見出し\n\n" + RANUKI + "\r\n彼は来れる。\n"), ("ok.md", "良い文です。\n"),
                           ("ctl.txt", "制御\x07文字は来れる。\n")):
            path = os.path.join(self.dir.name, name)
            with open(path, "wb") as out:
                out.write(text.encode())
            self.files.append(path)

    def tearDown(self):
        self.dir.cleanup()

    def run_local(self, *args):
        done = subprocess.run([CHECK, "--local", *args, *self.files], capture_output=True)
        self.assertEqual(done.returncode, 1, done.stderr)
        return done.stdout.decode()

    def unix(self):
        """(file, line, column) of every finding, from the plain format."""
        found = []
        for line in self.run_local("--format", "unix").splitlines():
            path, row, column, _ = line.split(":", 3)
            found.append((path, int(row), int(column)))
        return found

    def test_checkstyle_is_well_formed_with_a_place_per_error(self):
        root = ElementTree.fromstring(self.run_local("--format", "checkstyle").encode())
        self.assertEqual(root.tag, "checkstyle")
        self.assertEqual([f.get("name") for f in root.findall("file")], self.files)
        errors = [(f.get("name"), int(e.get("line")), int(e.get("column")))
                  for f in root.findall("file") for e in f.findall("error")]
        self.assertEqual(errors, self.unix())
        for e in root.iter("error"):
            self.assertTrue(e.get("message") and e.get("source").startswith("brevita."))

    def test_sarif_follows_the_published_schema(self):
        import jsonschema
        with open(SARIF_SCHEMA, encoding="utf-8") as schema:
            validator = jsonschema.Draft4Validator(json.load(schema))
        log = json.loads(self.run_local("--format", "sarif"))
        errors = [e.message for e in validator.iter_errors(log)]
        self.assertEqual(errors, [])
        (run,) = log["runs"]
        rules = [r["id"] for r in run["tool"]["driver"]["rules"]]
        places = []
        for r in run["results"]:
            self.assertEqual(rules[r["ruleIndex"]], r["ruleId"])
            location = r["locations"][0]["physicalLocation"]
            path = os.path.join(os.path.dirname(self.files[0]),
                                os.path.basename(location["artifactLocation"]["uri"].replace("%20", " ")))
            places.append((path, location["region"]["startLine"], location["region"]["startColumn"]))
        self.assertEqual(places, self.unix())
        fixed = [r for r in run["results"] if r["ruleId"] == "ra-nuki"]
        self.assertEqual(fixed[0]["fixes"][0]["artifactChanges"][0]["replacements"][0]["insertedContent"]["text"],
                         "起きられる")

    def test_the_ai_suggestions_in_each_format(self):
        import jsonschema
        with open(SARIF_SCHEMA, encoding="utf-8") as schema:
            validator = jsonschema.Draft4Validator(json.load(schema))
        reply = {"summary": "s", "suggestions": [
            {"category": "誤字脱字", "original": "以外と", "replacement": "意外と", "reason": "誤変換"},
            {"category": "表現", "original": "存在しない", "replacement": "x", "reason": "r"}]}
        body = json.dumps({"candidates": [{"content": {"parts": [{"text": json.dumps(reply, ensure_ascii=False)}]},
                                           "finishReason": "STOP"}]})
        path = os.path.join(self.dir.name, "ai.md")
        with open(path, "w", encoding="utf-8") as out:
            out.write("一行目。\n𠮷は以外と簡単です。\n")
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write("AIzaCiKey\n")
        service = TestService(SERVICE_SCRIPT)
        try:
            service.queue([{"body": body}] * 3)
            outputs = {}
            for format in ("checkstyle", "sarif", "rdjson"):
                done = subprocess.run([CHECK, "--format", format, path], capture_output=True, cwd=self.dir.name,
                                      env={**service.env(), "XDG_CONFIG_HOME": self.dir.name}, timeout=30)
                self.assertEqual(done.returncode, 0, done.stderr)
                outputs[format] = done.stdout.decode()
        finally:
            service.stop()
        (error,) = ElementTree.fromstring(outputs["checkstyle"].encode()).iter("error")
        self.assertEqual((error.get("line"), error.get("column"), error.get("source")), ("2", "3", "Gemini.誤字脱字"))
        log = json.loads(outputs["sarif"])
        self.assertEqual([e.message for e in validator.iter_errors(log)], [])
        (result,) = log["runs"][0]["results"]
        self.assertEqual(result["locations"][0]["physicalLocation"]["region"]["startColumn"], 3)
        self.assertEqual(result["fixes"][0]["artifactChanges"][0]["replacements"][0]["insertedContent"]["text"],
                         "意外と")
        (diagnostic,) = json.loads(outputs["rdjson"])["diagnostics"]
        self.assertEqual(diagnostic["suggestions"][0]["text"], "意外と")

    def test_rdjson_with_suggestions(self):
        report = json.loads(self.run_local("--format", "rdjson"))
        first = next(d for d in report["diagnostics"] if d["code"]["value"] == "ra-nuki")
        self.assertEqual(first["location"]["range"]["start"],
                         {"line": 3, "column": len("𠮷😀の人は朝早く".encode()) + 1})
        self.assertEqual(first["suggestions"][0]["text"], "起きられる")
        self.assertEqual(len(report["diagnostics"]), len(self.unix()))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

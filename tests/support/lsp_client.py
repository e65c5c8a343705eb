"""A small LSP client over a child's pipes, for driving brevita-check --lsp: frames messages, reads them on a
thread, and waits for a message that matches with a deadline."""
import json
import queue
import subprocess
import threading
import time


class LspClient:
    def __init__(self, command, env=None, cwd=None):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=env, cwd=cwd)
        self.messages = queue.Queue()
        self.seen = []
        self.next_id = 1
        self.stray = []  # bytes on stdout that were not a framed message
        threading.Thread(target=self._read, daemon=True).start()
        self.stderr = b""
        threading.Thread(target=self._read_stderr, daemon=True).start()

    def _read_stderr(self):
        self.stderr = self.process.stderr.read()

    def _read(self):
        out = self.process.stdout
        while True:
            headers = {}
            while True:
                line = out.readline()
                if not line:
                    self.messages.put(None)
                    return
                if line == b"\r\n":
                    break
                if b":" not in line or not line.endswith(b"\r\n"):
                    self.stray.append(line)
                    continue
                name, value = line.decode().split(":", 1)
                headers[name.strip().lower()] = value.strip()
            body = out.read(int(headers["content-length"]))
            self.messages.put(json.loads(body))

    def send_raw(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def send(self, message):
        body = json.dumps(message, ensure_ascii=False).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def request(self, method, params):
        id = self.next_id
        self.next_id += 1
        self.send({"jsonrpc": "2.0", "id": id, "method": method, "params": params})
        return self.wait(lambda m: m.get("id") == id and "method" not in m)

    def wait(self, match, timeout=20):
        """The first message, seen before or arriving within the deadline, that `match` accepts."""
        for i, m in enumerate(self.seen):
            if match(m):
                return self.seen.pop(i)
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no matching message; saw %r" % self.seen[-5:])
            try:
                m = self.messages.get(timeout=left)
            except queue.Empty:
                continue
            if m is None:
                raise EOFError("the server closed its output")
            if match(m):
                return m
            self.seen.append(m)

    def diagnostics(self, uri, version=None, timeout=20, where=lambda d: True):
        """The next diagnostics published for `uri` (at `version`, when given) that `where` accepts."""
        return self.wait(lambda m: m.get("method") == "textDocument/publishDiagnostics" and
                         m["params"]["uri"] == uri and
                         (version is None or m["params"].get("version") == version) and
                         where(m["params"]["diagnostics"]), timeout)["params"]["diagnostics"]

    def initialize(self, capabilities=None, **more):
        reply = self.request("initialize", {"processId": None, "rootUri": None,
                                            "capabilities": capabilities or {}, **more})
        self.notify("initialized", {})
        return reply

    def close(self):
        try:
            self.request("shutdown", None)
            self.notify("exit", None)
        except (BrokenPipeError, EOFError, TimeoutError):
            pass
        return self.process.wait(timeout=10)

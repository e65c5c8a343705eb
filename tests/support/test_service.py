#!/usr/bin/env python3
"""A stand-in for the Gemini API on 127.0.0.1, for tests and benchmarks.

Serves HTTPS with a certificate from a CA made at start-up, records every request and answers each with the
next reply from a queue that the test fills through a plain-HTTP control port on 127.0.0.1.

    test_service.py DIR     makes (or, when there, reuses) DIR/ca.pem (trusted CA), DIR/other-ca.pem (a CA the client does not trust) and
                            prints one JSON line: {"port": HTTPS port, "control": control port, "ca": path,
                            "other_ca": path, "untrusted_port": the same service with a certificate from other-ca,
                            "refused_port": a port held but not listening, so a connection to it is refused}

Every request, POST or GET, takes the next reply.

Control port:
    POST /reply     a reply, or a list of replies, to queue (JSON; fields below)
    GET  /requests  the requests received so far (JSON list)
    POST /reset     empties the queue and the record

A reply: {"status": 200, "body": "...", "headers": {...}} and optionally
    "delay": seconds to wait before answering
    "stall": true, to never answer
    "close": "before_response" | "mid_body" (send the headers and half the body, then hang up)
    "chunks": [{"data": "...", "delay": seconds}, ...] sent one by one with chunked encoding
    "terminate": false, with chunks: end the connection without the closing chunk
    "unframed": true, with a body: no Content-Length; the body ends when the connection closes
    "suggest": N, instead of a body: a suggestion list made from the request itself, one item for each of the
                first N sentences of the manuscript it was sent (each sentence ending in 。 rewritten with ！), with
                usageMetadata (promptTokenCount: the manuscript's length) and modelVersion "stand-in-001"; as one
                server-sent event when the request asked for a stream
With an empty queue the service answers 500.
"""
import base64
import json
import os
import queue
import socket
import ssl
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

replies = queue.Queue()
requests = []
lock = threading.Lock()
stopping = threading.Event()


def make_certificates(directory):
    if os.path.exists(f"{directory}/untrusted.pem"):
        return  # made by an earlier run in the same directory: a CA that a test already trusts stays the same

    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for name in ("ca", "other-ca"):
        run("req", "-x509", *ec, "-keyout", f"{directory}/{name}.key", "-out", f"{directory}/{name}.pem",
            "-days", "30", "-subj", f"/CN=Brevita test {name}",
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    # 127.0.0.1 also as a DNS name: Wine's WinHTTP matches a host only against DNS names, and "localhost" does not
    # resolve everywhere (a fresh chroot has no /etc/hosts).
    with open(f"{directory}/server.ext", "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1,DNS:127.0.0.1\n"
                  "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    for server, ca in (("server", "ca"), ("untrusted", "other-ca")):
        run("req", *ec, "-keyout", f"{directory}/{server}.key", "-out", f"{directory}/{server}.csr",
            "-subj", "/CN=localhost")
        run("x509", "-req", "-in", f"{directory}/{server}.csr", "-CA", f"{directory}/{ca}.pem",
            "-CAkey", f"{directory}/{ca}.key", "-CAcreateserial", "-out", f"{directory}/{server}.pem",
            "-days", "30", "-extfile", f"{directory}/server.ext")


def suggestion_reply(record, count):
    """A suggestions reply built from what the request sent: the test can tell each part's answer by its text."""
    try:
        prompt = json.loads(record["body"])["contents"][0]["parts"][0]["text"]
    except (ValueError, KeyError, IndexError):
        prompt = ""
    manuscript = prompt.split("原稿:\n", 1)[-1]
    sentences, start = [], 0
    while len(sentences) < count:
        end = manuscript.find("。", start)
        if end < 0:
            break
        sentence = manuscript[start:end + 1].strip()
        if sentence and sentence not in sentences:
            sentences.append(sentence)
        start = end + 1
    answer = {"summary": f"{len(manuscript)} 字", "suggestions": [
        {"category": "表現", "original": s, "replacement": s[:-1] + "！", "reason": "テスト"} for s in sentences]}
    reply = {"candidates": [{"content": {"parts": [{"text": json.dumps(answer, ensure_ascii=False)}]},
                             "finishReason": "STOP"}],
             "usageMetadata": {"promptTokenCount": len(manuscript), "candidatesTokenCount": 10 * len(sentences),
                               "thoughtsTokenCount": 5, "totalTokenCount": len(manuscript) + 10 * len(sentences) + 5},
             "modelVersion": "stand-in-001"}
    if "alt=sse" in record["path"]:
        return {"body": "data: " + json.dumps(reply, ensure_ascii=False) + "\r\n\r\n",
                "headers": {"Content-Type": "text/event-stream"}}
    return {"body": json.dumps(reply, ensure_ascii=False)}


class Service(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.do_POST()

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        record = {
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace"),
            "body_b64": base64.b64encode(body).decode(),
            "tls": self.connection.version(),
            "time": time.time(),
        }
        with lock:
            requests.append(record)
        try:
            reply = replies.get_nowait()
        except queue.Empty:
            reply = {"status": 500, "body": '{"error": "test service: no reply queued"}'}
        if "suggest" in reply:
            reply = dict(reply, **suggestion_reply(record, reply["suggest"]))
        self.answer(reply)
        record["answered"] = time.monotonic()  # the same clock as CLOCK_MONOTONIC in the programs measured

    def answer(self, reply):
        if reply.get("delay"):
            stopping.wait(reply["delay"])
        if reply.get("stall"):
            stopping.wait(600)
            return
        if reply.get("close") == "before_response":
            self.close_connection = True
            return
        status = reply.get("status", 200)
        headers = {"Content-Type": "application/json; charset=UTF-8", **reply.get("headers", {})}
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        if "chunks" in reply:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            self.wfile.flush()
            for chunk in reply["chunks"]:
                if chunk.get("delay"):
                    stopping.wait(chunk["delay"])
                data = chunk["data"].encode() if isinstance(chunk["data"], str) else bytes(chunk["data"])
                self.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
                self.wfile.flush()
            if reply.get("terminate", True):
                self.wfile.write(b"0\r\n\r\n")
            else:
                self.close_connection = True
            return
        body = reply.get("body", "").encode()
        if reply.get("unframed"):
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if reply.get("close") == "mid_body":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(body)


class Control(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_json(self, value):
        data = json.dumps(value).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with lock:
            self.send_json(list(requests))

    def do_POST(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/reset":
            with lock:
                requests.clear()
            while not replies.empty():
                replies.get_nowait()
        else:
            value = json.loads(data or b"[]")
            for reply in value if isinstance(value, list) else [value]:
                replies.put(reply)
        self.send_json({"queued": replies.qsize()})


def main():
    directory = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    os.makedirs(directory, exist_ok=True)
    make_certificates(directory)

    def tls_server(name):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(f"{directory}/{name}.pem", f"{directory}/{name}.key")

        class TlsServer(ThreadingHTTPServer):
            daemon_threads = True

            def get_request(self):
                # The handshake happens in the request's own thread, on its first read.
                sock, address = self.socket.accept()
                sock.settimeout(60)
                return context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

            def handle_error(self, request, address):
                pass  # clients that refuse our certificate or hang up are part of the tests

        return TlsServer(("127.0.0.1", 0), Service)

    service, untrusted = tls_server("server"), tls_server("untrusted")
    control = ThreadingHTTPServer(("127.0.0.1", 0), Control)
    control.daemon_threads = True
    for server in (service, untrusted, control):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))  # bound, never listening: connections are refused and nobody else takes the port
    print(json.dumps({"port": service.server_address[1], "control": control.server_address[1],
                      "ca": f"{directory}/ca.pem", "other_ca": f"{directory}/other-ca.pem",
                      "untrusted_port": untrusted.server_address[1], "refused_port": refused.getsockname()[1]}),
          flush=True)
    try:
        sys.stdin.read()  # runs until the test closes our standard input (or dies)
    except KeyboardInterrupt:
        pass
    stopping.set()


if __name__ == "__main__":
    main()

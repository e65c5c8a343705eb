"""Starts test_service.py and talks to its control port, for the Python-driven tests."""
import json
import os
import subprocess
import sys
import tempfile
import unittest
import urllib.request


class TestService:
    def __init__(self, script, directory=None):
        self.dir = directory or tempfile.mkdtemp(prefix="brevita-service-")
        self.process = subprocess.Popen([sys.executable, script, self.dir], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self.info_line = self.process.stdout.readline()  # what a test binary that cannot start it is handed
        info = json.loads(self.info_line)
        self.port, self.control, self.ca = info["port"], info["control"], info["ca"]
        self.refused_port = info["refused_port"]
        self.opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))

    def call(self, path, value=None):
        data = None if value is None else json.dumps(value).encode()
        with self.opener.open(f"http://127.0.0.1:{self.control}{path}", data=data, timeout=10) as reply:
            return json.loads(reply.read())

    def queue(self, reply):
        self.call("/reply", reply)

    def requests(self):
        return self.call("/requests")

    def reset(self):
        self.call("/reset", {})

    def env(self, host="127.0.0.1"):
        return {**os.environ, "BREVITA_API_HOST": f"{host}:{self.port}", "BREVITA_CA_BUNDLE": self.ca}

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class ServiceTestCase(unittest.TestCase):
    """One test service for the class, and for each test a fresh working folder holding a key file."""
    service_script = None  # test_service.py's path, set by the test module
    key = "AIzaCliKey"

    @classmethod
    def setUpClass(cls):
        cls.service = TestService(cls.service_script)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.service.reset()
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "api_key.txt"), "w") as key:
            key.write(self.key + "\n")

    def tearDown(self):
        self.dir.cleanup()

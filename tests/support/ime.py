"""Japanese typing through a real input method: IBus with the Mozc engine, for a program on a VirtualDisplay.

Mozc's server refuses to run as root, so when the tests run as root the session bus, IBus and the program run as
an unprivileged user, with a home of their own in a temporary folder. Every wait polls a state against a deadline."""
import os
import shutil
import signal
import subprocess
import tempfile
import threading

from desktop import wait_for

NOBODY = 65534


class InputMethod:
    """A private session bus, ibus-daemon and the mozc-jp engine (whose renderer draws the candidate window), for one
    display. Programs started with run() talk to it through SDL's IBus support. A typical test:

        ime = InputMethod(desktop)
        program = ime.run([PROGRAM], cwd=ime.folder("work"))
        ime.compose(window, "nihongo", "にほんご", screenshot="composing.png")   # still composing
        ime.key("space", lambda caret, text, done: text == "日本語", "the conversion")
        ime.key("Return", lambda caret, text, done: done[-1:] == ["日本語"], "the commit")
    """

    def __init__(self, desktop):
        self.desktop = desktop
        self.processes = []
        self.lock = threading.Lock()
        self.caret, self.preedit, self.committed = None, "", []
        self.reader = None
        self.as_root = os.geteuid() == 0
        self.home = tempfile.mkdtemp(prefix="brevita-ime-")
        runtime = os.path.join(self.home, "runtime")
        os.mkdir(runtime, 0o700)
        if self.as_root:
            for path in (self.home, runtime):
                os.chown(path, NOBODY, NOBODY)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8", "DISPLAY": desktop.name,
            "HOME": self.home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "SDL_IM_MODULE": "ibus", "XMODIFIERS": "@im=ibus", "GTK_IM_MODULE": "ibus", "QT_IM_MODULE": "ibus",
        }
        try:
            bus = self.start(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
            # The panel chooses the first preloaded engine when it starts, whatever was chosen before it.
            for key in ("preload-engines", "engines-order"):
                subprocess.run(self.command(["gsettings", "set", "org.freedesktop.ibus.general", key, "['mozc-jp']"]),
                               env=self.env, cwd=self.home, check=True, timeout=20)
            self.start(["ibus-daemon", "--replace", "--xim"])
            # The engine can be chosen once the daemon answers on its bus. (The command fails even when the engine
            # is taken, for want of setxkbmap: the engine in use is what counts.)
            def engine_taken():
                self.ibus("engine", "mozc-jp")
                return self.ibus("engine").stdout.strip() == b"mozc-jp"
            wait_for(engine_taken, 60, "ibus-daemon to take mozc-jp", seen=lambda: self.ibus("engine").stdout)
            self.watch()
        except BaseException:
            self.stop()
            raise

    def command(self, args):
        if not self.as_root:
            return list(args)
        return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "--"] + list(args)

    def start(self, args, cwd=None, env=None, **popen):
        process = subprocess.Popen(self.command(args), cwd=cwd or self.home, env={**self.env, **(env or {})},
                                   stdin=subprocess.DEVNULL, **popen)
        self.processes.append(process)
        return process

    def ibus(self, *args):
        return subprocess.run(self.command(["ibus", *args]), env=self.env, cwd=self.home, capture_output=True,
                              timeout=20)

    def folder(self, name):
        """A folder the program's user owns (its working directory: it writes imgui.ini there)."""
        path = os.path.join(self.home, name)
        os.makedirs(path, exist_ok=True)
        if self.as_root:
            os.chown(path, NOBODY, NOBODY)
        return path

    def run(self, args, cwd, env=None):
        """Starts a program as the input method's user, with the input method's environment (plus env)."""
        return self.start(args, cwd=cwd, env=env)

    def watch(self):
        """What IBus and the programs tell each other, as dbus-monitor prints it: the caret's place a program reports
        and the composition IBus hands it."""
        address = self.ibus("address").stdout.decode().strip()
        rules = ["type='method_call',interface='org.freedesktop.IBus.InputContext',member='SetCursorLocation'",
                 "type='signal',interface='org.freedesktop.IBus.InputContext',member='UpdatePreeditText'",
                 "type='signal',interface='org.freedesktop.IBus.InputContext',member='HidePreeditText'",
                 "type='signal',interface='org.freedesktop.IBus.InputContext',member='CommitText'"]
        # (It falls back to eavesdropping on IBus's own bus, and says so on standard error.)
        monitor = self.start(["dbus-monitor", "--address", address, *rules], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL)
        self.reader = threading.Thread(target=self.read_monitor, args=(monitor.stdout,), daemon=True)
        self.reader.start()

    def read_monitor(self, lines):
        # BREVITA_IME_TRACE=1 prints every line: what to look at when a wait times out.
        member, values = None, []
        for line in lines:
            line = line.decode("utf-8", "replace").strip()
            if os.environ.get("BREVITA_IME_TRACE"):
                print("ime:", line, flush=True)
            if line.startswith(("method call", "signal")):
                self.take(member, values)
                member = line.rsplit("member=", 1)[-1] if "member=" in line else None
                values = []
            elif line.startswith(("int32 ", "uint32 ", "string ", "boolean ")):
                kind, value = line.split(" ", 1)
                values.append(value[1:-1] if kind == "string" else value == "true" if kind == "boolean" else int(value))
        self.take(member, values)

    def take(self, member, values):
        with self.lock:
            if member == "SetCursorLocation" and len(values) == 4:
                self.caret = tuple(values)
            elif member == "UpdatePreeditText" and len(values) >= 2:
                # An IBusText (its type's name, then the text), ..., and whether it shows.
                self.preedit = values[1] if values[-1] is True else ""
            elif member == "HidePreeditText":
                self.preedit = ""
            elif member == "CommitText" and len(values) >= 2:
                self.preedit = ""
                self.committed.append(values[1])

    def forget(self):
        """Forgets the caret and the composition seen so far (another program's, say); commits stay counted."""
        with self.lock:
            self.caret, self.preedit = None, ""

    def state(self):
        """(caret, composition, committed texts) as last seen: the caret as (x, y, width, height) on the screen."""
        with self.lock:
            return self.caret, self.preedit, list(self.committed)

    def candidate_window(self):
        """The candidate window (Mozc's own, or the IBus panel's), if one is showing: (x, y, width, height)."""
        for search in (("--name", "^mozc_renderer$"), ("--class", "^ibus-ui-gtk3$")):
            found = self.desktop.run("xdotool", "search", "--onlyvisible", *search)
            for window in found.stdout.split():
                geometry = self.desktop.run("xdotool", "getwindowgeometry", "--shell", window.decode())
                values = dict(line.split("=", 1) for line in geometry.stdout.decode().split())
                place = tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
                if place[2] > 1 and place[3] > 1:
                    return place
        return None

    def focus(self, window):
        """Gives the window the keyboard focus (there is no window manager to do it)."""
        def focused():
            self.desktop.run("xdotool", "windowfocus", "--sync", window)
            return self.desktop.run("xdotool", "getwindowfocus").stdout.strip() == window.encode()
        wait_for(focused, 10, "the window to have the focus")

    def key(self, key, then, what):
        """Presses a key and waits until the state IBus reports satisfies then(caret, composition, committed)."""
        self.desktop.run("xdotool", "key", key)
        wait_for(lambda: then(*self.state()), 10, what, seen=self.state)

    def compose(self, window, romaji, composition, screenshot=None):
        """Focuses the window, turns hiragana on and types romaji, without committing: returns once IBus has handed
        the program the composition (e.g. "にほんご" for "nihongo"). With screenshot, the screen is saved there at
        that moment; the program draws the composition in a frame of its own soon after, so a test that reads the
        pixels polls screenshots. Then: convert(), or Return to commit, Escape to cancel."""
        self.focus(window)
        self.desktop.run("xdotool", "key", "Hiragana_Katakana")  # Mozc starts in direct input
        self.desktop.run("xdotool", "type", "--delay", "30", romaji)
        wait_for(lambda: self.state()[1] == composition, 10, f"the composition {composition}", seen=self.state)
        if screenshot:
            self.desktop.screenshot(screenshot)

    def convert(self, screenshot=None):
        """Converts the composition (space) and opens the candidate list (space again, which moves on to the next
        candidate). Returns the candidate window's place (x, y, width, height) on the screen."""
        composing = self.state()[1]
        self.key("space", lambda caret, text, done: text not in ("", composing), "the converted composition")
        # Mozc starts its renderer with the first list it shows and that first list can be lost on the way, so the
        # list is asked for again (the next candidate) while no window shows.
        def shown():
            converted = self.state()[1]
            self.key("space", lambda caret, text, done: text not in ("", converted), "the next candidate")
            return wait_for(self.candidate_window, 3, "the candidate window", fail=False)
        place = wait_for(shown, 20, "the candidate window")
        if screenshot:
            self.desktop.screenshot(screenshot)
        return place

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.reader:
            self.reader.join(timeout=5)  # the monitor has ended: its output ends too
        for process in self.processes:
            if process.stdout:
                process.stdout.close()
        self.processes = []
        # Mozc's server leaves its parent behind; it and anything else still running from this home are ours.
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/environ", "rb") as environ:
                    if b"HOME=" + self.home.encode() + b"\0" in environ.read():
                        os.kill(int(pid), signal.SIGTERM)
            except (OSError, ValueError):
                pass
        shutil.rmtree(self.home, ignore_errors=True)

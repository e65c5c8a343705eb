"""A virtual X display and the means to drive a real window on it (xdotool, xclip, python3-xlib).

Every wait polls a state against a deadline; nothing sleeps for a fixed time and hopes."""
import os
import subprocess
import time

from Xlib import X, display, protocol


def wait_for(condition, timeout, what, fail=True, seen=None):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            if not fail:
                return None
            last = f" (last seen: {seen()!r})" if seen else ""
            raise AssertionError(f"timed out after {timeout} s waiting for {what}{last}")
        time.sleep(0.05)


class VirtualDisplay:
    """Xvfb on a free display number, without a window manager."""

    def __init__(self, width=1600, height=1000):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.env = {**os.environ, "DISPLAY": self.name}
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, *args, input=None):
        return subprocess.run(args, env=self.env, input=input, capture_output=True, timeout=20)

    def find_window(self, window_class, timeout=30):
        def search():
            done = self.run("xdotool", "search", "--onlyvisible", "--class", window_class)
            return done.stdout.split()[0].decode() if done.returncode == 0 and done.stdout.split() else None
        return wait_for(search, timeout, f"a visible window of class {window_class}")

    def click(self, window, x, y):
        self.run("xdotool", "mousemove", "--window", window, str(x), str(y), "click", "1")

    def key(self, chord):
        """Presses a chord like ctrl+v the way a person does: the modifiers go down first and up last.
        (xdotool's own chords let go of the modifier before the key.)"""
        *modifiers, key = chord.split("+")
        args = ["xdotool"]
        for modifier in modifiers:
            args += ["keydown", modifier]
        args += ["key", key]
        for modifier in reversed(modifiers):
            args += ["keyup", modifier]
        self.run(*args)

    def set_clipboard(self, text):
        # xclip keeps serving the selection in the background until another owner takes it. Its claim can be lost
        # to a program that still answers for the clipboard (Wine's clipboard thread): claim again until it holds.
        def taken():
            subprocess.Popen(["xclip", "-selection", "clipboard", "-i"], env=self.env, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).communicate(text.encode())
            return wait_for(lambda: self.clipboard() == text, 2, "the clipboard", fail=False)
        wait_for(taken, 10, "the clipboard to take the text")

    def clipboard(self):
        done = self.run("xclip", "-selection", "clipboard", "-o")
        return done.stdout.decode("utf-8", "replace") if done.returncode == 0 else None

    def screenshot(self, path):
        self.run("import", "-window", "root", path)

    def pixels(self, window, path):
        """Saves a screenshot of the window to path and returns it as (width, height, rgb bytes)."""
        self.run("import", "-window", window, path)
        ppm = self.run("convert", path, "ppm:-").stdout  # P6: a short text header, then the pixels
        _, width, height = ppm.split(maxsplit=3)[:3]
        width, height = int(width), int(height)
        return width, height, ppm[-width * height * 3:]

    def close_window(self, window):
        """What a window manager does for the close box: WM_DELETE_WINDOW."""
        connection = display.Display(self.name)
        target = connection.create_resource_object("window", int(window))
        message = protocol.event.ClientMessage(
            window=target, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        target.send_event(message, event_mask=X.NoEventMask)
        connection.sync()  # the server has delivered it before the connection goes
        connection.close()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)

"""Drives the program's window the way a person does: clicks, keys and the clipboard (for window_test.py and
wine_test.py). A test class that mixes this in sets self.desktop, self.window, self.service and the places
self.editor, self.advice and self.check (x, y inside the window)."""
import json

from desktop import VirtualDisplay, wait_for
from service_client import TestService


class Shot:
    """A screenshot of the window, read pixel by pixel."""

    def __init__(self, desktop, window, path):
        self.width, self.height, self.rgb = desktop.pixels(window, path)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def bright(self, x, y):
        return sum(self.at(x, y)) > 3 * 170  # glyphs; backgrounds, borders and the scrollbar are darker

    def pane(self, x, y):
        """The text area of the pane around an empty spot: from its left border to its scrollbar, top to bottom
        border (followed along the left padding, where neither glyphs nor selection are drawn)."""
        background = self.at(x, y)
        left = x
        while self.at(left - 1, y) == background:
            left -= 1
        right = x
        while self.at(right + 1, y) == background:
            right += 1
        top = bottom = y
        while self.at(left + 1, top - 1) == background:
            top -= 1
        while self.at(left + 1, bottom + 1) == background:
            bottom += 1
        return left, top, right + 1, bottom + 1

    def text_rows(self, left, top, right, bottom):
        """Bands of lines with glyphs on them."""
        rows, inside = 0, False
        for y in range(top, bottom):
            ink = any(self.bright(x, y) for x in range(left, right))
            rows += ink and not inside
            inside = ink
        return rows

    def ink_in(self, left, top, right, bottom):
        return any(self.bright(x, y) for y in range(top, bottom) for x in range(left, right))


def advice_reply(text):
    """The service's reply for the window, which streams its advice: one server-sent event."""
    event = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}}]}, ensure_ascii=False)
    return {"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n"}


class ServiceAndDesktop:
    """One test service (running the class's `service_script`) and one virtual display for all of a class's tests."""

    @classmethod
    def setUpClass(cls):
        cls.service = TestService(cls.service_script)
        cls.desktop = VirtualDisplay()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()
        cls.service.stop()


class WindowUser:
    def click(self, place):
        self.desktop.click(self.window, *place)

    def copy_from(self, place):
        self.desktop.set_clipboard("")
        self.click(place)
        self.desktop.key("ctrl+a")
        self.desktop.key("ctrl+c")
        # The key was sent, not yet handled: give the program a moment to fill the clipboard.
        return wait_for(self.desktop.clipboard, 2, "the copy", fail=False) or self.desktop.clipboard()

    def copy_advice(self):
        return self.copy_from(self.advice)

    def paste_manuscript(self, text):
        # A synthetic key can arrive before the click has focused the editor: paste until it is there.
        def pasted():
            self.desktop.set_clipboard(text)
            self.click(self.editor)
            self.desktop.key("ctrl+a")
            self.desktop.key("ctrl+v")
            return self.copy_from(self.editor) == text
        wait_for(pasted, 30, "the manuscript in the editor")

    def press_check(self):
        # Pressed again only while the service has not seen the request.
        def pressed():
            self.click(self.check)
            return wait_for(lambda: self.service.requests(), 5, "the request", fail=False)
        wait_for(pressed, 30, "a request from the check button")

    TABLE_ADVICE = ("表にまとめました。\n\n| 原文 | 提案 | 理由 |\n|---|---|---|\n| 名前わ | 名前は | 助詞の誤り |\n"
                    "| 生れた | 生まれた | " + "送り仮名は本則に合わせると読みやすくなります。" * 4 + " |\n\n以上です。")

    def grid_on_screen(self, path, spot, columns, rows):
        """A table drawn as a grid in the pane around the empty `spot`: long vertical and horizontal runs of the
        grid's grey (`columns` and `rows` of them), and glyphs between every two vertical ones."""
        shot = Shot(self.desktop, self.window, path)
        left, top, right, bottom = shot.pane(*spot)

        def grey(x, y):
            r, g, b = shot.at(x, y)
            return abs(r - 140) <= 24 and abs(g - 145) <= 24 and abs(b - 165) <= 24

        def runs(count, length, at):
            lines, previous = [], False
            for i in range(count):
                run = best = 0
                for j in range(length):
                    run = run + 1 if at(i, j) else 0
                    best = max(best, run)
                line = best >= 40
                if line and not previous:
                    lines.append(i)
                previous = line
            return lines

        found_columns = [left + x for x in runs(right - left, bottom - top, lambda i, j: grey(left + i, top + j))]
        found_rows = [top + y for y in runs(bottom - top, right - left, lambda i, j: grey(left + j, top + i))]
        inked = 0
        if len(found_columns) >= 2 and len(found_rows) >= 2:
            inked = sum(shot.ink_in(a + 2, found_rows[0] + 2, b - 1, found_rows[-1] - 1)
                        for a, b in zip(found_columns, found_columns[1:]))
        self.last = (found_columns, found_rows, inked)
        return len(found_columns) == columns and len(found_rows) == rows and inked == columns - 1

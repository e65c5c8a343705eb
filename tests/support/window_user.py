"""Drives the program's window the way a person does: clicks, keys and the clipboard (for window_test.py and
wine_test.py). A test class that mixes this in sets self.desktop, self.window, self.service and the places
self.editor, self.advice and self.check (x, y inside the window)."""
import json

from desktop import wait_for


def advice_reply(text):
    """The service's reply for the window, which streams its advice: one server-sent event."""
    event = json.dumps({"candidates": [{"content": {"parts": [{"text": text}]}}]}, ensure_ascii=False)
    return {"headers": {"Content-Type": "text/event-stream"}, "body": f"data: {event}\r\n\r\n"}


class WindowUser:
    def click(self, place):
        self.desktop.click(self.window, *place)

    def copy_from(self, place):
        self.desktop.set_clipboard("")
        self.click(place)
        self.desktop.key("ctrl+a")
        self.desktop.key("ctrl+c")
        # The program's copy can reach the X clipboard a moment after the keys (Wine hands it over on its own thread).
        copied = wait_for(lambda: self.desktop.clipboard() or None, 2, "the copied text", fail=False)
        return copied or ""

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

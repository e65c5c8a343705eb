"""The real window at the display scales 1 and 2 (BREVITA_SCALE), read back from the virtual display's pixels:
at 2 the window and its text are twice as large, the text is drawn at that size (sharp, not a stretched bitmap),
and the buttons at the window's edges are wholly inside it."""
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "support"))
from desktop import VirtualDisplay, wait_for  # noqa: E402
from Xlib import X, display  # noqa: E402

PROGRAM, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
BACKGROUND = (26, 26, 33)  # the main window's colour (0.10, 0.10, 0.13)
BUTTON = (51, 64, 77)  # a button at rest (0.20, 0.25, 0.30)


class Shot:
    """A window's pixels, as (r, g, b) by (x, y)."""

    def __init__(self, desktop_name, window, width, height):
        connection = display.Display(desktop_name)
        target = connection.create_resource_object("window", int(window))
        image = target.get_image(0, 0, width, height, X.ZPixmap, 0xFFFFFFFF)
        connection.close()
        self.data, self.width, self.height = image.data, width, height

    def pixel(self, x, y):
        i = (y * self.width + x) * 4
        return self.data[i + 2], self.data[i + 1], self.data[i]  # stored as BGRX

    def ink(self, x, y):
        """How much of the text's colour covers a pixel: 0 background, 1 solid glyph."""
        r, g, b = self.pixel(x, y)
        return max(0.0, (max(r, g, b) - max(BACKGROUND)) / (255 - max(BACKGROUND)))

    def box(self, x0, y0, x1, y1, test):
        """The bounding box (x0, y0, x1, y1) of the pixels in a region that pass `test`, or None."""
        xs, ys = [], []
        for y in range(y0, y1):
            for x in range(x0, x1):
                if test(x, y):
                    xs.append(x)
                    ys.append(y)
        return (min(xs), min(ys), max(xs) + 1, max(ys) + 1) if xs else None


class ScaledWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDisplay(2800, 1800)
        try:
            cls.windows = {scale: cls.open_at(scale) for scale in (1, 2)}
        except BaseException:
            cls.desktop.stop()  # tearDownClass does not run when this fails
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    @classmethod
    def open_at(cls, scale):
        """Opens the program at a scale, waits until its header is drawn and still, and closes it again."""
        with tempfile.TemporaryDirectory() as directory:
            env = {**cls.desktop.env, "BREVITA_SCALE": str(scale)}
            program = subprocess.Popen([PROGRAM], cwd=directory, env=env)
            try:
                window = cls.desktop.find_window("BrevitaProofApp")
                geometry = cls.desktop.run("xdotool", "getwindowgeometry", "--shell", window).stdout.decode()
                size = dict(line.split("=") for line in geometry.split())
                width, height = int(size["WIDTH"]), int(size["HEIGHT"])
                last, state = [None], ["nothing drawn"]

                def settled():
                    shot = Shot(cls.desktop.name, window, width, height)
                    drawn = shot.box(0, 0, 200 * scale, 40 * scale, lambda x, y: shot.ink(x, y) > 0.5)
                    same = last[0] is not None and last[0].data == shot.data
                    last[0] = shot
                    state[0] = "still changing" if drawn else "no title yet"
                    return shot if drawn and same else None
                # A generous deadline: on a loaded machine the first frames at twice the size can take a while.
                shot = wait_for(settled, 120, f"the window drawn at scale {scale}", seen=lambda: state[0])
                cls.desktop.run("import", "-window", window, os.path.join(BUILD, f"window-scale-{scale}.png"))
                cls.desktop.close_window(window)
                assert program.wait(timeout=10) == 0
                return shot
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()

    def title(self, scale):
        """The title's ink, from inside the window's border up to the middle of its text."""
        shot = self.windows[scale]
        region = (4 * scale, 4 * scale, 190 * scale, 50 * scale)
        box = shot.box(*region, lambda x, y: shot.ink(x, y) > 0.1)
        inks = [shot.ink(x, y) for y in range(region[1], region[3]) for x in range(region[0], region[2])]
        inked = [ink for ink in inks if ink > 0.1]
        return box, inked

    def test_window_and_text_are_twice_as_large(self):
        self.assertEqual((self.windows[1].width, self.windows[1].height), (1280, 800))
        self.assertEqual((self.windows[2].width, self.windows[2].height), (2560, 1600))
        (left1, top1, right1, bottom1), _ = self.title(1)
        (left2, top2, right2, bottom2), _ = self.title(2)
        height1, height2 = bottom1 - top1, bottom2 - top2
        self.assertGreater(height1, 10)
        self.assertAlmostEqual(height2 / height1, 2.0, delta=0.15, msg=f"glyph heights {height1} and {height2} px")
        self.assertAlmostEqual(top2 / top1, 2.0, delta=0.25, msg=f"the title's top at {top1} and {top2} px")

    def test_text_is_drawn_at_its_size_not_stretched(self):
        # A glyph's soft edge is about a pixel wide at any size it is drawn at; stretching a small glyph widens the
        # edge with it. So at twice the size, edge pixels make up a clearly smaller share of the ink.
        _, inked1 = self.title(1)
        _, inked2 = self.title(2)
        edge1 = sum(1 for ink in inked1 if ink < 0.9) / len(inked1)
        edge2 = sum(1 for ink in inked2 if ink < 0.9) / len(inked2)
        self.assertLess(edge2, 0.8 * edge1, f"share of soft edge pixels: {edge1:.2f} at 1, {edge2:.2f} at 2")

    def test_buttons_at_the_edges_are_whole(self):
        for scale, shot in self.windows.items():
            is_button = lambda x, y: shot.pixel(x, y) == BUTTON  # noqa: E731
            # The settings button, top right; the check button, bottom left.
            settings = shot.box(shot.width - 150 * scale, 0, shot.width, 60 * scale, is_button)
            check = shot.box(0, shot.height - 80 * scale, 300 * scale, shot.height, is_button)
            self.assertIsNotNone(settings, f"no settings button at scale {scale}")
            self.assertIsNotNone(check, f"no check button at scale {scale}")
            self.assertLess(settings[2], shot.width - 5 * scale, f"settings button cut at the right: {settings}")
            self.assertLess(check[3], shot.height - 5 * scale, f"check button cut at the bottom: {check}")
            # The check button is 200 × 30 at scale 1, rounded corners included.
            self.assertAlmostEqual(check[2] - check[0], 200 * scale, delta=2)
            self.assertAlmostEqual(check[3] - check[1], 30 * scale, delta=2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)

"""The on-screen display and leaving fullscreen, end to end, run under Xvfb
with a 1280x1024 screen from a folder holding data/: starts the player (its
arguments follow) fullscreen, where the 16:9 picture fills rows 152 to 871,
and waits for it. Then, printing one line each:
  shot MS BRIGHT     F12: milliseconds until shot-0001.png exists, and the
                     bright (text) pixels in the top left corner then;
  faded MS           milliseconds until the corner has no bright pixel again
                     (-1: never, within 60 s);
  paused MS BRIGHT   Space: milliseconds until text shows, and how much;
  later MS           milliseconds from the Space press until the corner has no
                     bright pixel again (-1: never, within 60 s);
  windowed A B C     f: the screen above the picture's rows (640, 100), in the
                     picture (640, 400) and right of a 1280x720 window
                     centred (1279, 400) lit (1) or black (0), once the top
                     has gone dark (or after 60 s);
  player exit N      after q."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xscreen import Screen  # noqa: E402

CORNER = (0, 0, 480, 160)  # where the display writes, in the bar above the picture
POINTS = [(x, y) for y in range(0, CORNER[3], 2) for x in range(0, CORNER[2], 2)]


def main():
    player = subprocess.Popen(sys.argv[1:], stderr=open("player.err", "w"))
    screen = Screen()

    def lit(x, y):
        return 1 if screen.pixels(x, y, 1, 1, [(0, 0)])[0] != (0, 0, 0) else 0

    def bright():
        return sum(1 for rgb in screen.pixels(*CORNER, POINTS) if min(rgb) > 200)

    def wait(condition, timeout=60.0):  # generous: frames are late on a busy machine
        start = time.monotonic()
        while not condition():
            if time.monotonic() - start > timeout or player.poll() is not None:
                return -1
            time.sleep(0.02)
        return int((time.monotonic() - start) * 1000)

    if wait(lambda: lit(640, 400), 90) < 0:
        print("never shown", flush=True)
        player.kill()
        return
    time.sleep(1)
    screen.key("F12")
    shot = wait(lambda: os.path.exists("shot-0001.png") and bright() > 0)
    print("shot", shot, bright(), flush=True)
    print("faded", wait(lambda: bright() == 0), flush=True)

    screen.key("space")
    pressed = time.monotonic()
    shown = wait(lambda: bright() > 0)
    print("paused", shown, bright(), flush=True)
    gone = wait(lambda: bright() == 0)
    print("later", gone if gone < 0 else int((time.monotonic() - pressed) * 1000), flush=True)

    screen.key("f")
    wait(lambda: not lit(640, 100))
    time.sleep(0.5)
    print("windowed", lit(640, 100), lit(640, 400), lit(1279, 400), flush=True)
    screen.key("q")
    try:
        print("player exit", player.wait(timeout=60), flush=True)
    except subprocess.TimeoutExpired:
        player.kill()
        print("player still running after q", flush=True)


main()

"""Keys while playing, end to end, run under Xvfb from a folder holding data/:
starts the player (its arguments follow), waits for the picture, then presses
keys one at a time, each time waiting (up to 60 s: frames are slow on a busy
machine) for the key's whole effect to show: the number of calls it makes in
the audio call log, a new picture in the window when it moves to another
scene, the screen outside the window lit or dark again. Prints one line per
key: its name, the number of lines in the
audio call log (DEMOPLAYER_AUDIO_LOG) after it, the RGB of the picture a third
from the top (160, 60) of the 320x180 window centred on the 1920x1080 screen,
and the RGB of the screen at (960, 360), outside that window. After "q" it
prints the player's exit status."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xscreen import Screen  # noqa: E402

WINDOW = (800, 450, 320, 180)
OUTSIDE = (960, 360)  # above the window
WAIT = 60  # s, for anything the player is to show
TOLERANCE = 3  # 8-bit steps between two pictures of one flat colour
# Each key with what shows that it was handled: the audio calls it makes (and
# whether it shows another scene), or the screen outside the window lit
# (fullscreen) or dark again with the window lit. A key that makes fewer calls
# is printed at the deadline, and the test sees the calls missing.
KEYS = [("pause", "space", "audio", 1, False), ("seek", "shift+Right", "audio", 2, False),
        ("resume", "space", "audio", 3, False), ("next", "Next", "audio", 3, True),
        ("restart", "Home", "audio", 2, True), ("fullscreen", "f", "lit", 0, False),
        ("windowed", "f", "dark", 0, False)]


def log_lines():
    try:
        with open(os.environ["DEMOPLAYER_AUDIO_LOG"]) as log:
            return len(log.readlines())
    except OSError:
        return 0


def main():
    player = subprocess.Popen(sys.argv[1:], stderr=open("player.err", "w"))
    screen = Screen()
    start = time.monotonic()
    while screen.pixels(*WINDOW, [(160, 60)])[0] == (0, 0, 0):
        if time.monotonic() - start > 2 * WAIT or player.poll() is not None:
            print("never shown", flush=True)
            player.kill()
            return
        time.sleep(0.02)
    # The music's start (stream, position, play) is logged before any key.
    start = time.monotonic()
    while log_lines() < 3 and time.monotonic() - start < WAIT:
        time.sleep(0.02)
    windowed = None  # the window's picture before fullscreen
    for name, key, effect, count, moves in KEYS:
        calls = log_lines()
        picture = screen.pixels(*WINDOW, [(160, 60)])[0]
        if effect == "lit":
            windowed = picture

        def shown():
            if effect == "audio":
                return log_lines() >= calls + count and (
                    not moves or screen.pixels(*WINDOW, [(160, 60)])[0] != picture)
            lit = screen.pixels(*OUTSIDE, 1, 1, [(0, 0)])[0] != (0, 0, 0)
            if effect == "lit":
                return lit
            # Back in the window, once its picture is the scene's again (a
            # frame drawn while the window changes size is not).
            rgb = screen.pixels(*WINDOW, [(160, 60)])[0]
            return not lit and all(abs(a - b) <= TOLERANCE for a, b in zip(rgb, windowed))

        screen.key(key.split("+")[-1], shift=key.startswith("shift+"))
        start = time.monotonic()
        while not shown() and time.monotonic() - start < WAIT:
            time.sleep(0.02)
        rgb = screen.pixels(*WINDOW, [(160, 60)])[0]
        outside = screen.pixels(*OUTSIDE, 1, 1, [(0, 0)])[0]
        print(name, log_lines(), *rgb, *outside, flush=True)
    screen.key("q")
    try:
        print("player exit", player.wait(timeout=WAIT), flush=True)
    except subprocess.TimeoutExpired:
        player.kill()
        print("player still running after q", flush=True)


main()

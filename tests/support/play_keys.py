"""Keys while playing, end to end, run under Xvfb from a folder holding data/:
starts the player (its arguments follow), waits for the picture, then presses
keys one at a time, each time waiting (up to 10 s) for the key's effect to show
in the audio call log or on the screen, then until the log has been still for
half a second. Prints one line per key: its name, the number of lines in the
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
# Each key with what shows that it was handled: new audio calls, or the
# screen outside the window lit (fullscreen) or dark again with the window lit.
KEYS = [("pause", "space", "audio"), ("seek", "shift+Right", "audio"), ("resume", "space", "audio"),
        ("next", "Next", "audio"), ("restart", "Home", "audio"), ("fullscreen", "f", "lit"),
        ("windowed", "f", "dark")]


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
        if time.monotonic() - start > 60 or player.poll() is not None:
            print("never shown", flush=True)
            player.kill()
            return
        time.sleep(0.02)
    time.sleep(1)
    for name, key, effect in KEYS:
        calls = log_lines()

        def shown():
            if effect == "audio":
                return log_lines() > calls
            lit = screen.pixels(*OUTSIDE, 1, 1, [(0, 0)])[0] != (0, 0, 0)
            if effect == "lit":
                return lit
            return not lit and screen.pixels(*WINDOW, [(160, 60)])[0] != (0, 0, 0)

        screen.key(key.split("+")[-1], shift=key.startswith("shift+"))
        start = time.monotonic()
        while not shown() and time.monotonic() - start < 10:
            time.sleep(0.02)
        # A key's calls may span frames, and frames are slow on a loaded
        # machine: wait until the log has been still for half a second.
        lines, still = log_lines(), time.monotonic()
        while time.monotonic() - still < 0.5 and time.monotonic() - start < 20:
            time.sleep(0.05)
            if log_lines() != lines:
                lines, still = log_lines(), time.monotonic()
        rgb = screen.pixels(*WINDOW, [(160, 60)])[0]
        outside = screen.pixels(*OUTSIDE, 1, 1, [(0, 0)])[0]
        print(name, log_lines(), *rgb, *outside, flush=True)
    screen.key("q")
    try:
        print("player exit", player.wait(timeout=10), flush=True)
    except subprocess.TimeoutExpired:
        player.kill()
        print("player still running after q", flush=True)


main()

"""Keys while playing, end to end, run under Xvfb from a folder holding data/:
starts the player (its arguments follow), waits for the picture, then presses
keys one at a time, each followed by a second of playing. Prints one line per
key: its name, the number of lines in the audio call log (DEMOPLAYER_AUDIO_LOG)
after it, the RGB of the picture a third from the top (160, 60) of the 320x180
window centred on the 1920x1080 screen, and the RGB of the screen at (960, 360),
outside that window. After "q" it prints the player's exit status."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xscreen import Screen  # noqa: E402

WINDOW = (800, 450, 320, 180)
KEYS = [("pause", "space", False), ("seek", "Right", False), ("resume", "space", False),
        ("next", "Next", False), ("restart", "Home", False), ("fullscreen", "f", False),
        ("windowed", "f", False)]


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
    for name, key, shift in KEYS:
        screen.key(key, shift)
        time.sleep(1)
        rgb = screen.pixels(*WINDOW, [(160, 60)])[0]
        outside = screen.pixels(960, 360, 1, 1, [(0, 0)])[0]
        print(name, log_lines(), *rgb, *outside, flush=True)
    screen.key("q")
    try:
        print("player exit", player.wait(timeout=10), flush=True)
    except subprocess.TimeoutExpired:
        player.kill()
        print("player still running after q", flush=True)


main()

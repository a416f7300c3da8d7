"""Live development end to end, run under Xvfb from a folder holding data/:
starts the player watching, waits for the picture, then rewrites
data/megpirosodik.grf in place with changed.grf, broken.grf and fixed.grf in
turn, each time looking at the window until the step shows. Prints one line
per step: its name, the milliseconds from the file's close to the look that
showed it (or "timeout"), and the RGB of the probes: the picture (160, 60),
the top row (160, 1), the top-left corner (3, 0) and row 8 (160, 8)."""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xscreen import Screen  # noqa: E402

WINDOW = (800, 450, 320, 180)  # 320x180, centred on the 1920x1080 screen
PROBES = [(160, 60), (160, 1), (3, 0), (160, 8)]


def red(rgb):
    return rgb[0] > 200 and rgb[1] < 60 and rgb[2] < 60


def main():
    player = subprocess.Popen(sys.argv[1:], stderr=open("player.err", "w"))
    screen = Screen()

    def wait(name, shows, start, timeout=10.0):
        while True:
            look = screen.pixels(*WINDOW, PROBES)
            elapsed = (time.monotonic() - start) * 1000
            if shows(look):
                break
            if elapsed > timeout * 1000 or player.poll() is not None:
                elapsed = None
                break
            time.sleep(0.005)
        fields = [name, "timeout" if elapsed is None else str(int(elapsed))]
        fields += [" ".join(map(str, rgb)) for rgb in look]
        print(" ".join(fields), flush=True)
        return look

    def step(name, shows):
        with open(name + ".grf", "rb") as source:
            text = source.read()
        with open("data/megpirosodik.grf", "wb") as target:
            target.write(text)
        return wait(name, shows, time.monotonic())

    first = wait("shown", lambda look: look[0] != (0, 0, 0), time.monotonic(), 60)
    changed = step("changed", lambda look: look[0] != first[0])
    step("broken", lambda look: red(look[1]))
    step("fixed", lambda look: look[0] != changed[0] and not red(look[1]))
    player.send_signal(signal.SIGINT)
    print("player exit", player.wait(), flush=True)


main()

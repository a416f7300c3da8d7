"""The web page as a viewer uses it, in a headed Chromium (run under Xvfb),
driven through the DevTools protocol: loading shows one indicator and asks
for the click only when loaded; the click starts the demo; each control and
key changes what the page shows and where the music is; Escape in
fullscreen only leaves fullscreen; the end offers a replay; a resize changes
the render size; a lost WebGL context pauses under a message, and once
restored the page draws the frame it held, as `demoplayer --frame` draws it
(PLAYER and DATA: the native player and the data folder the page was built
from); the music heard stays with the picture while playing; the on-screen
display is drawn over the picture, also after the restore; with ?stats (URL
should have it) the report gives the GPU time of each pass, and without it
the page makes no timer query. Prints a line per check and exits 1 when any
failed.
usage: python3 tests/web-player-check.py URL SCRATCH_DIR PLAYER DATA
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from devtools import Chromium, DevToolsError  # noqa: E402

url, scratch, player_program, data = sys.argv[1:5]
support = os.path.join(os.path.dirname(os.path.abspath(__file__)), "support")
MAX_BLOCKS = float(os.environ.get("MAX_BLOCKS", "3.0"))  # as tests/web-page-check.sh
failures = 0


def check(name, good, detail=""):
    global failures
    print(f"{name}: {'ok' if good else 'FAILED'}{' (' + str(detail) + ')' if detail else ''}", flush=True)
    if not good:
        failures += 1


SHOWN = "window.demoPage.shown()"
# The music stream's position in seconds, whether it plays, and the volume it plays at.
MUSIC = """(function () {
  var audio = Module.webAudio;
  if (!audio) return null;
  for (var handle in audio.streams) {
    var stream = audio.streams[handle];
    return {position: audio.current(stream), playing: stream.playing, decoded: !!stream.buffer,
            gain: audio.output.gain.value, context: audio.context.state};
  }
  return {position: null, playing: false, gain: audio.output.gain.value, context: audio.context.state};
})()"""
MUSIC_START = 10.0  # the second scene's start


def box(browser, selector):
    rect = browser.evaluate(f"(function () {{ var r = document.querySelector('{selector}').getBoundingClientRect();"
                            f" return [r.left, r.top, r.width, r.height]; }})()")
    return rect


def centre(browser, selector):
    x, y, w, h = box(browser, selector)
    return x + w / 2, y + h / 2


def demo_time(browser):
    return browser.evaluate(SHOWN)["t"]


def advancing(browser):
    """True once the demo time moves on by 0.3 s (frames may come a second apart here)."""
    before = demo_time(browser)
    try:
        browser.wait_for(f"{SHOWN}.t > {before + 0.3}", 15, "the demo time moving on")
        return True
    except DevToolsError:
        return False


def moved_to(browser, t):
    """Waits for a frame at demo time t (paused there); that frame's time."""
    try:
        browser.wait_for(f"Math.abs({SHOWN}.t - {t}) < 0.002", 15, f"a frame at {t:.3f} s")
    except DevToolsError:
        pass
    return demo_time(browser)


def corner(browser):
    """The top-left corner of the picture, where the on-screen display writes."""
    return browser.screenshot({"x": 0, "y": 0, "width": 200, "height": 40})


def in_step(browser):
    """Demo time and music position together: the music's demo time minus the picture's (the last
    frame's demo time carried on to now, as frames may come a few hundred ms apart here)."""
    shown, music, now = browser.evaluate(f"[{SHOWN}, {MUSIC}, performance.now()]")
    t = shown["t"] + (0 if shown["paused"] else (now - shown["takenAt"]) / 1000)
    return t, music, (music["position"] + MUSIC_START - t) if music and music["position"] is not None else None


ARGS = ["--no-sandbox", "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--no-first-run", "--disable-quic", "--no-default-browser-check", "--disable-extensions",
        "--use-angle=gl", "--ignore-gpu-blocklist", "--force-device-scale-factor=1", "--window-position=0,0",
        "--window-size=640,480", f"--user-data-dir={scratch}/player-profile"]

try:
    with Chromium(url, ARGS, f"{scratch}/player-chromium.log") as browser:
        browser.call("Emulation.setFocusEmulationEnabled", enabled=True)
        # Loading: the download bar, then the canvas's own bar; "Click to start" only when loaded.
        seen_early = set()
        deadline = time.monotonic() + 180
        while time.monotonic() < deadline:
            shown = browser.evaluate(f"window.demoPage ? {SHOWN} : null")
            if shown and shown["state"] == "waiting":
                break
            if shown and shown["overlay"]:
                seen_early.add(shown["overlay"])
            time.sleep(0.05)
        shown = browser.evaluate(SHOWN)
        check("loaded: \"Click to start\" shown, and only then", shown["state"] == "waiting" and
              shown["overlay"] == "Click to start" and "Click to start" not in seen_early,
              f"{shown['state']}, {shown['overlay']!r}; while loading: {sorted(seen_early)}")
        player = box(browser, "#player")
        check("the render size follows the player box", shown["canvas"] == [round(player[2]), round(player[3])],
              f"canvas {shown['canvas']}, box {player[2]}x{player[3]}")

        browser.click(*centre(browser, "#overlay"))
        # ?start=9: the music starts a second in, and its start is measured.
        browser.wait_for(f"{SHOWN}.state === 'playing' && {SHOWN}.t > 9.3", 30, "playing after the click")
        shown = browser.evaluate(SHOWN)
        check("the click starts the demo", not shown["overlay"] and advancing(browser), shown["time"])
        browser.wait_for(f"{MUSIC}.playing && {SHOWN}.t > 10.3", 30, "the music")
        # The title's scene is the one of its time, which is the page's (a
        # title is refreshed a few times a second; on a busy machine the page
        # may be past the first cut at 10 s by the time it is read). The time
        # is rounded to a tenth: 9.96 s of the first scene reads "10.0".
        title = re.fullmatch(r"demoplayer - (\S+) - (\d+\.\d) s( - [0-9.]+ fps)?", shown["title"])
        titled = float(title[2]) if title else -1
        check("the tab title shows scene and time",
              title is not None and abs(titled - shown["t"]) < 1.5
              and ((title[1] == "megtolt" and titled <= MUSIC_START)
                   or (title[1] == "megpirosodik" and titled >= MUSIC_START)), shown["title"])

        # The controls hide after a few seconds without movement and show on a move.
        browser.move(300, 100)  # over the picture, not the controls
        visible = not browser.evaluate(SHOWN)["controlsHidden"]
        time.sleep(4.0)
        hidden = browser.evaluate(SHOWN)["controlsHidden"]
        browser.move(320, 110)
        check("controls: shown on a move, hidden after 3 s still, shown again",
              visible and hidden and not browser.evaluate(SHOWN)["controlsHidden"])

        # Play/pause: the picture and the music stand still.
        browser.click(*centre(browser, "#play"))
        browser.wait_for(f"{SHOWN}.paused", 10, "paused")
        time.sleep(0.5)
        # Below the on-screen display's lines (its frame rate moves while paused).
        canvas_clip = {"x": 0, "y": player[3] * 0.25, "width": player[2], "height": player[3] * 0.4}
        first = browser.screenshot(canvas_clip)
        t1 = demo_time(browser)
        time.sleep(1.0)
        second = browser.screenshot(canvas_clip)
        music = browser.evaluate(MUSIC)
        check("pause button: time, picture and music stand still",
              demo_time(browser) == t1 and first == second and not music["playing"],
              f"t {t1}, same picture {first == second}, music {music}")
        browser.key(" ", "Space", 32, " ")
        browser.wait_for(f"!{SHOWN}.paused", 10, "playing after Space")
        check("Space resumes", advancing(browser))

        # The seek bar: the time shown and the music move there together.
        total = 48.37
        x, y, w, h = box(browser, "#seek")
        browser.click(x + 0.5 * w, y + h / 2)
        browser.wait_for(f"{SHOWN}.t > {0.5 * total - 0.3} && {SHOWN}.t < {0.5 * total + 3}", 15,
                         "the seek bar's middle")
        t, music, offset = in_step(browser)
        check("seek bar: time and music move to the middle", music["playing"] and offset is not None and
              abs(offset) < 0.3, f"t {t:.2f}, music {music['position']:.2f} s, off by {offset}")

        # The player's keys, as natively; paused, so that each lands exactly.
        browser.key(" ", "Space", 32, " ")
        browser.wait_for(f"{SHOWN}.paused", 10, "paused by Space")
        cases = [  # key, code, keyCode, shift, where to from t (None: an absolute time)
            ("ArrowRight", "ArrowRight", 39, False, lambda t: t + 5), ("ArrowRight", "ArrowRight", 39, True, lambda t: t + 1),
            ("ArrowLeft", "ArrowLeft", 37, False, lambda t: t - 5),
            # more than 2 s into a scene: its start; within 2 s: the scene before
            ("PageUp", "PageUp", 33, False, lambda t: 17.37), ("PageUp", "PageUp", 33, False, lambda t: MUSIC_START),
            ("PageDown", "PageDown", 34, False, lambda t: 17.37), ("Home", "Home", 36, False, lambda t: 0.0)]
        for key, code, key_code, shift, where in cases:
            before = demo_time(browser)
            expected = where(before)
            browser.key(key, code, key_code, shift=shift)
            after = moved_to(browser, expected)
            music = browser.evaluate(MUSIC)
            expected_music = max(expected - MUSIC_START, 0.0)
            check(f"{'Shift+' if shift else ''}{key}: {before:.2f} -> {expected:.2f} s, the music along",
                  abs(after - expected) < 0.002 and abs(music["position"] - expected_music) < 0.002,
                  f"{after:.3f} s, music at {music['position']:.3f} s")
        browser.key(" ", "Space", 32, " ")
        browser.wait_for(f"!{SHOWN}.paused", 10, "playing after Space")

        # Volume: m mutes and unmutes; the slider sets the gain.
        browser.key("m", "KeyM", 77, "m")
        muted = browser.evaluate(MUSIC)["gain"]
        browser.key("m", "KeyM", 77, "m")
        unmuted = browser.evaluate(MUSIC)["gain"]
        check("m mutes and unmutes", muted == 0 and unmuted == 1, f"{muted}, {unmuted}")
        browser.click(*centre(browser, "#mute"))
        by_button = browser.evaluate(MUSIC)["gain"]
        browser.click(*centre(browser, "#mute"))
        x, y, w, h = box(browser, "#volume")
        browser.click(x + 0.5 * w, y + h / 2)
        by_slider = browser.evaluate(MUSIC)["gain"]
        check("mute button and volume slider", by_button == 0 and 0.3 < by_slider < 0.7, f"{by_button}, {by_slider}")

        # Fullscreen: f toggles from the key's own handler; Escape only leaves it; q does nothing.
        browser.key("f", "KeyF", 70, "f")
        entered = browser.wait_for(f"{SHOWN}.fullscreen", 5, "fullscreen after f")
        browser.key("Escape", "Escape", 27)
        browser.wait_for(f"!{SHOWN}.fullscreen", 5, "out of fullscreen after Escape")
        shown = browser.evaluate(SHOWN)
        check("f enters fullscreen; Escape leaves it and the demo plays on",
              entered and shown["state"] == "playing" and not shown["paused"] and advancing(browser))
        browser.key("q", "KeyQ", 81, "q")
        time.sleep(0.3)
        shown = browser.evaluate(SHOWN)
        check("q does nothing", shown["state"] == "playing" and advancing(browser), shown["state"])
        browser.move(400, 300)
        browser.click(*centre(browser, "#fullscreen"))
        by_button = browser.wait_for(f"{SHOWN}.fullscreen", 5, "fullscreen after the button")
        browser.move(400, 300)
        browser.click(*centre(browser, "#fullscreen"))
        browser.wait_for(f"!{SHOWN}.fullscreen", 5, "out of fullscreen after the button")
        browser.click(400, 200, count=2)
        by_double_click = browser.wait_for(f"{SHOWN}.fullscreen", 5, "fullscreen after a double-click")
        browser.click(400, 200, count=2)
        browser.wait_for(f"!{SHOWN}.fullscreen", 5, "out of fullscreen after a double-click")
        check("the fullscreen button and a double-click toggle fullscreen", by_button and by_double_click)

        # A smaller window: a smaller render size, the player box's.
        before = browser.evaluate(SHOWN)["canvas"]
        browser.call("Browser.setWindowBounds", session=False, windowId=browser.window,
                     bounds={"width": 560, "height": 420})
        browser.wait_for(f"{SHOWN}.canvas[0] !== {before[0]}", 10, "a new render size")
        time.sleep(0.5)
        after = browser.evaluate(SHOWN)["canvas"]
        player = box(browser, "#player")
        check("a resize changes the render size to the player box's",
              after == [round(player[2]), round(player[3])] and after[0] < before[0] and advancing(browser),
              f"{before} -> {after}")

        # The music heard against the frames drawn, while playing (seeks, pauses
        # and a resize included): within one frame of the page. (Its median is
        # usually within 5 ms, but once, on a busy machine, the output
        # latency, some 30 ms, was not made up for: within a frame of the page
        # here, not of a 60 Hz display.)
        sync = browser.evaluate(SHOWN)["sync"]
        check("the music heard is where the picture is (within one frame)", sync is not None and
              sync["samples"] >= 5 and abs(sync["worst"]) <= sync["framePeriod"] and
              abs(sync["median"]) <= sync["framePeriod"], sync)

        # A lost context: a message and a pause; restored, the same frame again, and playing on.
        browser.key(" ", "Space", 32, " ")
        paused_at = time.monotonic()
        browser.wait_for(f"{SHOWN}.paused", 10, "paused by Space")
        held = demo_time(browser)
        browser.evaluate("window.loseContext = document.getElementById('canvas').getContext('webgl2')"
                         ".getExtension('WEBGL_lose_context'); window.loseContext.loseContext(); true")
        browser.wait_for(f"{SHOWN}.contextLost", 10, "the context lost")
        time.sleep(0.5)
        shown = browser.evaluate(SHOWN)
        check("a lost context: a message, the demo held", shown["overlay"].startswith("The graphics device was lost")
              and shown["paused"] and demo_time(browser) == held, shown["overlay"])
        browser.evaluate("window.loseContext.restoreContext(); true")
        browser.wait_for(f"!{SHOWN}.contextLost", 120, "the context back")
        moved_to(browser, held)
        time.sleep(max(1.0, 2.6 - (time.monotonic() - paused_at)))  # frames at the held time; "paused" faded
        browser.evaluate("document.getElementById('controls').style.visibility = 'hidden'; true")
        time.sleep(0.3)
        # ?stats keeps the status line on: drawn again after the restore, and
        # o takes it off (for the comparison below).
        with_line = corner(browser)
        browser.key("o", "KeyO", 79, "o")
        time.sleep(0.5)
        without_line = corner(browser)
        time.sleep(0.3)
        check("restored: the on-screen display's status line drawn, o takes it off",
              with_line != without_line and corner(browser) == without_line)
        width, height = browser.evaluate(SHOWN)["canvas"]
        web_png, native_png = os.path.join(scratch, "restored.png"), os.path.join(scratch, "restored-native.png")
        with open(web_png, "wb") as out:
            out.write(browser.screenshot({"x": 0, "y": 0, "width": width, "height": height}))
        browser.evaluate("document.getElementById('controls').style.visibility = ''; true")
        subprocess.run([player_program, "--data", data, "--frame", repr(held), "--size", f"{width}x{height}",
                        "--out", native_png], check=True, stdout=subprocess.DEVNULL)
        difference = subprocess.run([sys.executable, os.path.join(support, "png_difference.py"), web_png, native_png],
                                    capture_output=True, text=True).stdout.strip()
        blocks = float(difference.split()[3]) if difference else 999.0
        check(f"restored: the frame at {held:.3f} s as natively", blocks <= MAX_BLOCKS and demo_time(browser) == held,
              difference)
        browser.key(" ", "Space", 32, " ")
        check("restored: playing on", advancing(browser))

        # The end: "The end" and a replay button; replay plays from the start.
        x, y, w, h = box(browser, "#seek")
        browser.move(x + w / 2, y + h / 2)
        browser.click(x + 0.995 * w, y + h / 2)
        browser.wait_for(f"{SHOWN}.state === 'ended'", 20, "the end")
        shown = browser.evaluate(SHOWN)
        music = browser.evaluate(MUSIC)
        check("the end: \"The end\", the music stopped", shown["overlay"] == "The end" and
              (music["position"] is None or not music["playing"]), f"{shown['overlay']!r}, {music}")
        # The --stats report on the console, with the music's start measured from the output timestamp.
        report = [" ".join(str(a.get("value", "")) for a in e["params"]["args"]) for e in browser.events
                  if e.get("method") == "Runtime.consoleAPICalled"]
        music_line = next((line for line in report if line.startswith("music: ")), "")
        offset = re.search(r"offset ([-+][0-9.]+) ms", music_line)
        check("the console's report gives the music's offset", offset is not None and
              abs(float(offset.group(1))) < 500, music_line or report[-3:])
        playing_line = next((line for line in report if line.startswith("music while playing: ")), "")
        check("the console's report gives the music's offset while playing",
              re.search(r"offset median [-+][0-9.]+ ms, worst [-+][0-9.]+ ms over \d+ frames", playing_line) is not None,
              playing_line or report[-3:])
        # ?stats: the GPU time of each pass where the browser offers timer queries.
        offered = browser.evaluate("!!document.createElement('canvas').getContext('webgl2')"
                                   ".getExtension('EXT_disjoint_timer_query_webgl2')")
        # Each entry's GPU line follows its frame-time line.
        gpu_at = next((i for i, line in enumerate(report) if "GPU time (median / 95% ms" in line), 0)
        gpu_line, frames_line = (report[gpu_at], report[gpu_at - 1]) if gpu_at else ("", "")
        parts = dict((m.group(1), float(m.group(2))) for m in re.finditer(r"(?:: |, )([^,:]+?) ([0-9.]+) / [0-9.]+", gpu_line))
        frame_median = re.search(r"frame time median ([0-9.]+) ms", frames_line)
        if offered:
            # The parts run within the frame: their sum's median stays under the
            # frame's (a quarter more allowed: the device's clock against ours).
            check("?stats: the GPU time of each pass in the report, within the frame time",
                  all(name in parts for name in ("Sky pass", "downsampling", "blur", "blend", "all parts")) and
                  frame_median is not None and 0 < parts["all parts"] <= 1.25 * float(frame_median.group(1)),
                  gpu_line or report[-4:])
        else:
            check("?stats: the report says GPU times are not available", "GPU time" in " ".join(report), report[-4:])
        browser.click(*centre(browser, "#replay"))
        browser.wait_for(f"{SHOWN}.state === 'playing'", 10, "playing after replay")
        shown = browser.evaluate(SHOWN)
        check("replay plays from the start", shown["t"] < 3 and not shown["overlay"] and advancing(browser),
              shown["time"])

        # Without ?stats: the page plays and makes no timer query (a count of
        # the WebGL calls that start one, from the page's first script on).
        browser.call("Page.addScriptToEvaluateOnNewDocument", source="""
            window.timerQueries = 0;
            (function () {
              var proto = WebGL2RenderingContext.prototype, begin = proto.beginQuery;
              proto.beginQuery = function () { window.timerQueries++; return begin.apply(this, arguments); };
            })();""")
        browser.call("Page.navigate", url=re.sub(r"[?&]stats(?=&|$)", "", url))
        browser.wait_for(f"window.demoPage && {SHOWN}.state === 'waiting'", 180, "loaded without ?stats")
        browser.click(*centre(browser, "#overlay"))
        browser.wait_for(f"{SHOWN}.state === 'playing'", 30, "playing without ?stats")
        played = advancing(browser)
        queries = browser.evaluate("window.timerQueries")
        check("without ?stats: playing, no timer query", played and queries == 0, f"{queries} queries")
except DevToolsError as error:
    check("the page answered", False, error)

sys.exit(1 if failures else 0)

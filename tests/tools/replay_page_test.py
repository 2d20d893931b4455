#!/usr/bin/env python3
"""The replay page in a real browser.

Plays a short seeded match with `zt-match --replay`, opens the page in headless Chromium and drives
it over the remote debugging protocol (through a pipe, so nothing listens on a port), then checks
what the page drew against what the test works out on its own from the map file, the recorded
document and the runner's summary:

- the view fits the map file's footprint, and walls, floor and background are drawn where the map
  file puts them;
- at a given time every live actor's marker is where the recorded frames put it, in its colour;
- every player and bot first appears at a spawn point of its team in the map file;
- the scoreboard at the end equals the summary's;
- dragging the slider with the mouse moves the time and the markers, and Play moves them too;
- the heat map of deaths colours the places of the kills.

Usage: replay_page_test.py --runner PATH [--data DIR] [--chromium PATH] [--screenshot FILE.png]
"""
import argparse
import base64
import json
import math
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

MATCH = ["--mode", "TDM", "--players", "1", "--max-players", "4", "--bots", "--seed", "7", "--time", "31", "--goal", "3"]
FLOOR = (58, 62, 68)      # the page's ground colour
BACKGROUND = (27, 31, 36)  # the canvas behind the map
MARGIN = 16                # pixels the page leaves around the map


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- Chromium over the remote debugging pipe: JSON messages ending in a NUL byte on fds 3 and 4 ---

class Browser:
    def __init__(self, chromium, profile, width, height):
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()

        def wire():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self._process = subprocess.Popen(
            [chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
             "--disable-extensions", "--hide-scrollbars", "--force-device-scale-factor=1", f"--window-size={width},{height}",
             f"--user-data-dir={profile}", "--remote-debugging-pipe", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(3, 4), preexec_fn=wire)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._next = 0
        self._replies = {}
        self._arrived = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self._session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        # The whole page, controls and all, in the picture.
        self.call("Emulation.setDeviceMetricsOverride", session=True, width=width, height=height, deviceScaleFactor=1, mobile=False)
        self.call("Page.enable", session=True)
        self.call("Runtime.enable", session=True)

    def _read(self):
        pending = b""
        while True:
            chunk = os.read(self._from_browser, 1 << 16)
            if not chunk:
                self._arrived.put(None)
                return
            pending += chunk
            while b"\0" in pending:
                message, pending = pending.split(b"\0", 1)
                self._arrived.put(json.loads(message))

    def call(self, method, session=False, **params):
        self._next += 1
        request = {"id": self._next, "method": method, "params": params}
        if session:
            request["sessionId"] = self._session
        os.write(self._to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + 20
        while self._next not in self._replies:
            try:
                message = self._arrived.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(f"Chromium did not answer {method} within 20 s")
            if message is None:
                raise Failure(f"Chromium quit while answering {method}")
            if "id" in message:
                self._replies[message["id"]] = message
        reply = self._replies.pop(self._next)
        if "error" in reply:
            raise Failure(f"{method}: {reply['error']}")
        return reply["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", session=True, expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"the page threw on {expression!r}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, what, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.02)
        raise Failure(f"the page did not {what} within {seconds} s")

    def mouse(self, kind, x, y, buttons):
        self.call("Input.dispatchMouseEvent", session=True, type=kind, x=x, y=y, button="left", buttons=buttons, clickCount=1)

    def close(self):
        try:
            self.call("Browser.close")
        except Failure:
            pass
        try:
            self._process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self._process.kill()
            self._process.wait()


# --- what the test works out on its own ---

def footprint(box):
    """The corners of a map box seen from above; yaw turns +z toward +x, as the engine's does."""
    cx, _, cz = box["Center"]
    sx, _, sz = box["Size"]
    yaw = math.radians(box.get("RotationY", 0))
    corners = []
    for ax, az in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        x, z = ax * sx / 2, az * sz / 2
        corners.append((cx + x * math.cos(yaw) + z * math.sin(yaw), cz - x * math.sin(yaw) + z * math.cos(yaw)))
    return corners


def fit(map_file, width, height):
    points = [c for box in map_file["Geometry"] for c in footprint(box)]
    points += [(p["Position"][0], p["Position"][2]) for p in map_file["SpawnPoints"]]
    min_x, max_x = min(p[0] for p in points), max(p[0] for p in points)
    min_z, max_z = min(p[1] for p in points), max(p[1] for p in points)
    scale = min((width - 2 * MARGIN) / (max_x - min_x), (height - 2 * MARGIN) / (max_z - min_z))
    return scale, width / 2 - scale * (min_x + max_x) / 2, height / 2 + scale * (min_z + max_z) / 2


def frames_of(document):
    out = []
    for f in document["frames"]:
        seen = {f[i]: (f[i + 1], f[i + 2], f[i + 3], f[i + 4]) for i in range(2, len(f), 5)}
        out.append((f[0], seen))
    return out


def expected_at(frames, t):
    """Where each actor stands at t: the last frame at or before t, blended toward the next one."""
    before = [i for i, (ft, _) in enumerate(frames) if ft <= t]
    if not before:
        return {}
    i = before[-1]
    a_t, a = frames[i]
    blend = 0.0
    if i + 1 < len(frames) and frames[i + 1][0] - a_t <= 0.3:
        blend = (t - a_t) / (frames[i + 1][0] - a_t)
    out = {}
    for actor, (x, z, yaw, team) in a.items():
        b = frames[i + 1][1].get(actor) if blend > 0 else None
        if b:
            x, z = x + (b[0] - x) * blend, z + (b[1] - z) * blend
        out[actor] = (x, z, team)
    return out


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def under_label(other, marker):
    """Whether the name drawn above another marker may cover this marker's middle (about 7 pixels a
    letter, the text's baseline 4 pixels above the other marker's ring)."""
    baseline = other["py"] - other["radius"] - 4
    return abs(marker["px"] - other["px"]) < 4 * len(other["name"]) + 6 and baseline - 14 < marker["py"] < baseline + 4


def close_to(a, b, tolerance=12):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


# --- the checks ---

class PageCheck:
    def __init__(self, browser, document, map_file, summary):
        self.browser = browser
        self.document = document
        self.map_file = map_file
        self.summary = summary
        self.frames = frames_of(document)

    def show(self, url, t, heat="off"):
        self.browser.call("Page.navigate", session=True, url=f"{url}#heat={heat}&t={t}")
        self.browser.wait_for(f"document.body && document.body.dataset.ready === '1' && Math.abs(document.body.dataset.t - {t}) < 0.006"
                              f" && JSON.parse(document.getElementById('drawn').textContent).heat === '{heat}'", f"draw the time {t}")
        return self.drawn()

    def drawn(self):
        return json.loads(self.browser.evaluate("document.getElementById('drawn').textContent"))

    def pixel(self, x, y):
        return tuple(self.browser.evaluate(
            f"Array.from(document.getElementById('map').getContext('2d').getImageData({round(x)}, {round(y)}, 1, 1).data.slice(0, 3))"))

    def view_fits_the_map_file(self, drawn):
        view = drawn["view"]
        scale, ox, oy = fit(self.map_file, view["width"], view["height"])
        check(abs(view["scale"] - scale) < 1e-6 and abs(view["ox"] - ox) < 1e-6 and abs(view["oy"] - oy) < 1e-6,
              f"the view {view} does not fit the map file's footprint (scale {scale}, origin {ox}, {oy})")
        return scale, ox, oy

    def map_is_drawn_where_the_file_puts_it(self, view, drawn):
        scale, ox, oy = view
        to_px = lambda x, z: (ox + x * scale, oy - z * scale)
        busy = [(m["x"], m["z"]) for m in drawn["markers"]]
        for key in ("SpawnPoints", "Kits", "CoverPoints", "Flags", "ControlPoints", "BombSites", "Ladders", "JumpPlatforms"):
            busy += [(o["Position"][0], o["Position"][2]) for o in self.map_file.get(key, [])]
        floor = max(self.map_file["Geometry"], key=lambda b: b["Size"][0] * b["Size"][2])
        raised = [b for b in self.map_file["Geometry"] if b is not floor]
        check(raised, "the map file has no walls to look for")
        for box in raised:
            x, z = box["Center"][0], box["Center"][2]
            colour = self.pixel(*to_px(x, z))
            check(sum(colour) > sum(FLOOR) + 60 and max(colour) - min(colour) <= 16,
                  f"{box['Name']} at ({x}, {z}) is drawn {colour}, not as a wall")
        # Open ground: the floor's own points a metre or more from every wall, object and marker.
        cx, cz = floor["Center"][0], floor["Center"][2]
        samples = [(cx + fx * floor["Size"][0] / 2, cz + fz * floor["Size"][2] / 2)
                   for fx in (-0.8, -0.5, -0.2, 0.2, 0.5, 0.8) for fz in (-0.8, -0.5, -0.2, 0.2, 0.5, 0.8)]
        def clear(x, z):
            if any(math.hypot(x - bx, z - bz) < 2.5 for bx, bz in busy):
                return False
            for box in raised:
                xs = [c[0] for c in footprint(box)]
                zs = [c[1] for c in footprint(box)]
                if min(xs) - 1 <= x <= max(xs) + 1 and min(zs) - 1 <= z <= max(zs) + 1:
                    return False
            return True
        open_ground = [p for p in samples if clear(*p)]
        check(len(open_ground) >= 5, f"too few open points to look at: {open_ground}")
        for x, z in open_ground:
            colour = self.pixel(*to_px(x, z))
            check(close_to(colour, FLOOR, 3), f"the ground at ({x:.1f}, {z:.1f}) is drawn {colour}, not {FLOOR}")
        corner = self.pixel(3, 3)
        check(close_to(corner, BACKGROUND, 3), f"outside the map is drawn {corner}, not {BACKGROUND}")

    def markers_are_where_the_frames_put_them(self, view, drawn, t, busy=False):
        scale, ox, oy = view
        expected = expected_at(self.frames, t)
        names = {self.document["actors"][a]["name"]: a for a in expected}
        markers = {m["name"]: m for m in drawn["markers"]}
        check(sorted(markers) == sorted(names), f"at {t} s the page draws {sorted(markers)}, the frames hold {sorted(names)}")
        check(not busy or len(markers) >= 3, f"at {t} s only {sorted(markers)} are alive: the check needs a busier moment")
        for name, actor in names.items():
            x, z, team = expected[actor]
            m = markers[name]
            want = (ox + x * scale, oy - z * scale)
            check(math.hypot(m["px"] - want[0], m["py"] - want[1]) < 0.75,
                  f"{name} at {t} s is drawn at ({m['px']}, {m['py']}), the frames put it at ({want[0]:.2f}, {want[1]:.2f})")
            colour = hex_colour(self.document["teams"][team]["colour"])
            check(m["colour"] == self.document["teams"][team]["colour"], f"{name} of team {team} is drawn in {m['colour']}")
            crowded = any(o is not m and (math.hypot(o["px"] - m["px"], o["py"] - m["py"]) < 2.5 * m["radius"] or under_label(o, m))
                          for o in markers.values())
            if not crowded:
                seen = self.pixel(m["px"], m["py"])
                check(close_to(seen, colour), f"the middle of {name}'s marker is {seen}, not its team's {colour}")
        return markers

    def actors_first_appear_at_their_spawn_points(self):
        first = {}
        for t, seen in self.frames:
            for actor, (x, z, _, team) in seen.items():
                first.setdefault(actor, (t, x, z, team))
        check(len(first) >= 4, f"only {len(first)} actors were ever seen")
        for actor, (t, x, z, team) in first.items():
            name = self.document["actors"][actor]["name"]
            team_name = {1: "Team1", 2: "Team2"}.get(team)
            points = [p for p in self.map_file["SpawnPoints"] if p["Team"] == team_name] or self.map_file["SpawnPoints"]
            near = min(math.hypot(x - p["Position"][0], z - p["Position"][2]) - p.get("SpawnSpace", 3) for p in points)
            check(near < 1.0, f"{name} first appears at {t} s at ({x}, {z}), {near + 1:.1f} m past its team's spawn points")

    def scoreboard_at_the_end_equals_the_summary(self, url):
        self.show(url, self.document["end"])
        shown = self.browser.evaluate("""Array.from(document.querySelectorAll('#scoreboard tbody tr')).map((tr) =>
            [tr.cells[0].textContent, tr.dataset.team, +tr.cells[2].textContent, +tr.cells[3].textContent, +tr.cells[4].textContent])""")
        reporter = next(d for d in self.summary["devices"] if d["presence"] == "in room")
        rows = [[r["name"], r["team"], r["kills"], r["deaths"], r["score"]] for r in reporter["players"] + reporter["bots"]]
        check(sorted(shown) == sorted(rows), f"the scoreboard shows {sorted(shown)}, the summary has {sorted(rows)}")
        check(sum(r[2] for r in rows) > 0, "nobody scored a kill: the check needs a match with kills")
        teams = [int(self.browser.evaluate(f"document.getElementById('team{i}-score').textContent")) for i in (1, 2)]
        want = [reporter["team_scores"]["Team1"], reporter["team_scores"]["Team2"]]
        check(teams == want, f"the team scores show {teams}, the summary has {want}")
        feed = self.browser.evaluate("document.querySelectorAll('#feed li').length")
        check(feed == min(8, len(self.document["kills"])), f"the kill feed shows {feed} kills of {len(self.document['kills'])}")

    def slider_moves_the_markers(self, url, view):
        first = self.show(url, self.document["start"])
        box = self.browser.evaluate("(() => { const r = document.getElementById('slider').getBoundingClientRect();"
                                    " return [r.left, r.top, r.width, r.height]; })()")
        left, top, width, height = box
        y = top + height / 2
        start, end = self.document["start"], self.document["end"]
        # Press near the left end, drag to about the middle and then on to three quarters, as a hand would.
        self.browser.mouse("mousePressed", left + 0.1 * width, y, 1)
        for fraction in (0.3, 0.5):
            self.browser.mouse("mouseMoved", left + fraction * width, y, 1)
        self.browser.wait_for(f"Number(document.body.dataset.t) > {first['t']}", "follow the mouse")
        middle = self.drawn()
        self.markers_are_where_the_frames_put_them(view, middle, middle["t"])
        self.browser.mouse("mouseMoved", left + 0.75 * width, y, 1)
        self.browser.mouse("mouseReleased", left + 0.75 * width, y, 0)
        later = self.drawn()
        self.markers_are_where_the_frames_put_them(view, later, later["t"])
        for state, fraction in ((middle, 0.5), (later, 0.75)):
            # The thumb's own width keeps the time a little off the pointer's share of the track.
            want = start + fraction * (end - start)
            check(abs(state["t"] - want) < 0.08 * (end - start), f"the slider dragged to {fraction:.0%} shows {state['t']} s, not about {want:.1f} s")
        check(start < middle["t"] < later["t"], f"dragging the slider right took the time {first['t']} -> {middle['t']} -> {later['t']}")
        moved = [m["name"] for m in later["markers"]
                 if any(o["name"] == m["name"] and (o["px"], o["py"]) != (m["px"], m["py"]) for o in middle["markers"])]
        check(moved, "no marker moved between the two slider positions")
        # Play runs the time on from where the slider stands.
        self.browser.evaluate("document.getElementById('play').click()")
        self.browser.wait_for(f"Number(document.body.dataset.t) > {later['t']} + 0.3", "play on")
        self.browser.evaluate("document.getElementById('play').click()")

    def death_heat_covers_the_kills(self, url, view):
        scale, ox, oy = view
        end = self.document["end"]
        places = [(k[5], k[6]) for k in self.document["kills"] if k[5] is not None]
        check(places, "no kill had a place")
        plain = self.show(url, end)
        busy = [(m["x"], m["z"]) for m in plain["markers"]]
        for key in ("SpawnPoints", "Kits", "CoverPoints"):
            busy += [(o["Position"][0], o["Position"][2]) for o in self.map_file.get(key, [])]
        # Away from the markers with their names, the map's objects and the kills' crosses, which
        # fade out in three seconds.
        quiet = [(x, z) for (t, _, _, _, _, x, z, *_) in self.document["kills"]
                 if x is not None and end - t > 3 and all(math.hypot(x - bx, z - bz) > 3 for bx, bz in busy)]
        check(quiet, "every kill was under a marker at the end")
        before = [self.pixel(ox + x * scale, oy - z * scale) for x, z in quiet]
        self.show(url, end, heat="deaths")
        after = [self.pixel(ox + x * scale, oy - z * scale) for x, z in quiet]
        for (x, z), b, a in zip(quiet, before, after):
            check(a != b and a[0] > a[2], f"the death at ({x}, {z}) is drawn {b} without and {a} with the heat map")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runner", required=True)
    parser.add_argument("--data", default=os.path.join(os.path.dirname(__file__), "..", "..", "data"))
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--screenshot", help="where to keep the screenshot of the page (default: only in the temporary folder)")
    args = parser.parse_args()
    if not shutil.which(args.chromium):
        print(f"replay_page_test: no Chromium at {args.chromium!r}; ./run setup installs Debian's chromium", file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix="zt-replay-") as folder:
        page = os.path.join(folder, "replay.html")
        summary_file = os.path.join(folder, "summary.json")
        run = subprocess.run([args.runner, *MATCH, "--quiet", "--replay", page, "--summary", summary_file],
                             capture_output=True, text=True, env={**os.environ, "ZT_DATA_DIR": os.path.abspath(args.data)})
        if run.returncode != 0:
            print(f"replay_page_test: zt-match failed ({run.returncode}):\n{run.stdout}{run.stderr}", file=sys.stderr)
            return 1
        html = open(page, encoding="utf-8").read()
        check(not re.search(r"<(script|link|img)[^>]+(src|href)=", html), "the page loads something from outside itself")
        document = json.loads(re.search(r'<script type="application/json" id="replay-data">(.*?)</script>', html, re.S).group(1))
        summary = json.load(open(summary_file))
        map_file = json.load(open(os.path.join(args.data, "maps", document["match"]["map"] + ".json")))

        browser = Browser(args.chromium, os.path.join(folder, "profile"), 1000, 790)
        try:
            url = "file://" + page
            checks = PageCheck(browser, document, map_file, summary)
            # A busy moment: the live actor count is highest some seconds into the round.
            frames = checks.frames
            moment = max((f for f in frames if f[0] > document["start"] + 8), key=lambda f: len(f[1]))[0] + 0.05
            moment = round(moment, 2)
            drawn = checks.show(url, moment)
            view = checks.view_fits_the_map_file(drawn)
            checks.map_is_drawn_where_the_file_puts_it(view, drawn)
            checks.markers_are_where_the_frames_put_them(view, drawn, moment, busy=True)
            checks.actors_first_appear_at_their_spawn_points()
            checks.scoreboard_at_the_end_equals_the_summary(url)
            checks.slider_moves_the_markers(url, view)
            checks.death_heat_covers_the_kills(url, view)
            # The picture for the README: just after the first kill, its cross still on the map.
            kill = document["kills"][0][0] if document["kills"] else moment
            checks.show(url, round(kill + 0.45, 2))
            png = base64.b64decode(browser.call("Page.captureScreenshot", session=True, format="png")["data"])
            check(png.startswith(b"\x89PNG"), "the screenshot is not a PNG")
            with open(args.screenshot or os.path.join(folder, "replay.png"), "wb") as out:
                out.write(png)
        finally:
            browser.close()
    print(f"replay_page_test: the replay page draws the match as recorded ({len(document['frames'])} frames, "
          f"{len(document['kills'])} kills, {len(document['shots'])} shots)")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print(f"replay_page_test: {failure}", file=sys.stderr)
        sys.exit(1)

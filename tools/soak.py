#!/usr/bin/env python3
"""Plays many seeded matches in bad weather and checks that the devices agree.

Every match runs zt-match with 150 ms latency, 80 ms jitter and 10-30 % loss; one device joins
late, the master leaves and comes back, and the next master leaves for good, some of them just as
the match ends. From each summary it checks that every device still in the room ends in
Finishing with its end screen shown, and that they all agree on the team scores, the players'
table, the end-screen winner and the bot statistics; in the team modes (team death match, capture the
flag, cover point) the winner must also follow from the final scores and a tie must pay no win bonus.

Exit status: 0 when every match agreed, 1 on any disagreement or match that did not finish,
2 for bad options.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shlex
import subprocess
import sys
import tempfile

MODES = ("TDM", "FFA", "GR", "CTF", "CP")
# The team modes, whose winner must follow from the final team scores.
TEAM_MODES = ("TDM", "CTF", "CP")
DEFAULT_RUNNER = "build/release/tools/match_runner/zt-match"
# The round starts about this long into a run in this weather: connection, map load and the start
# countdown.
ROUND_START = 8.5
# The room stops taking newcomers this many seconds before the round's end.
ROOM_CLOSES_BEFORE_END = 30.0
# Goals that end a match early, and one out of reach so that the clock ends it. Gun race ends with
# its list of guns whatever the goal.
SMALL_GOALS = {"TDM": (4, 8, 15), "FFA": (3, 5, 8), "GR": (None,), "CTF": (1, 2), "CP": (20, 40)}
OUT_OF_REACH = 1000


def scenario(seed, mode, args):
    """The command-line arguments of one match, drawn from its seed.

    Device 0 (the first master) leaves and comes back, device 1 (the master after it, the oldest
    member left) leaves for good, the last device joins late. Some matches run to the clock, and
    the second master leaves just as the time runs out; the others play to a small goal with all
    the moves early in the round, so that they fall before, around and after the goal ends it.
    """
    rng = random.Random(seed * 7919 + MODES.index(mode))
    end = ROUND_START + args.time
    closes = end - ROOM_CLOSES_BEFORE_END - 1.0  # a join must be answered before the room closes
    late = args.players - 1
    to_clock = mode == "GR" or rng.random() < 0.4
    if to_clock:
        goal = args.goal or (None if mode == "GR" else OUT_OF_REACH)
        join_late = rng.uniform(2.0, closes)
        leave_first = rng.uniform(ROUND_START + 1.0, closes - 1.5)
        back = min(leave_first + rng.uniform(1.0, 4.0), closes)
        leave_second = max(end + rng.uniform(-1.5, 1.5), max(join_late, back) + 3.0)
    else:
        goal = args.goal or rng.choice(SMALL_GOALS[mode])
        join_late = rng.uniform(2.0, min(ROUND_START + 8.0, closes))
        leave_first = rng.uniform(ROUND_START + 0.5, min(ROUND_START + 6.0, closes - 1.5))
        back = min(leave_first + rng.uniform(1.0, 3.0), closes)
        leave_second = max(join_late, back) + rng.uniform(1.5, 6.0)
    argv = ["--mode", mode, "--seed", str(seed), "--players", str(args.players), "--time", str(args.time),
            "--latency", "%g" % args.latency, "--jitter", "%g" % args.jitter,
            "--loss", "%.3f" % rng.uniform(*args.loss)]
    if not args.no_moves:
        argv += ["--join", "%d@%.2f" % (late, join_late), "--leave", "0@%.2f" % leave_first,
                 "--join", "0@%.2f" % back, "--leave", "1@%.2f" % leave_second]
    if args.max_players:
        argv += ["--max-players", str(args.max_players)]
    if goal:
        argv += ["--goal", str(goal)]
    return argv


def rows(table):
    return {r["name"]: "%s %d/%d/%d" % (r["team"], r["kills"], r["deaths"], r["score"]) for r in table}


def differ(what, devices, value):
    """A line naming what differs and how each group of devices sees it, or None."""
    groups = {}
    for d in devices:
        groups.setdefault(json.dumps(value(d), sort_keys=True), []).append(d["nickname"])
    if len(groups) < 2:
        return None
    seen = ["%s: %s" % (",".join(names), text) for text, names in groups.items()]
    return "%s differ (%s)" % (what, "; ".join(seen))


def differ_rows(what, devices, table):
    """Like differ, for a table of named rows: only the rows that differ are shown."""
    per = [rows(table(d)) for d in devices]
    names = sorted(set().union(*per))
    lines = []
    for name in names:
        groups = {}
        for d, r in zip(devices, per):
            groups.setdefault(r.get(name, "missing"), []).append(d["nickname"])
        if len(groups) > 1:
            lines.append("%s: %s" % (name, ", ".join("%s on %s" % (v, ",".join(n)) for v, n in groups.items())))
    if not lines:
        return None
    more = " and %d more" % (len(lines) - 3) if len(lines) > 3 else ""
    return "%s differ (%s%s)" % (what, "; ".join(lines[:3]), more)


def check(summary):
    """(kind, text) for everything wrong with one match's summary."""
    problems = []
    for d in summary["devices"]:
        for m in d["moves"]:
            if m["result"] == "left by itself":
                problems.append(("unfinished", "%s left the room by itself at %.1f s" % (d["nickname"], m["at"])))
    devices = [d for d in summary["devices"] if d["presence"] in ("in room", "joining")]
    if not devices:
        return problems + [("unfinished", "no device is left in the room")]
    for d in devices:
        if d["state"] != "Finishing":
            problems.append(("unfinished", "%s ended in %s" % (d["nickname"], d["state"])))
        elif not d["end_screen"]["shown"]:
            problems.append(("unfinished", "%s shows no end screen" % d["nickname"]))
    found = [
        ("scores", differ("team scores", devices, lambda d: d["team_scores"])),
        ("scores", differ_rows("players' scores", devices, lambda d: d["players"])),
        ("winner", differ("end-screen winners", devices, lambda d: d["winner"])),
        ("bots", differ_rows("bot statistics", devices, lambda d: d["bots"])),
    ]
    problems += [(kind, text) for kind, text in found if text]
    if summary["settings"]["mode"] in TEAM_MODES and not any(k in ("scores", "winner") for k, _ in problems):
        first = devices[0]
        s1, s2 = first["team_scores"]["Team1"], first["team_scores"]["Team2"]
        names = summary["team_names"]
        expected = names["Team1"].upper() if s1 > s2 else names["Team2"].upper() if s2 > s1 else "NO ONE"
        if first["winner"] is not None and first["winner"] != expected:
            problems.append(("winner", "the end screens say %s but the final scores are %d : %d" % (first["winner"], s1, s2)))
        if expected == "NO ONE":
            paid = [d["nickname"] for d in devices if (d["win_bonus"] or 0) > 0]
            if paid:
                problems.append(("winner", "a tie paid a win bonus on %s" % ",".join(paid)))
    return problems


def play(n, seed, mode, args, folder):
    argv = scenario(seed, mode, args)
    summary_file = os.path.join(folder, "summary-%d-%s.json" % (seed, mode))
    events_file = os.path.join(folder, "events-%d-%s.jsonl" % (seed, mode))
    command = [args.runner] + argv + ["--quiet", "--summary", summary_file, "--events", events_file]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return n, seed, mode, argv, [("unfinished", "the runner took longer than %d s" % args.timeout)], None
    if done.returncode not in (0, 1) or not os.path.exists(summary_file):
        tail = (done.stderr.strip().splitlines() or ["no output"])[-1]
        return n, seed, mode, argv, [("crash", "the runner exited with %d: %s" % (done.returncode, tail))], None
    with open(summary_file) as f:
        summary = json.load(f)
    problems = check(summary)
    if done.returncode == 1 and not any(k == "unfinished" for k, _ in problems):
        problems.append(("unfinished", "the match did not end within its time"))
    return n, seed, mode, argv, problems, summary


def master_leaves(summary):
    return sum(1 for d in summary["devices"] for m in d["moves"] if m["move"] == "leave" and m.get("was_master"))


def parse(argv):
    p = argparse.ArgumentParser(prog="soak.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog="Examples:\n  tools/soak.py --matches 1000 --jobs 4\n"
                                       "  tools/soak.py --latency 30 --jitter 0 --loss 0 --no-moves   # calm: they agree\n")
    p.add_argument("--matches", type=int, default=1000, help="matches to play, cycling through the modes (default 1000)")
    p.add_argument("--seed", type=int, default=1, help="seed of the first match; the n-th plays seed+n-1 (default 1)")
    p.add_argument("--jobs", type=int, default=2, help="matches played at once (default 2)")
    p.add_argument("--runner", default=DEFAULT_RUNNER, help="the zt-match program (default %s)" % DEFAULT_RUNNER)
    p.add_argument("--modes", default=",".join(MODES), help="comma-separated modes to cycle through (default %s)" % ",".join(MODES))
    p.add_argument("--time", type=int, default=60, help="round duration in seconds, at least 35 (default 60)")
    p.add_argument("--goal", type=int, default=0, help="kill or score limit (default: drawn per match from small goals)")
    p.add_argument("--players", type=int, default=3, help="devices per match, at least 3 (default 3)")
    p.add_argument("--max-players", type=int, default=0, help="room size, the rest filled with bots (default: the runner's)")
    p.add_argument("--latency", type=float, default=150, help="one-way latency in ms (default 150)")
    p.add_argument("--jitter", type=float, default=80, help="added random latency in ms (default 80)")
    p.add_argument("--loss", default="0.10-0.30", help="loss fraction, or a range LOW-HIGH to draw it from per match (default 0.10-0.30)")
    p.add_argument("--no-moves", action="store_true",
                   help="nobody joins late or leaves: with calm weather, a check of the checks where devices agree")
    p.add_argument("--timeout", type=int, default=900, help="wall seconds one match may take (default 900)")
    p.add_argument("--keep", metavar="DIR", help="keep every summary and events file in DIR")
    a = p.parse_args(argv)
    modes = [m for m in a.modes.split(",") if m]
    bad = [m for m in modes if m not in MODES]
    if bad or not modes:
        p.error("--modes: %s is not one of %s" % (",".join(bad) or "nothing", ", ".join(MODES)))
    a.modes = modes
    try:
        parts = [float(x) for x in a.loss.split("-")]
        low, high = (parts[0], parts[-1]) if len(parts) in (1, 2) else (None, None)
    except ValueError:
        p.error("--loss: %s is not a fraction or a range LOW-HIGH such as 0.10-0.30" % a.loss)
    if low is None or not 0 <= low <= high < 1:
        p.error("--loss: %s must lie within 0 and below 1, low to high" % a.loss)
    a.loss = (low, high)
    if a.matches < 1:
        p.error("--matches: %d must be at least 1" % a.matches)
    if a.jobs < 1:
        p.error("--jobs: %d must be at least 1" % a.jobs)
    if a.time < 35:
        p.error("--time: %d leaves no time to join before the room closes; use at least 35" % a.time)
    if a.players < 3:
        p.error("--players: %d is too few for a late joiner and two masters leaving; use at least 3" % a.players)
    if a.goal < 0:
        p.error("--goal: %d must be at least 1" % a.goal)
    if not (os.path.isfile(a.runner) and os.access(a.runner, os.X_OK)):
        p.error("--runner: %s is not an executable file (build it with: cmake --preset release && "
                "cmake --build --preset release --target zt-match)" % a.runner)
    return a


def main(argv):
    args = parse(argv)
    plan = [(n + 1, args.seed + n, args.modes[n % len(args.modes)]) for n in range(args.matches)]
    total = len(plan)
    failed = {}
    kinds = {}
    twice = 0
    with tempfile.TemporaryDirectory(prefix="zt-soak-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(play, n, seed, mode, args, folder) for n, seed, mode in plan]
            for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
                n, seed, mode, argv, problems, summary = future.result()
                if summary and master_leaves(summary) >= 2:
                    twice += 1
                verdict = "ok" if not problems else "FAILED"
                print("match %d of %d: seed %d %s %s" % (done, total, seed, mode, verdict), flush=True)
                for kind, text in problems:
                    print("  seed %d %s: %s" % (seed, mode, text), flush=True)
                for kind in {kind for kind, _ in problems}:
                    kinds[kind] = kinds.get(kind, 0) + 1
                if problems:
                    failed[(seed, mode)] = argv
                    print("  replay: %s %s" % (args.runner, " ".join(shlex.quote(a) for a in argv)), flush=True)
    labels = {"unfinished": "did not finish", "crash": "crashed", "scores": "scores",
              "winner": "end-screen winner", "bots": "bot statistics"}
    detail = ", ".join("%s %d" % (labels[k], kinds[k]) for k in labels if k in kinds)
    print("%d matches, %d agreed, %d failed%s; the master left twice in %d" %
          (total, total - len(failed), len(failed), " (" + detail + ")" if detail else "", twice))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

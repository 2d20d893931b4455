#!/usr/bin/env python3
"""Plays seeded matches of the round modes in bad weather and checks that the devices agree.

Every match runs zt-match in elimination (ELIM) or demolition (DM), whose rooms allow no bots, so
the runner's simulated people play the whole match through their inputs: they hunt, carry and
plant the bomb, guard the sites and defuse. The weather is 100 ms latency, 40 ms jitter and 5 %
loss unless told otherwise. From each summary it checks that every device still in the room ends
in Finishing with its end screen shown; that all of them hold the same result for every round,
the same round points and the same end-screen winner; that exactly the goal's number of rounds was
played; that the winner is the team with more round points (a tie: nobody, and no win bonus); and
that the round points are what the round results add up to.

Exit status: 0 when every match agreed, 1 on any disagreement or match that did not finish,
2 for bad options.
"""
import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

from soak import differ

MODES = ("ELIM", "DM")
DEFAULT_RUNNER = "build/release/tools/match_runner/zt-match"


def check(summary, goal):
    """(kind, text) for everything wrong with one match's summary."""
    problems = []
    devices = [d for d in summary["devices"] if d["presence"] == "in room"]
    if not devices:
        return [("unfinished", "no device is left in the room")]
    for d in devices:
        if d["state"] != "Finishing":
            problems.append(("unfinished", "%s ended in %s" % (d["nickname"], d["state"])))
        elif not d["end_screen"]["shown"]:
            problems.append(("unfinished", "%s shows no end screen" % d["nickname"]))
        if not isinstance(d.get("rounds"), dict):
            problems.append(("rounds", "%s reports no rounds" % d["nickname"]))
    if problems:
        return problems
    found = [
        ("rounds", differ("round results", devices, lambda d: d["rounds"]["results"])),
        ("rounds", differ("round points", devices, lambda d: d["rounds"]["round_points"])),
        ("winner", differ("end-screen winners", devices, lambda d: d["winner"])),
    ]
    problems += [(kind, text) for kind, text in found if text]
    if problems:
        return problems
    first = devices[0]
    rounds = first["rounds"]
    if rounds["rounds_played"] != goal:
        problems.append(("rounds", "%d rounds were played for a goal of %d" % (rounds["rounds_played"], goal)))
    points = {"Team1": 0, "Team2": 0}
    for r in rounds["results"]:
        if r["winner"] in points:
            points[r["winner"]] += 1
    if points != rounds["round_points"]:
        problems.append(("rounds", "the round points %s are not what the results add up to %s" % (rounds["round_points"], points)))
    s1, s2 = rounds["round_points"]["Team1"], rounds["round_points"]["Team2"]
    names = summary["team_names"]
    expected = names["Team1"].upper() if s1 > s2 else names["Team2"].upper() if s2 > s1 else "NO ONE"
    if first["winner"] != expected:
        problems.append(("winner", "the end screens say %s but the round points are %d : %d" % (first["winner"], s1, s2)))
    if expected == "NO ONE":
        paid = [d["nickname"] for d in devices if (d["win_bonus"] or 0) > 0]
        if paid:
            problems.append(("winner", "a tie paid a win bonus on %s" % ",".join(paid)))
    return problems


def play(seed, mode, args, folder):
    argv = ["--mode", mode, "--seed", str(seed), "--players", str(args.players), "--time", str(args.time), "--goal", str(args.goal),
            "--latency", "%g" % args.latency, "--jitter", "%g" % args.jitter, "--loss", "%g" % args.loss]
    summary_file = os.path.join(folder, "summary-%d-%s.json" % (seed, mode))
    command = [args.runner] + argv + ["--quiet", "--summary", summary_file]
    try:
        done = subprocess.run(command, capture_output=True, text=True, timeout=args.timeout)
    except subprocess.TimeoutExpired:
        return seed, mode, argv, [("unfinished", "the runner took longer than %d s" % args.timeout)], None
    if done.returncode not in (0, 1) or not os.path.exists(summary_file):
        tail = (done.stderr.strip().splitlines() or ["no output"])[-1]
        return seed, mode, argv, [("crash", "the runner exited with %d: %s" % (done.returncode, tail))], None
    with open(summary_file) as f:
        summary = json.load(f)
    problems = check(summary, args.goal)
    if done.returncode == 1 and not any(k == "unfinished" for k, _ in problems):
        problems.append(("unfinished", "the match did not end within its time"))
    return seed, mode, argv, problems, summary


def ends(summary):
    """How the rounds of a match ended, as the first device in the room saw them."""
    for d in summary["devices"]:
        if d["presence"] == "in room" and isinstance(d.get("rounds"), dict):
            return [r["end"] for r in d["rounds"]["results"]]
    return []


def parse(argv):
    p = argparse.ArgumentParser(prog="round_soak.py", description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog="Examples:\n  tools/round_soak.py --seeds 20 --jobs 3\n"
                                       "  tools/round_soak.py --seeds 1 --players 4 --goal 2 --time 40   # the short form\n")
    p.add_argument("--seeds", type=int, default=20, help="seeded matches of each mode (default 20)")
    p.add_argument("--seed", type=int, default=1, help="the first seed (default 1)")
    p.add_argument("--modes", default=",".join(MODES), help="comma-separated modes (default %s)" % ",".join(MODES))
    p.add_argument("--jobs", type=int, default=2, help="matches played at once (default 2)")
    p.add_argument("--runner", default=DEFAULT_RUNNER, help="the zt-match program (default %s)" % DEFAULT_RUNNER)
    p.add_argument("--players", type=int, default=6, help="devices per match, at least 2 (default 6: three a side)")
    p.add_argument("--goal", type=int, default=3, help="rounds per match (default 3)")
    p.add_argument("--time", type=int, default=90, help="round duration in seconds, at least 31 (default 90)")
    p.add_argument("--latency", type=float, default=100, help="one-way latency in ms (default 100)")
    p.add_argument("--jitter", type=float, default=40, help="added random latency in ms (default 40)")
    p.add_argument("--loss", type=float, default=0.05, help="fraction of transmissions lost (default 0.05)")
    p.add_argument("--timeout", type=int, default=1800, help="wall seconds one match may take (default 1800)")
    p.add_argument("--keep", metavar="DIR", help="keep every summary in DIR")
    a = p.parse_args(argv)
    a.modes = [m for m in a.modes.split(",") if m]
    bad = [m for m in a.modes if m not in MODES]
    if bad or not a.modes:
        p.error("--modes: %s is not one of %s" % (",".join(bad) or "nothing", ", ".join(MODES)))
    if a.seeds < 1:
        p.error("--seeds: %d must be at least 1" % a.seeds)
    if a.jobs < 1:
        p.error("--jobs: %d must be at least 1" % a.jobs)
    if a.players < 2:
        p.error("--players: %d cannot make two teams; use at least 2" % a.players)
    if a.goal < 1:
        p.error("--goal: %d must be at least 1" % a.goal)
    if a.time < 31:
        p.error("--time: %d is below the runner's 31 seconds" % a.time)
    if not 0 <= a.loss < 1:
        p.error("--loss: %g must lie within 0 and below 1" % a.loss)
    if not (os.path.isfile(a.runner) and os.access(a.runner, os.X_OK)):
        p.error("--runner: %s is not an executable file (build it with: cmake --preset release && "
                "cmake --build --preset release --target zt-match)" % a.runner)
    return a


def main(argv):
    args = parse(argv)
    plan = [(args.seed + n, mode) for mode in args.modes for n in range(args.seeds)]
    failed = 0
    tally = {}
    with tempfile.TemporaryDirectory(prefix="zt-rounds-") as scratch:
        folder = args.keep or scratch
        os.makedirs(folder, exist_ok=True)
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            futures = [pool.submit(play, seed, mode, args, folder) for seed, mode in plan]
            for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
                seed, mode, argv, problems, summary = future.result()
                how = ends(summary) if summary else []
                for e in how:
                    tally[e] = tally.get(e, 0) + 1
                print("match %d of %d: seed %d %s %s%s" % (done, len(plan), seed, mode, "ok" if not problems else "FAILED",
                                                          " (" + ", ".join(how) + ")" if how else ""), flush=True)
                for kind, text in problems:
                    print("  seed %d %s: %s" % (seed, mode, text), flush=True)
                if problems:
                    failed += 1
                    print("  replay: %s %s" % (args.runner, " ".join(shlex.quote(a) for a in argv)), flush=True)
    rounds = ", ".join("%s %d" % (k, v) for k, v in sorted(tally.items()))
    print("%d matches, %d agreed, %d failed; rounds ended by %s" % (len(plan), len(plan) - failed, failed, rounds or "nothing"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

"""The round soak's checks, on small summaries of a three-round match."""
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import round_soak  # noqa: E402  (the script, imported from its folder)


def device(index, presence="in room"):
    return {
        "nickname": "Player%d" % (index + 1), "presence": presence, "state": "Finishing", "winner": "DELTA", "win_bonus": 0,
        "end_screen": {"shown": True},
        "rounds": {"rounds_played": 3, "rounds_left": 0, "round_points": {"Team1": 2, "Team2": 1},
                   "results": [{"round": 1, "winner": "Team1", "end": "wipe"}, {"round": 2, "winner": "Team2", "end": "detonation"},
                               {"round": 3, "winner": "Team1", "end": "defuse"}]},
    }


def summary():
    return {"team_names": {"Team1": "Delta", "Team2": "Reapers"}, "devices": [device(0), device(1, presence="left"), device(2)]}


def kinds(s, goal=3):
    return sorted(kind for kind, _ in round_soak.check(s, goal))


class RoundChecks(unittest.TestCase):
    def test_devices_that_agree_pass(self):
        self.assertEqual(kinds(summary()), [])

    def test_each_fault_is_named(self):
        def differing_round(s):
            s["devices"][2]["rounds"]["results"][1]["end"] = "time"

        def differing_winner(s):
            s["devices"][2]["winner"] = "REAPERS"

        def lost_the_last_yet_named(s):
            for i in (0, 2):
                s["devices"][i]["winner"] = "DELTA"
                s["devices"][i]["rounds"]["round_points"] = {"Team1": 1, "Team2": 2}
                s["devices"][i]["rounds"]["results"][0]["winner"] = "Team2"

        def one_round_too_many(s):
            for i in (0, 2):
                s["devices"][i]["rounds"]["rounds_played"] = 4

        def tie_paid(s):
            for i in (0, 2):
                r = s["devices"][i]["rounds"]
                r["results"][2] = {"round": 3, "winner": "None", "end": "time"}
                r["round_points"] = {"Team1": 1, "Team2": 1}
                s["devices"][i]["winner"] = "NO ONE"
            s["devices"][0]["win_bonus"] = 100

        def points_off_the_results(s):
            for i in (0, 2):
                s["devices"][i]["rounds"]["round_points"] = {"Team1": 3, "Team2": 1}
                s["devices"][i]["winner"] = "DELTA"

        def still_playing(s):
            s["devices"][2]["state"] = "Playing"

        cases = [(differing_round, ["rounds"]), (differing_winner, ["winner"]), (lost_the_last_yet_named, ["winner"]),
                 (one_round_too_many, ["rounds"]), (tie_paid, ["winner"]), (points_off_the_results, ["rounds"]),
                 (still_playing, ["unfinished"])]
        for change, expected in cases:
            with self.subTest(change.__name__):
                s = summary()
                change(s)
                self.assertEqual(kinds(s), expected)

    def test_a_device_that_left_is_not_compared(self):
        s = summary()
        s["devices"][1]["rounds"]["results"] = []
        s["devices"][1]["winner"] = None
        self.assertEqual(kinds(s), [])


if __name__ == "__main__":
    unittest.main()

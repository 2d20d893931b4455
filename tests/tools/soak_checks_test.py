"""The soak script's checks, on small summaries, and the matches it draws."""
import os
import sys
import types
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
import soak  # noqa: E402  (the script, imported from its folder)


def device(index, presence="in room", winner="DELTA", bonus=0):
    return {
        "device": index, "nickname": "Player%d" % (index + 1), "presence": presence, "state": "Finishing",
        "team_scores": {"Team1": 5, "Team2": 3}, "winner": winner, "win_bonus": bonus,
        "end_screen": {"shown": True}, "moves": [],
        "players": [{"name": "Player1", "team": "Team1", "kills": 2, "deaths": 1, "score": 100},
                    {"name": "Player3", "team": "Team2", "kills": 1, "deaths": 2, "score": 50}],
        "bots": [{"name": "Ricardo", "team": "Team1", "kills": 3, "deaths": 0, "score": 150},
                 {"name": "Grace", "team": "Team2", "kills": 0, "deaths": 3, "score": 0}],
    }


def summary(mode="TDM"):
    return {"settings": {"mode": mode}, "team_names": {"Team1": "Delta", "Team2": "Reapers"},
            "devices": [device(0, bonus=100), device(1, presence="left"), device(2)]}


def both(s, fn):
    for i in (0, 2):
        fn(s["devices"][i])


def tie(s, winner, bonus):
    def set_tie(d):
        d["team_scores"] = {"Team1": 4, "Team2": 4}
        d["winner"] = winner
        d["win_bonus"] = bonus
    both(s, set_tie)


class ChecksTest(unittest.TestCase):
    def test_each_fault_is_named_and_agreement_passes(self):
        d0 = lambda s: s["devices"][0]
        d1 = lambda s: s["devices"][1]
        d2 = lambda s: s["devices"][2]
        cases = [
            ("agreement", lambda s: None, set(), ""),
            ("winner", lambda s: d2(s).update(winner="REAPERS"), {"winner"},
             'end-screen winners differ (Player1: "DELTA"; Player3: "REAPERS")'),
            ("bots", lambda s: d2(s)["bots"][0].update(kills=2), {"bots"},
             "bot statistics differ (Ricardo: Team1 3/0/150 on Player1, Team1 2/0/150 on Player3)"),
            ("missing bot", lambda s: d2(s)["bots"].pop(), {"bots"}, "Grace: Team2 0/3/0 on Player1, missing on Player3"),
            ("player", lambda s: d0(s)["players"][1].update(score=40), {"scores"}, "players' scores differ (Player3: "),
            ("team scores", lambda s: d2(s)["team_scores"].update(Team2=4), {"scores"}, "team scores differ"),
            ("playing", lambda s: d2(s).update(state="Playing"), {"unfinished"}, "Player3 ended in Playing"),
            ("no end screen", lambda s: d2(s)["end_screen"].update(shown=False), {"unfinished"}, "Player3 shows no end screen"),
            ("joining counts", lambda s: d2(s).update(presence="joining", state=None), {"unfinished"}, "Player3 ended in None"),
            ("a leaver is not compared", lambda s: d1(s).update(winner="REAPERS", state=None, bots=[], players=[]), set(), ""),
            ("left by itself", lambda s: d0(s)["moves"].append({"move": "leave", "at": 71.25, "result": "left by itself"}),
             {"unfinished"}, "Player1 left the room by itself at 71.2 s"),
            ("nobody left", lambda s: both(s, lambda d: d.update(presence="left")), {"unfinished"}, "no device is left in the room"),
            ("winner against the scores", lambda s: tie(s, "DELTA", 0), {"winner"},
             "the end screens say DELTA but the final scores are 4 : 4"),
            ("tie pays", lambda s: tie(s, "NO ONE", 100), {"winner"}, "a tie paid a win bonus on Player1,Player3"),
            ("a fair tie", lambda s: tie(s, "NO ONE", 0), set(), ""),
            ("loser named", lambda s: both(s, lambda d: d.update(winner="REAPERS")), {"winner"}, "say REAPERS but the final scores are 5 : 3"),
        ]
        for name, change, kinds, text in cases:
            with self.subTest(name):
                s = summary()
                change(s)
                problems = soak.check(s)
                self.assertEqual({k for k, _ in problems}, kinds, problems)
                if text:
                    self.assertTrue(any(text in t for _, t in problems), problems)

    def test_the_scores_rule_holds_in_the_team_modes_only(self):
        s = summary("FFA")
        tie(s, "PLAYER1", 100)
        self.assertEqual(soak.check(s), [])
        for mode in ("CTF", "CP"):
            with self.subTest(mode):
                s = summary(mode)
                tie(s, "DELTA", 0)
                self.assertEqual({k for k, _ in soak.check(s)}, {"winner"})


class ScenarioTest(unittest.TestCase):
    def moves(self, argv):
        out = []
        for option, value in zip(argv, argv[1:]):
            if option in ("--join", "--leave"):
                who, at = value.split("@")
                out.append((option[2:], int(who), float(at)))
        return out

    def test_every_drawn_match_has_a_late_joiner_and_two_masters_leaving_in_time(self):
        for time, mode, seed in ((t, m, s) for t in (35, 60) for m in soak.MODES for s in range(1, 300)):
            args = types.SimpleNamespace(time=time, players=3, goal=0, max_players=0, latency=150, jitter=80,
                                         loss=(0.1, 0.3), no_moves=False)
            closes = soak.ROUND_START + args.time - soak.ROOM_CLOSES_BEFORE_END
            argv = soak.scenario(seed, mode, args)
            with self.subTest(time=time, mode=mode, seed=seed):
                self.assertEqual(soak.scenario(seed, mode, args), argv, "the same seed, the same match")
                (j, late, t_join), (l1, first, t_leave), (j0, again, t_back), (l2, second, t_second) = self.moves(argv)
                self.assertEqual((j, late, l1, first, j0, again, l2, second), ("join", 2, "leave", 0, "join", 0, "leave", 1))
                self.assertLess(t_join, closes)
                self.assertLess(t_leave, t_back)
                self.assertLess(t_back, closes)
                # Someone is surely in the room when the second master goes.
                self.assertGreater(t_second, max(t_join, t_back) + 1.0)
                loss = float(argv[argv.index("--loss") + 1])
                self.assertTrue(0.1 <= loss <= 0.3, loss)


if __name__ == "__main__":
    unittest.main()

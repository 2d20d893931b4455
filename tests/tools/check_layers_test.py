#!/usr/bin/env python3
"""The layer check on small made-up trees: what it lets through and what it names."""
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_layers  # noqa: E402

# Every file a case may include; each case adds one including file with one include.
EXISTING = [
    "platform/storage/store.h", "platform/core/device.h", "platform/net/client.h",
    "platform/web/http.h", "platform/sim/simulation.h", "runtime/update.h", "match/mode.h",
    "combat/gun.h", "bots/bot.h", "account/user.h", "movement/walk.h", "assembly/device_kit.h",
    "server/protocol/reply.h", "protocol/reply.h", "server/store.h", "tools/runner/runner.h",
    "tests/match/fixture.h", "platform/core/local.h",
]

# (including file, include line, the layer it is refused, or None when it may)
CASES = [
    ("platform/core/device.cpp", '#include "platform/storage/store.h"', None),
    ("platform/storage/store.cpp", '#include "platform/core/device.h"', "platform/core"),
    ("platform/net/client.cpp", '#include "platform/web/http.h"', "platform/web"),
    ("platform/sim/simulation.cpp", '#include "platform/net/client.h"', None),
    ("platform/core/time.h", '#include "match/mode.h"', "match"),
    ("platform/sim/simulation.cpp", '#include "runtime/update.h"', "runtime"),
    ("runtime/update.cpp", '#include "platform/sim/simulation.h"', None),
    ("match/mode.cpp", '#include "combat/gun.h"', "combat"),
    ("combat/gun.cpp", '#include "bots/bot.h"', "bots"),
    ("movement/walk.cpp", '#include "combat/gun.h"', None),
    ("bots/bot.cpp", '#include "movement/walk.h"', "movement"),
    ("movement/walk.cpp", '#include "assembly/device_kit.h"', "assembly"),
    ("assembly/device_kit.cpp", '#include "movement/walk.h"', None),
    ("assembly/device_kit.cpp", '#include "server/store.h"', "server"),
    # Both homes of the wire format are one layer, under the game and the server alike.
    ("account/user.cpp", '#include "server/protocol/reply.h"', None),
    ("account/user.cpp", '#include "protocol/reply.h"', None),
    ("protocol/reply.cpp", '#include "server/protocol/reply.h"', None),
    ("server/protocol/reply.cpp", '#include "server/store.h"', "server"),
    ("protocol/reply.cpp", '#include "account/user.h"', "account"),
    ("protocol/reply.cpp", '#include "platform/core/device.h"', None),
    # The server may use the platform and the protocol, and no game subsystem.
    ("server/store.cpp", '#include "protocol/reply.h"', None),
    ("server/store.cpp", '#include "platform/core/device.h"', None),
    ("server/store.cpp", '#include "runtime/update.h"', "runtime"),
    ("server/store.cpp", '#include "assembly/device_kit.h"', "assembly"),
    ("server/store.cpp", '#include <match/mode.h>', "match"),
    ("tools/runner/runner.cpp", '#include "assembly/device_kit.h"', None),
    ("tools/runner/runner.cpp", '#include "server/store.h"', None),
    ("tests/bots/bot_test.cpp", '#include "tests/match/fixture.h"', None),
    ("bench/bench_bot.cpp", '#include "tools/runner/runner.h"', None),
    # Found as the compiler finds them: next to the including file first, then from the root.
    ("platform/core/device.cpp", '#include "local.h"', None),
    ("platform/core/device.cpp", '#include "../../match/mode.h"', "match"),
    ("platform/core/device.cpp", '  #  include "match/mode.h"  // odd spacing', "match"),
    ("platform/core/device.cpp", '#include "match/not_written_yet.h"', "match"),
    # Package headers, commented-out lines and system headers are none of the check's business.
    ("platform/core/device.cpp", '#include "httplib.h"', None),
    ("platform/core/device.cpp", '// #include "match/mode.h"', None),
    ("platform/core/device.cpp", '#include <glm/vec3.hpp>', None),
]


def make_tree(root: Path, files: dict[str, str]) -> None:
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


class CheckLayersTest(unittest.TestCase):
    def run_check(self, files: dict[str, str]):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            make_tree(root, {name: "#pragma once\n" for name in EXISTING} | files)
            return check_layers.check(root)

    def test_each_include_is_let_through_or_refused_with_its_place(self):
        for source, line, refused in CASES:
            with self.subTest(source=source, line=line):
                problems, _ = self.run_check({source: f"// {source}\n\n{line}\n"})
                if refused is None:
                    self.assertEqual([], [str(p) for p in problems])
                    continue
                self.assertEqual(1, len(problems), [str(p) for p in problems])
                self.assertEqual((source, 3), (problems[0].file, problems[0].line))
                self.assertIn(f"from {refused},", problems[0].message)

    def test_a_file_outside_every_layer_is_named(self):
        problems, _ = self.run_check({"scripts/tool.cpp": "int main() {}\n",
                                      "platform/gfx/draw.h": "#pragma once\n"})
        self.assertEqual(["platform/gfx/draw.h", "scripts/tool.cpp"],
                         sorted(p.file for p in problems))
        self.assertTrue(all("in no layer" in p.message for p in problems))

    def test_an_include_of_an_unlisted_project_folder_is_named(self):
        problems, _ = self.run_check({"match/mode.cpp": '#include "platform/gfx/draw.h"\n'})
        self.assertEqual(["match/mode.cpp:1: includes \"platform/gfx/draw.h\", which is in no "
                          "layer of tools/check_layers.py"], [str(p) for p in problems])

    def test_build_trees_and_hidden_folders_are_not_read(self):
        bad = '#include "match/mode.h"\n'
        problems, count = self.run_check({
            "build/debug/platform/core/generated.h": bad,
            "out/CMakeCache.txt": "",
            "out/CMakeFiles/CompilerIdCXX/CMakeCXXCompilerId.cpp": bad,
            ".cache/platform/core/x.h": bad,
        })
        self.assertEqual([], [str(p) for p in problems])
        self.assertEqual(len(EXISTING), count)

    def test_every_problem_is_reported_and_the_exit_status_says_so(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp)
            make_tree(root, {name: "#pragma once\n" for name in EXISTING} | {
                "platform/core/device.cpp": '#include "match/mode.h"\n#include "combat/gun.h"\n'})
            problems, _ = check_layers.check(root)
            self.assertEqual([1, 2], [p.line for p in problems])
            self.assertEqual(1, check_layers.main(["check_layers.py", str(root)]))
            (root / "platform/core/device.cpp").write_text('#include "platform/core/local.h"\n')
            self.assertEqual(0, check_layers.main(["check_layers.py", str(root)]))


if __name__ == "__main__":
    unittest.main()

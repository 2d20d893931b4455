#!/usr/bin/env python3
"""Fails when a source or header includes from a layer above its own.

The layer table below is the one statement of which folder may use which. The build lets a
library include only what it links, but a link list can point up as easily as down, and tests and
benchmarks see the whole tree; this check reads every `#include "..."` against the table instead.

Usage: check_layers.py [ROOT]   (ROOT defaults to the project folder holding this script's tools/)
"""
from __future__ import annotations

import os
import re
import sys
from dataclasses import dataclass
from pathlib import Path

# Lowest first. A layer may include from itself and from every layer listed before it, unless it
# names the only layers it may use; "*" may use everything. A layer may span several folders.
PLATFORM = ["platform/" + name for name in (
    # The device owns the preference store, so storage sits under core.
    "storage", "core", "text", "net", "replication", "web", "chat", "input", "presentation", "ui",
    "physics", "nav", "sim", "ads")]
SUBSYSTEMS = ["runtime", "match", "combat", "bots", "account", "clans", "economy", "lobby",
              "movement"]
LAYERS: list[tuple[str, tuple[str, ...], str | tuple[str, ...]]] = [
    *[(folder, (folder,), "below") for folder in PLATFORM],
    # The account wire format, shared by the client and the server (moving to its own top folder).
    ("protocol", ("protocol", "server/protocol"), "below"),
    *[(folder, (folder,), "below") for folder in SUBSYSTEMS],
    ("assembly", ("assembly",), "below"),
    # The services share nothing with the game but the platform and the wire format.
    ("server", ("server",), (*PLATFORM, "protocol")),
    ("tools", ("tools",), "*"),
    ("tests", ("tests",), "*"),
    ("bench", ("bench",), "*"),
    ("fuzz", ("fuzz",), "*"),
]

SOURCE_SUFFIXES = {".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx"}
# Quoted includes, and bracketed ones that name a project folder (checked only when they do).
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
SKIPPED_TOP = {"build"}


@dataclass(frozen=True)
class Problem:
    file: str
    line: int
    message: str

    def __str__(self) -> str:
        return f"{self.file}:{self.line}: {self.message}"


def _folder_owner() -> dict[str, str]:
    owner = {}
    for layer, folders, _ in LAYERS:
        for folder in folders:
            owner[folder] = layer
    return owner


FOLDER_OWNER = _folder_owner()
LAYER_INDEX = {layer: index for index, (layer, _, _) in enumerate(LAYERS)}
LAYER_USES = {layer: uses for layer, _, uses in LAYERS}
ROOT_FOLDERS = {folder.split("/")[0] for folder in FOLDER_OWNER}


def layer_of(rel_path: str) -> str | None:
    """The layer of a path relative to the root: the longest listed folder that holds it."""
    parts = rel_path.split("/")
    for length in range(len(parts) - 1, 0, -1):
        layer = FOLDER_OWNER.get("/".join(parts[:length]))
        if layer:
            return layer
    return None


def may_use(layer: str, target: str) -> bool:
    if layer == target:
        return True
    uses = LAYER_USES[layer]
    if uses == "*":
        return True
    if uses == "below":
        return LAYER_INDEX[target] < LAYER_INDEX[layer]
    return target in uses


def resolve(root: Path, source: Path, included: str, quoted: bool) -> str | None:
    """The included file relative to root, found as the compiler would: next to the including file
    (quoted only), then from the root; an include found in neither is judged by its spelling."""
    for base in ((source.parent, root) if quoted else (root,)):
        candidate = Path(os.path.normpath(base / included))
        if candidate.is_file():
            try:
                return candidate.relative_to(root).as_posix()
            except ValueError:
                return None  # outside the project: a system or package header
    spelled = os.path.normpath(included)
    return None if spelled.startswith("..") else Path(spelled).as_posix()


def sources(root: Path):
    for directory, subdirs, files in os.walk(root):
        here = Path(directory)
        # Build trees (wherever they were configured) and hidden folders hold no project sources.
        subdirs[:] = sorted(
            d for d in subdirs
            if not d.startswith(".")
            and not (here == root and d in SKIPPED_TOP)
            and not (here / d / "CMakeCache.txt").exists())
        for name in sorted(files):
            if Path(name).suffix in SOURCE_SUFFIXES:
                yield here / name


def check(root: Path) -> tuple[list[Problem], int]:
    root = root.resolve()
    problems: list[Problem] = []
    count = 0
    for path in sources(root):
        count += 1
        rel = path.relative_to(root).as_posix()
        layer = layer_of(rel)
        if layer is None:
            problems.append(Problem(rel, 1, "is in no layer; add its folder to the table in "
                                            "tools/check_layers.py"))
            continue
        with open(path, encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1) or match.group(2)
                target_path = resolve(root, path, included, quoted=match.group(1) is not None)
                if target_path is None:
                    continue
                target = layer_of(target_path)
                if target is None:
                    if target_path.split("/")[0] in ROOT_FOLDERS and "/" in target_path:
                        problems.append(Problem(rel, number, f'includes "{included}", which is in '
                                                             "no layer of tools/check_layers.py"))
                    continue
                if not may_use(layer, target):
                    why = ("a layer above it" if LAYER_USES[layer] == "below"
                           else "a layer it may not use")
                    problems.append(Problem(
                        rel, number,
                        f'{layer} includes "{included}" from {target}, {why}'))
    return problems, count


def main(argv: list[str]) -> int:
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    problems, count = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"layers: {len(problems)} include(s) against the layers in {count} files",
              file=sys.stderr)
        return 1
    print(f"layers: {count} files, every include points down")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

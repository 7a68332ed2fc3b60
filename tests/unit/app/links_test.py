#!/usr/bin/env python3
"""Checks that the game links no database or cluster client of the server's.

Usage: links_test.py GAME SERVER

GAME must show none of the server's outside links: no libpq or hiredis among the shared libraries
the loader would map (ldd, through every library's own needs) and none of their functions or of
the store's PostgreSQL dialect and the cluster built in (nm, for a static link). SERVER, which
links them all, must show every one, so a tool that printed nothing would fail here too.
"""
import re
import shutil
import subprocess
import sys

SHARED = {"libpq": re.compile(r"^\s*libpq\.so"), "hiredis": re.compile(r"^\s*libhiredis[^\s]*\.so")}
SYMBOLS = {
    "libpq": re.compile(r"\bPQconnectdb\b"),
    "hiredis": re.compile(r"\bredisConnect"),
    "the PostgreSQL dialect": re.compile(r"ludo::server::PgConnection::"),
    "the cluster": re.compile(r"ludo::server::ClusterNode::"),
}


def run(tool, *args):
    if shutil.which(tool) is None:
        sys.exit(f"links_test: {tool} is not installed (binutils and libc-bin provide nm and ldd)")
    done = subprocess.run([tool, *args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"links_test: {tool} {' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout.splitlines()


def found(binary):
    """The names of SHARED and SYMBOLS that binary links."""
    names = set()
    for line in run("ldd", binary):
        names.update(n for n, p in SHARED.items() if p.search(line))
    for line in run("nm", "-C", binary):
        names.update(n for n, p in SYMBOLS.items() if p.search(line))
    return names


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    game, server = argv[1], argv[2]
    faults = []
    if linked := found(game):
        faults.append(f"{game} links {', '.join(sorted(linked))}: the game's built-in server must stay the "
                      "single server (ludo_server), with PostgreSQL and the cluster linked by ludo-server only")
    if missing := (set(SHARED) | set(SYMBOLS)) - found(server):
        faults.append(f"{server} shows no {', '.join(sorted(missing))}: the check cannot see what it looks for")
    for f in faults:
        print(f"links_test: {f}", file=sys.stderr)
    if not faults:
        print("links_test: the game links neither PostgreSQL nor the cluster")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""scripts/layers on a planted tree of three libraries (low <- high, side apart), then on the real tree.

Usage: layers_test.py SCRIPT ROOT
"""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT, ROOT = sys.argv[1], sys.argv[2]

BASE = {
    "src/low/CMakeLists.txt": "add_library(ludo_low STATIC Low.cpp)\n",
    "src/low/Low.h": "#pragma once\n",
    "src/low/Low.cpp": '#include "low/Low.h"\n',
    "src/high/CMakeLists.txt": "add_library(ludo_high STATIC High.cpp)\n"
                               "target_link_libraries(ludo_high PUBLIC ludo_low)\n",
    "src/high/High.h": '#pragma once\n#include "low/Low.h"\n',
    "src/high/High.cpp": '#include "high/High.h"\n',
    "src/side/CMakeLists.txt": "add_library(ludo_side STATIC Side.cpp)\n",
    "src/side/Side.h": "#pragma once\n",
    "src/side/Side.cpp": '#include "side/Side.h"\n',
    "tests/HighTest.cpp": '#include "high/High.h"\n#include "low/Low.h"\n',
    "tests/CMakeLists.txt": "ludo_add_test(high_tests SOURCES HighTest.cpp LIBS ludo_high)\n",
}


def run(tree):
    with tempfile.TemporaryDirectory() as root:
        for path, text in tree.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stderr


class LayersTest(unittest.TestCase):
    def test_a_tree_that_only_points_down_passes(self):
        code, err = run(BASE)
        self.assertEqual(code, 0, err)

    def test_each_fault_fails_and_is_named(self):
        cases = [
            ("an upward include",
             {"src/low/Low.cpp": '#include "low/Low.h"\n#include "high/High.h"\n'},
             'src/low/Low.cpp: includes "high/High.h" of ludo_high, which ludo_low does not link'),
            ("an include of a library that is not linked",
             {"src/high/High.cpp": '#include "high/High.h"\n#include "side/Side.h"\n'},
             'src/high/High.cpp: includes "side/Side.h" of ludo_side, which ludo_high does not link'),
            ("a header that includes what its library does not link",
             {"src/high/High.h": '#pragma once\n#include "side/Side.h"\n'},
             'src/high/High.h: includes "side/Side.h" of ludo_side'),
            ("a test that includes what it does not link",
             {"tests/HighTest.cpp": '#include "side/Side.h"\n'},
             'which high_tests does not link'),
            ("a cycle of links",
             {"src/low/CMakeLists.txt": "add_library(ludo_low STATIC Low.cpp)\n"
                                        "target_link_libraries(ludo_low PRIVATE ludo_high)\n"},
             "cycle of libraries"),
            ("two libraries in one folder",
             {"src/low/CMakeLists.txt": "add_library(ludo_low STATIC Low.cpp)\nadd_library(ludo_low2 STATIC Low.cpp)\n"},
             "folder src/low holds two libraries"),
            ("a file built into the library of another folder",
             {"src/high/CMakeLists.txt": "add_library(ludo_high STATIC High.cpp ../side/Side.cpp)\n"
                                         "target_link_libraries(ludo_high PUBLIC ludo_low)\n"},
             "src/side/Side.cpp is built into ludo_high but lies in the folder of ludo_side"),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                code, err = run({**BASE, **change})
                self.assertEqual(code, 1, err)
                self.assertIn(expected, err)

    def test_the_tree_itself_passes(self):
        done = subprocess.run([sys.executable, SCRIPT, ROOT], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

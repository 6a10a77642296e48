#!/usr/bin/env python3
"""tools/check-includes on a tiny tree: it passes the tree as it is, and fails,
naming the file and line, for each deliberately wrong change of it."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'check-includes')

README = """# Tiny

## Who may include whom

| folder | what it is | may use | Qt Widgets |
|---|---|---|---|
| `low/` | the bottom | nothing of ours | no |
| `mid/` | the middle | `low/` | no |
| `top/` | the top | every folder above | yes |

More text.
"""

# The tree that keeps the rule: mid/ includes low/ and a header of its own
# subfolder (named like a top-level folder), top/ uses both and Qt Widgets.
TREE = {
    'README.md': README,
    'low/CMakeLists.txt': 'add_library(low STATIC a.cpp)\ntarget_link_libraries(low PUBLIC Qt5::Core)\n',
    'low/a.h': '#pragma once\n',
    'low/a.cpp': '#include "low/a.h"\n#include <QString>\n',
    'mid/CMakeLists.txt': 'add_library(mid STATIC b.cpp)\n# links top would be wrong\n'
                          'target_link_libraries(mid\n    PUBLIC low Qt5::Network)\n',
    'mid/b.h': '#pragma once\n#include "low/a.h"\n',
    'mid/b.cpp': '#include "mid/b.h"\n#include "top/c.h"\n',
    'mid/top/c.h': '#pragma once\n',
    'top/CMakeLists.txt': 'add_library(top STATIC c.cpp)\ntarget_link_libraries(top PUBLIC mid Qt5::Widgets)\n',
    'top/c.h': '#pragma once\n#include <QWidget>\n',
    'top/c.cpp': '#include "top/c.h"\n#include "mid/b.h"\n#include "low/a.h"\n',
    'tests/t.cpp': '#include "top/c.h"\n',
    'widgets/QWidget': '',
    'widgets/QLabel': '',
}


class CheckIncludes(unittest.TestCase):
    def run_on(self, changes):
        with tempfile.TemporaryDirectory() as root:
            for name, text in {**TREE, **changes}.items():
                if text is None:
                    continue
                path = os.path.join(root, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(text)
            return subprocess.run([sys.executable, SCRIPT, '--root', root, '--qt-widgets-headers',
                                   os.path.join(root, 'widgets')], capture_output=True, text=True)

    def test_the_tree_as_it_is_passes(self):
        result = self.run_on({})
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_wrong_change_fails_with_its_place(self):
        cases = {
            'an upward include': (
                {'low/a.cpp': '#include "low/a.h"\n#include "mid/b.h"\n'},
                'low/a.cpp:2: includes mid/b.h, but low/ may not use mid/'),
            'an upward include from a header, over a layer': (
                {'low/a.h': '#pragma once\n#include "top/c.h"\n'},
                'low/a.h:2: includes top/c.h, but low/ may not use top/'),
            'a relative include into another folder': (
                {'low/a.cpp': '#include "../mid/b.h"\n'},
                'low/a.cpp:1: includes mid/b.h, but low/ may not use mid/'),
            'Qt Widgets below the line': (
                {'mid/b.cpp': '#include "mid/b.h"\n\n#include <QLabel>\n'},
                'mid/b.cpp:3: includes <QLabel>, but mid/ may not use Qt Widgets'),
            'an upward link': (
                {'low/CMakeLists.txt': 'add_library(low STATIC a.cpp)\ntarget_link_libraries(low PUBLIC\n'
                                       '    Qt5::Core\n    mid)\n'},
                'low/CMakeLists.txt:2: links mid, but low/ may not use mid/'),
            'Qt Widgets linked below the line': (
                {'mid/CMakeLists.txt': 'add_library(mid STATIC b.cpp)\ntarget_link_libraries(mid PUBLIC Qt5::Widgets)\n'},
                'mid/CMakeLists.txt:2: links Qt5::Widgets, but mid/ may not use Qt Widgets'),
            'a folder with sources and no row': (
                {'extra/x.cpp': '#include "low/a.h"\n'},
                'extra/: has C or C++ files but no row'),
            'a table that lets a folder use one above it': (
                {'README.md': README.replace('| the middle | `low/` |', '| the middle | `low/`, `top/` |')},
                'README.md:8: mid/ may only use folders listed above it, not top/'),
        }
        for name, (changes, expected) in cases.items():
            with self.subTest(name):
                result = self.run_on(changes)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(expected, result.stdout)


if __name__ == '__main__':
    unittest.main()

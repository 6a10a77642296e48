#!/usr/bin/env python3
"""tests/support/netns-run turns skips into CTest's "Skipped", or into failures
when the variable CI is set, and keeps failures failures.

Arguments: the ctest program and the tst_skipper program."""

import os
import subprocess
import sys
import tempfile
import unittest

WRAPPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support', 'netns-run')
CTEST = SKIPPER = None


def environment(mode, ci):
    env = {k: v for k, v in os.environ.items() if k != 'CI'}
    env['SKIPPER_MODE'] = mode
    if ci:
        env['CI'] = 'true'
    return env


class NetnsRun(unittest.TestCase):
    def test_exit_status_by_outcome(self):
        # mode: (status outside CI, status in CI)
        cases = {
            'pass': (0, 0),
            'skip-init': (77, 1),
            'skip-one': (77, 1),
            'fail-and-skip': (1, 1),
        }
        for mode, expected in cases.items():
            for ci, status in zip((False, True), expected):
                with self.subTest(mode=mode, ci=ci):
                    run = subprocess.run([WRAPPER, SKIPPER], env=environment(mode, ci), capture_output=True,
                                         text=True, timeout=60)
                    self.assertEqual(run.returncode, status, run.stdout + run.stderr)
                    if mode.startswith('skip'):
                        # The reason is at the end of the output, both ways.
                        tail = run.stdout[run.stdout.rindex('netns-run: skipped:'):]
                        self.assertIn('cannot run here' if mode == 'skip-one' else 'no such device here', tail)
                        self.assertEqual('a skip is a failure in CI' in tail, ci)

    def test_ctest_reports_a_skip_and_ci_fails_it(self):
        with tempfile.TemporaryDirectory() as tree:
            with open(os.path.join(tree, 'CTestTestfile.cmake'), 'w') as f:
                f.write('add_test(skipper "%s" "%s")\n' % (WRAPPER, SKIPPER))
                f.write('set_tests_properties(skipper PROPERTIES SKIP_RETURN_CODE 77 '
                        'ENVIRONMENT "SKIPPER_MODE=skip-init")\n')
            outside = subprocess.run([CTEST, '--test-dir', tree], env=environment('skip-init', False),
                                     capture_output=True, text=True, timeout=120)
            self.assertEqual(outside.returncode, 0, outside.stdout)
            self.assertIn('***Skipped', outside.stdout)
            inside = subprocess.run([CTEST, '--test-dir', tree, '--output-on-failure'],
                                    env=environment('skip-init', True), capture_output=True, text=True, timeout=120)
            self.assertNotEqual(inside.returncode, 0, inside.stdout)
            self.assertIn('***Failed', inside.stdout)
            self.assertIn('no such device here', inside.stdout)


if __name__ == '__main__':
    CTEST, SKIPPER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])

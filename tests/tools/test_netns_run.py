#!/usr/bin/env python3
"""tests/support/netns-run turns skips into CTest's "Skipped", or into failures
when the variable CI is set, and keeps failures failures. It gives each
program an X server and a sound server of its own, and stops them, with
their files, however the program ends.

Arguments: the ctest program and the tst_skipper program."""

import os
import select
import signal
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


# What a program under the wrapper sees of its servers: its display, the
# sinks of its sound server after it added one of its own, and the process
# ids of the X server (from its lock file) and the sound server. Then it
# waits for a line on its standard input, or dies the way it is asked to.
REPORTER = r"""
set -e
n=${DISPLAY#:}
xdpyinfo >/dev/null
pactl load-module module-null-sink sink_name=only_$1 >/dev/null
sinks=$(pactl list short sinks | cut -f2 | sort | tr '\n' ' ')
echo "$DISPLAY|$sinks|$(tr -d ' \n' < /tmp/.X$n-lock)|$(cat $XDG_RUNTIME_DIR/pulse/pid)|$XDG_RUNTIME_DIR"
read -r line || line=end
[ "$line" = crash ] && kill -SEGV $$
exit 0
"""


def report(name):
    return subprocess.Popen([WRAPPER, 'sh', '-c', REPORTER, 'reporter', name], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def first_report(run):
    # The wrapper's own lines come first when a server did not start.
    lines = []
    for line in run.stdout:
        lines.append(line)
        if line.count('|') == 4:
            display, sinks, xvfb, pulse, runtime = line.strip().split('|')
            return display, sinks.split(), int(xvfb), int(pulse), runtime
    raise AssertionError('no report:\n' + ''.join(lines))


def parent_of(pid):
    with open('/proc/%d/stat' % pid) as f:
        return int(f.read().rsplit(')', 1)[1].split()[1])


def kill_tree(pid):
    """Ends a process and everything below it with SIGKILL, children first,
    as CTest does with a test that runs longer than its timeout."""
    os.kill(pid, signal.SIGSTOP)
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                if parent_of(int(entry)) == pid:
                    kill_tree(int(entry))
            except (OSError, IndexError):
                pass
    os.kill(pid, signal.SIGKILL)


class Servers(unittest.TestCase):
    def test_each_program_has_servers_of_its_own(self):
        runs = {name: report(name) for name in ('one', 'two')}
        try:
            # Both run at once: each has reported before either is let go.
            seen = {name: first_report(run) for name, run in runs.items()}
        finally:
            for run in runs.values():
                run.stdin.close()
        for run in runs.values():
            run.stdout.read()
            self.assertEqual(run.wait(timeout=60), 0)
        (display1, sinks1, xvfb1, pulse1, _), (display2, sinks2, xvfb2, pulse2, _) = seen['one'], seen['two']
        self.assertNotEqual(display1, display2)
        self.assertNotEqual(display1, os.environ.get('DISPLAY'))
        self.assertNotEqual(xvfb1, xvfb2)
        self.assertNotEqual(pulse1, pulse2)
        # The sinks one program adds are not seen by the other.
        self.assertEqual(sinks1, ['only_one', 'speakers'])
        self.assertEqual(sinks2, ['only_two', 'speakers'])

    def test_stops_what_it_started(self):
        for end in ('exits', 'crashes', 'killed with the wrapper'):
            with self.subTest(end=end):
                run = report('x')
                display, _, xvfb, pulse, runtime = first_report(run)
                keeper = parent_of(xvfb)
                watched = {name: os.pidfd_open(pid) for name, pid in
                           (('Xvfb', xvfb), ('pulseaudio', pulse), ('keeper', keeper))}
                try:
                    if end == 'killed with the wrapper':
                        kill_tree(run.pid)
                        run.wait(timeout=60)
                    else:
                        run.stdin.write('crash\n' if end == 'crashes' else 'end\n')
                        run.stdin.flush()
                        run.stdout.read()
                        self.assertEqual(run.wait(timeout=60), 0 if end == 'exits' else 128 + signal.SIGSEGV)
                        # Stopped before the wrapper ended.
                        for name in ('Xvfb', 'pulseaudio'):
                            self.assertTrue(select.select([watched[name]], [], [], 0)[0], name + ' still runs')
                    # The keeper ends last, once it has tidied up.
                    self.assertTrue(select.select([watched['keeper']], [], [], 60)[0], 'the keeper still runs')
                    for name in ('Xvfb', 'pulseaudio'):
                        self.assertTrue(select.select([watched[name]], [], [], 0)[0], name + ' still runs')
                finally:
                    for fd in watched.values():
                        os.close(fd)
                    run.stdin.close()
                    run.stdout.close()
                n = display[1:]
                for path in ('/tmp/.X%s-lock' % n, '/tmp/.X11-unix/X%s' % n, os.path.dirname(runtime)):
                    self.assertFalse(os.path.exists(path), path + ' is left')


if __name__ == '__main__':
    CTEST, SKIPPER = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])

#!/usr/bin/env python3
"""tools/install-deps --check names the packages that are missing, one per line,
and exits 1 when there is any, asking dpkg once for the whole list.

A fake dpkg-query on PATH plays dpkg's database: it answers like the real one
(a line per known package and architecture in the asked format, "no packages
found matching" and exit status 1 for unknown names) and records each call."""

import json
import os
import re
import subprocess
import tempfile
import unittest

INSTALL_DEPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools', 'install-deps')

FAKE_DPKG_QUERY = r'''#!/usr/bin/env python3
import json, os, sys
with open(os.environ['FAKE_DPKG_DB']) as f:
    db = json.load(f)
with open(os.environ['FAKE_DPKG_CALLS'], 'a') as f:
    f.write(json.dumps(sys.argv[1:]) + '\n')
args = sys.argv[1:]
assert args[0] == '-W', args
fmt = '${binary:Package}\t${Version}\n'
names = []
for a in args[1:]:
    if a.startswith('-f=') or a.startswith('--showformat='):
        fmt = a.split('=', 1)[1]
    else:
        names.append(a)
fmt = fmt.replace('\\n', '\n').replace('\\t', '\t')
unknown = False
for name in names:
    # Every package not in the table is installed; None is a name dpkg
    # does not know; a list gives one status per architecture.
    status = db.get(name, 'install ok installed')
    if status is None:
        sys.stderr.write('dpkg-query: no packages found matching %s\n' % name)
        unknown = True
        continue
    for i, s in enumerate(status if isinstance(status, list) else [status]):
        arch = ('amd64', 'i386')[i]
        sys.stdout.write(fmt.replace('${binary:Package}', name + ':' + arch).replace('${Package}', name)
                         .replace('${Status}', s).replace('${db:Status-Abbrev}', 'ii ' if s.endswith(' installed') else 'rc '))
sys.exit(1 if unknown else 0)
'''


def listed_packages():
    # The package list of the script itself, comments left out.
    with open(INSTALL_DEPS) as f:
        body = re.search(r'^packages=\((.*?)^\)', f.read(), re.S | re.M).group(1)
    return [w for line in body.splitlines() for w in line.split('#', 1)[0].split()]


class InstallDepsCheck(unittest.TestCase):
    def check(self, db):
        with tempfile.TemporaryDirectory() as tmp:
            fake = os.path.join(tmp, 'dpkg-query')
            with open(fake, 'w') as f:
                f.write(FAKE_DPKG_QUERY)
            os.chmod(fake, 0o755)
            with open(os.path.join(tmp, 'db.json'), 'w') as f:
                json.dump(db, f)
            env = dict(os.environ, PATH=tmp + os.pathsep + os.environ['PATH'],
                       FAKE_DPKG_DB=os.path.join(tmp, 'db.json'), FAKE_DPKG_CALLS=os.path.join(tmp, 'calls'))
            run = subprocess.run([INSTALL_DEPS, '--check'], env=env, capture_output=True, text=True, timeout=60)
            calls = []
            if os.path.exists(env['FAKE_DPKG_CALLS']):
                with open(env['FAKE_DPKG_CALLS']) as f:
                    calls = f.read().splitlines()
            return run, calls

    def test_missing_packages_and_one_question(self):
        packages = listed_packages()
        self.assertIn('g++', packages)
        self.assertIn('xcompmgr', packages)
        # (database, what --check must list)
        cases = {
            'all installed': ({}, []),
            'unknown to dpkg': ({'xcompmgr': None}, ['xcompmgr']),
            'removed, config files left': ({'openbox': 'deinstall ok config-files'}, ['openbox']),
            'unpacked, not configured': ({'g++': 'install ok unpacked'}, ['g++']),
            'one architecture of two installed': ({'libpulse-dev': ['deinstall ok config-files',
                                                                    'install ok installed']}, []),
            'several, in the list order': ({'xcompmgr': None, 'cmake': 'purge ok not-installed',
                                            'xdg-utils': None},
                                           [p for p in packages if p in ('cmake', 'xdg-utils', 'xcompmgr')]),
        }
        for name, (db, missing) in cases.items():
            with self.subTest(name):
                run, calls = self.check(db)
                self.assertEqual(run.stdout.splitlines(), missing, run.stderr)
                self.assertEqual(run.returncode, 1 if missing else 0, run.stderr)
                # dpkg's complaint about unknown names stays off the terminal.
                self.assertEqual(run.stderr, '')
                # One dpkg-query for the whole list, naming every package.
                self.assertEqual(len(calls), 1, calls)
                self.assertEqual(sorted(n for n in json.loads(calls[0]) if not n.startswith('-')), sorted(packages))


if __name__ == '__main__':
    unittest.main()

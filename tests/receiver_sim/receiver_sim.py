#!/usr/bin/env python3
"""Receiver simulator for the Tavelo client: see README.md next to this file."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from sim.main import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())

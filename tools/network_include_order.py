#!/usr/bin/env python3
"""Lists the includes of network/ that run against its subject order.

The subjects of network/, from the lowest to the highest, are stated in network/CMakeLists.txt;
a file may include headers of its own subject and of lower ones. Each include of a higher
subject's header is printed as FOLDER/FILE:LINE: HEADER (SUBJECT); the exit code is 1 when
there is any.
"""
import os
import re
import sys

ORDER = ['links', 'channels', 'settings', 'elements', 'catalogue', 'prices', 'calc', 'sheet', 'project']


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'network')
    subject_of = {}
    for subject in ORDER:
        for name in os.listdir(os.path.join(root, subject)):
            if name.endswith(('.h', '.cpp')):
                subject_of[name] = subject
    found = 0
    for subject in ORDER:
        for name in sorted(os.listdir(os.path.join(root, subject))):
            if not name.endswith(('.h', '.cpp')):
                continue
            with open(os.path.join(root, subject, name), encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
                    if not m:
                        continue
                    header = os.path.basename(m.group(1))
                    other = subject_of.get(header)
                    if other and ORDER.index(other) > ORDER.index(subject):
                        found += 1
                        print(f'{subject}/{name}:{number}: {header} ({other})')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

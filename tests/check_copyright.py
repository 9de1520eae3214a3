#!/usr/bin/python3
"""tests/check_copyright.py FILE: fails unless FILE is a copyright file in Debian's machine-readable
format (read strictly by python3-debian) that licenses every file of the project GPL-3+, with the
licence's paragraph pointing at the GPL-3 text every Debian system has."""
import os
import sys

from debian.copyright import Copyright, Error as CopyrightError

COMMON_GPL3 = "/usr/share/common-licenses/GPL-3"


def main(path):
    try:
        with open(path, encoding="utf-8") as f:
            copyright = Copyright(f, strict=True)
    except (CopyrightError, ValueError) as e:
        print(f"{path}: not in the machine-readable format: {e}", file=sys.stderr)
        return 1
    problems = []
    if not copyright.header.upstream_name:
        problems.append("no Upstream-Name")
    every_file = [p for p in copyright.all_files_paragraphs() if "*" in p.files]
    if not every_file:
        problems.append('no "Files: *" paragraph')
    for paragraph in every_file:
        if not paragraph.copyright:
            problems.append('"Files: *" names no copyright holder')
        if paragraph.license.synopsis != "GPL-3+":
            problems.append(f'"Files: *" is licensed {paragraph.license.synopsis!r}, not GPL-3+')
    texts = [p.license.text for p in copyright.all_license_paragraphs() if p.license.synopsis == "GPL-3+"]
    if not texts:
        problems.append("no License paragraph for GPL-3+")
    elif COMMON_GPL3 not in texts[0] or not os.path.isfile(COMMON_GPL3):
        problems.append(f"the GPL-3+ paragraph does not point at {COMMON_GPL3}")
    for problem in problems:
        print(f"{path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))

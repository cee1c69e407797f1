#!/usr/bin/env python3
"""The end of `make test`: every test that did not run, and why, from what
the runners wrote for machines into each tree's Testing/ directory.

  testSummary.py DIR...

Per tree: status (the lane's exit status), results.xml (ctest's JUnit),
gtest/<test>.xml (GoogleTest's, a file per ctest test), node/<test>.xml
(node's test runner, JUnit), not-run (a line per step a lane without ctest
could not take). Fails when a lane failed or, as root, when anything did
not run: every test can run as root on Debian 12.
"""
import os
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def skip_line(output):
    """The "SKIP: why" line a skipped test printed, if it printed one."""
    for line in (output or "").splitlines():
        if line.startswith("SKIP: "):
            return line[len("SKIP: "):]
    return ""


def whole_tests_not_run(testing):
    results = testing / "results.xml"
    if not results.exists():
        return []
    lines = []
    for case in ElementTree.parse(results).getroot().iter("testcase"):
        state = case.get("status")
        if state not in ("notrun", "disabled"):
            continue
        skipped = case.find("skipped")
        why = skip_line(case.findtext("system-out")) or (skipped.get("message", "") if skipped is not None else "")
        lines.append(f"{case.get('name')} ({'Disabled' if state == 'disabled' else 'Skipped'})"
                     + (f": {why}" if why else ""))
    return lines


def cases_not_run(folder):
    """Skipped cases and steps inside the test programs, by test."""
    lines = []
    for report in sorted(folder.glob("*.xml")) if folder.is_dir() else []:
        try:
            root = ElementTree.parse(report).getroot()
        except ElementTree.ParseError as error:
            lines.append(f"{report.stem}: unreadable results ({error})")
            continue
        seen = set()
        for case in root.iter("testcase"):
            skipped = case.find("skipped")
            if skipped is None and case.get("result") != "skipped":
                continue
            name = ".".join(part for part in (case.get("classname"), case.get("name"))
                            if part and part != "test")
            if name in seen:
                continue
            seen.add(name)
            why = skipped.get("message", "") if skipped is not None else ""
            lines.append(f"{report.stem}: {name}" + (f" ({why.strip()})" if why.strip() else ""))
    return lines


def main(trees):
    failed, not_run = [], []
    for tree in trees:
        testing = Path(tree) / "Testing"
        status = (testing / "status").read_text().strip() if (testing / "status").exists() else "none"
        if status != "0":
            failed.append(tree)
        found = whole_tests_not_run(testing) + cases_not_run(testing / "gtest") + cases_not_run(testing / "node")
        if (testing / "not-run").exists():
            found += (testing / "not-run").read_text().splitlines()
        not_run += [f"{tree}: {line}" for line in found]
    print()
    if not not_run:
        print("Every test ran.")
    else:
        print(f"Did not run ({len(not_run)}):")
        for line in not_run:
            print(f"  {line}")
        if os.geteuid() == 0:
            print("As root every test can run: a skip here is a failure.")
            failed.append("skips as root")
    if failed:
        print(f"FAILED: {' '.join(failed)}")
        return 1
    print(f"All tests passed in: {' '.join(trees)}")
    return 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} DIR...")
    sys.exit(main(sys.argv[1:]))

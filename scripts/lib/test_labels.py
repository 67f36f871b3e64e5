"""The test command's table of labels, from ctest's own reports, and its
rule: every label ran at least one test, and no test was skipped (on the
machine the command sets up, every tool is there).

Usage: test_labels.py (PRESET TREE JUNIT SECONDS)...
  one group per ctest run: its test preset, build tree, --output-junit
  report and wall time in seconds
"""
import json
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# What the command must have run; a label here with no test that ran fails it.
LABELS = ("unit", "fuzz", "whole-run", "kernels", "sanitize", "floors", "lint", "cross", "package",
          "x11", "wayland", "wine", "web")


def labels_of(tree):
    """Each test's labels in TREE, from ctest itself."""
    shown = subprocess.run(["ctest", "--test-dir", tree, "--show-only=json-v1"], check=True,
                           capture_output=True, text=True).stdout
    labels = {}
    for test in json.loads(shown)["tests"]:
        for prop in test.get("properties", []):
            if prop["name"] == "LABELS":
                labels[test["name"]] = prop["value"]
    return labels


def main(args):
    if not args or len(args) % 4:
        sys.exit("usage: test_labels.py (PRESET TREE JUNIT SECONDS)...")
    ran = {label: 0 for label in LABELS}
    seconds = {label: 0.0 for label in LABELS}
    skipped = []
    print("%5s  %s" % ("wall", "ctest run"))
    for at in range(0, len(args), 4):
        preset, tree, report, wall = args[at:at + 4]
        print("%5s s  ctest --preset %s" % (wall, preset))
        labels = labels_of(tree)
        for case in ElementTree.parse(report).getroot().iter("testcase"):
            name = case.get("name")
            if case.find("skipped") is not None:
                out = (case.findtext("system-out") or "").strip().splitlines()
                skipped.append("%s (%s): %s" % (name, preset, out[-1] if out else "no reason given"))
                continue
            for label in labels.get(name, ["(no label)"]):
                ran[label] = ran.get(label, 0) + 1
                seconds[label] = seconds.get(label, 0.0) + float(case.get("time", 0))
    print("%5s  %5s  %s" % ("tests", "time", "label (the time is the tests' own, summed: they ran side by side)"))
    for label in sorted(ran, key=lambda label: -seconds[label]):
        print("%5d  %5.0f s  %s" % (ran[label], seconds[label], label))
    bad = False
    for line in skipped:
        print("SKIPPED: " + line, file=sys.stderr)
        bad = True
    for label in LABELS:
        if not ran[label]:
            print("NOTHING RAN with the label %s" % label, file=sys.stderr)
            bad = True
    if "(no label)" in ran:
        print("tests without a label ran", file=sys.stderr)
        bad = True
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

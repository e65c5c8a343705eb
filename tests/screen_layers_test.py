#!/usr/bin/env python3
"""The screen's shape: includes only go down its layers, a panel never includes another panel, no file outgrows its
limit, and the compiled objects keep few mutable static variables.

Usage: screen_layers_test.py SRC_SCREEN_DIR [OBJECT ...]"""
import os
import re
import subprocess
import sys

LAYERS = {"leaves": 1, "state": 2, "actions": 3, "panels": 4, "": 5}  # "": main_window
LINE_LIMITS = {"leaves/text_view.cpp": 850}
STATIC_LIMIT = 25


def layer_of(relative):
    folder = os.path.dirname(relative)
    return folder, LAYERS.get(folder)


def check_includes(root):
    faults = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            here, level = layer_of(relative)
            if level is None:
                faults.append(f"{relative}: in no layer")
                continue
            with open(path, encoding="utf-8") as f:
                text = f.read()
            limit = LINE_LIMITS.get(relative, 600)
            if text.count("\n") > limit:
                faults.append(f"{relative}: {text.count(chr(10))} lines, more than {limit}")
            for included in re.findall(r'#include "([^"]+)"', text):
                if included.startswith("screen/"):
                    target = included[len("screen/"):]
                elif "/" not in included:
                    target = os.path.join(here, included) if here else included
                else:
                    continue  # text/, client/: below the screen
                there, target_level = layer_of(target)
                if target_level is None or target_level > level:
                    faults.append(f"{relative}: includes {included}, above it")
                elif here == "panels" and there == "panels" and os.path.splitext(os.path.basename(target))[0] != \
                        os.path.splitext(name)[0]:
                    faults.append(f"{relative}: a panel includes another panel ({included})")
    return faults


def mutable_statics(objects):
    names = []
    for obj in objects:
        out = subprocess.run(["nm", "-C", obj], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            m = re.match(r"^[0-9a-f]+ ([bBdD]) (.*)$", line)
            if m and not m.group(2).startswith(("typeinfo", "vtable")):
                names.append(f"{os.path.basename(obj)}: {m.group(2)}")
    return names


def main():
    faults = check_includes(sys.argv[1])
    statics = mutable_statics(sys.argv[2:])
    if len(statics) > STATIC_LIMIT:
        faults.append(f"{len(statics)} mutable static variables, more than {STATIC_LIMIT}:\n  " + "\n  ".join(statics))
    for fault in faults:
        print(fault)
    print(f"{len(statics)} mutable static variables in {len(sys.argv) - 2} objects")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

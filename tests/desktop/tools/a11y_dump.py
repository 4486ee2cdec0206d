#!/usr/bin/python3
# The system's python on purpose: python3-pyatspi installs only there.
"""Dumps an application's accessibility tree from the AT-SPI bus.

Usage: a11y_dump.py [--json FILE] [--timeout SECONDS] APP_NAME

Waits up to SECONDS (default 10) for an application named APP_NAME (Qt gives
its application name, by default the executable's) with at least one window,
prints a short indented dump on stdout and, with --json, writes the whole tree
as JSON to FILE ("-" for stdout, then no dump). Each node: role, name,
description, states, relations (type and the targets' role and name), child
count and, where it has the Text interface, its character count and text.
Exits 1 when the application does not appear.
"""
import argparse
import json
import sys
import time

try:
    import pyatspi
except ImportError:
    sys.exit("a11y_dump.py: python3-pyatspi is not installed (tools/deps.sh test installs it)")


def state_names(acc):
    return sorted(pyatspi.stateToString(s).replace(" ", "-") for s in acc.getState().getStates())


def node(acc, depth_left):
    entry = {
        "role": acc.getRoleName(),
        "name": acc.name or "",
        "description": acc.description or "",
        "states": state_names(acc),
        "relations": [],
    }
    for rel in acc.getRelationSet():
        targets = [rel.getTarget(i) for i in range(rel.getNTargets())]
        entry["relations"].append({
            "type": pyatspi.relationToString(rel.getRelationType()).replace(" ", "-"),
            "targets": [{"role": t.getRoleName(), "name": t.name or ""} for t in targets if t],
        })
    try:
        text = acc.queryText()
    except NotImplementedError:
        text = None
    entry["has_text"] = text is not None
    if text is not None:
        entry["character_count"] = text.characterCount
        entry["text"] = text.getText(0, -1)
    entry["children"] = []
    if depth_left > 0:
        for i in range(acc.childCount):
            child = acc.getChildAtIndex(i)
            if child is not None:
                entry["children"].append(node(child, depth_left - 1))
    return entry


def find_app(name, timeout):
    deadline = time.monotonic() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.name == name and app.childCount > 0:
                    return app
            except Exception:
                pass  # an application leaving while we look
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.2)


def short(text, limit=60):
    text = text.replace("\n", "\\n")
    return text if len(text) <= limit else text[:limit] + "…"


def dump(entry, indent=0):
    line = "  " * indent + f"[{entry['role']}]"
    if entry["name"]:
        line += f' "{short(entry["name"])}"'
    if entry["states"]:
        line += " {" + ",".join(entry["states"]) + "}"
    for rel in entry["relations"]:
        names = ",".join(f'{t["role"]}:"{short(t["name"], 30)}"' for t in rel["targets"])
        line += f" {rel['type']}=[{names}]"
    if entry["has_text"]:
        line += f' text({entry["character_count"]})="{short(entry["text"])}"'
    print(line)
    for child in entry["children"]:
        dump(child, indent + 1)


def main():
    parser = argparse.ArgumentParser(description="Dump an application's AT-SPI tree.")
    parser.add_argument("app")
    parser.add_argument("--json", metavar="FILE")
    parser.add_argument("--timeout", type=float, default=10)
    parser.add_argument("--depth", type=int, default=64)
    args = parser.parse_args()
    app = find_app(args.app, args.timeout)
    if app is None:
        sys.exit(f"a11y_dump.py: no application named {args.app!r} on the accessibility bus")
    tree = node(app, args.depth)
    if args.json:
        out = sys.stdout if args.json == "-" else open(args.json, "w", encoding="utf-8")
        json.dump(tree, out, ensure_ascii=False, indent=1)
        out.write("\n")
        if out is not sys.stdout:
            out.close()
    if args.json != "-":
        dump(tree)


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The window as assistive technology sees it: the real program inside a private
# D-Bus session with the accessibility bus, its AT-SPI tree walked once (the
# hidden pages are in it too) and checked. The tree's dump is left in OUTPUT_DIR.
# Usage: a11y_test.sh QUENRICK OUTPUT_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
out=$2
mkdir -p "$out"
out=$(cd "$out" && pwd)
for tool in Xvfb xclip /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (tools/deps.sh test installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: python3-pyatspi is not installed"; exit 77; }

if [ -z "${A11Y_TEST_INNER:-}" ]; then
  scratch=$(mktemp -d)
  chmod 700 "$scratch"
  trap 'rm -rf "$scratch"' EXIT
  # A home and a display of its own; the session script brings the buses up.
  HOME=$scratch XDG_RUNTIME_DIR=$scratch A11Y_TEST_INNER=$scratch DISPLAY= \
    "$here/tools/a11y_session.sh" "$0" "$@"
  exit $?
fi

scratch=$A11Y_TEST_INNER
cd "$scratch"
# The preview's text: two lines, so that a text view shows as multi-line.
printf 'Привет, мир\nвторая строка' | xclip -selection clipboard -i 2>/dev/null
sleep 0.3
"$exe" >"$out/a11y-quenrick.log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null' EXIT
/usr/bin/python3 "$here/tools/a11y_dump.py" --timeout 20 --json "$scratch/tree.json" quenrick >"$out/a11y-tree.txt" ||
  { echo "FAIL: no accessibility tree from the program"; exit 1; }
kill "$app" 2>/dev/null

/usr/bin/python3 - "$scratch/tree.json" <<'PY'
import json, re, sys

failures = 0
def check(name, ok, detail=""):
    global failures
    print(("ok: " if ok else "FAIL: ") + name + ("" if ok else ": " + detail))
    failures += 0 if ok else 1

def walk(n, parent=None):
    n["parent"] = parent
    yield n
    for c in n["children"]:
        yield from walk(c, n)

root = json.load(open(sys.argv[1]))
nodes = list(walk(root))
windows = [n for n in root["children"]] if root["role"] == "application" else [root]
check("the window is a dialog", any(w["role"] == "dialog" and w["name"].startswith("Quenrick") for w in windows),
      str([(w["role"], w["name"]) for w in windows]))

radios = [n for n in nodes if n["role"] == "radio button"]
checks = [n["name"] for n in nodes if n["role"] == "check box"]
check("the choices are radio buttons (4 pages' worth)", len(radios) == 30 and not checks,
      "%d radio buttons, check boxes %s" % (len(radios), checks))
choices = radios + [n for n in nodes if n["role"] == "check box"]
unlabelled = [r["name"] for r in choices
              if not any(rel["type"] == "labelled-by" and t["name"] in ("Исходная", "Результат")
                         for rel in r["relations"] for t in rel["targets"])]
check("every choice labelled by its group", len(choices) == 30 and not unlabelled, "unlabelled: %s" % unlabelled)
groups = {}
for r in radios:
    groups.setdefault(id(r["parent"]), []).append(r)
bad = [(g[0]["parent"]["name"], [r["name"] for r in g if "checked" in r["states"]]) for g in groups.values()
       if sum("checked" in r["states"] for r in g) != 1]
check("one choice checked in each of the 6 groups", len(groups) == 6 and not bad, "%d groups, %s" % (len(groups), bad))

shown = "Привет, мир\nвторая строка"  # as the preview shows it: the text as it was copied
views = [n for n in nodes if n["role"] == "text" and {"multi-line", "read-only", "focusable"} <= set(n["states"])]
check("5 previews are focusable read-only multi-line texts holding the preview",
      len(views) == 5 and all(v.get("text") == shown for v in views),
      str([(v["name"], v.get("text")) for v in views]))

nameless = [n["role"] for n in nodes if "focusable" in n["states"] and not n["name"].strip()]
check("every focusable control named", not nameless, "nameless: %s" % nameless)

mixed = sorted({n["name"] for n in nodes
                if re.search(r"(?=\w*[а-яё])(?=\w*[a-z])\b\w+\b", n["name"], re.I)
                and any(re.search("[а-яё]", w, re.I) and re.search("[a-z]", w, re.I)
                        for w in re.findall(r"\w+", n["name"]))})
check("no name mixes Latin and Cyrillic letters in a word", not mixed, str(mixed))
sys.exit(1 if failures else 0)
PY

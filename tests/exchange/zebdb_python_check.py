"""Reads zebdb's exports of the sample catalogs with Python's own csv and
json modules and compares every value with what the store reads.

zebdb_python_check.py ZEBDB STORE_VALUES SAMPLES_DIR
"""
import csv
import hashlib
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile


def stored_text(hex_bytes):
    """A stored CP437 text as export gives it: trailing blanks (and zero
    bytes) cut, decoded as CP437."""
    return bytes.fromhex(hex_bytes).rstrip(b" \0").decode("cp437")


def memo_text(lines):
    """A memo as export gives it: its paragraphs one a line. A line that
    ends in the paragraph mark (character 255, U+00A0 once decoded) ends a
    paragraph, and so does an empty line; the other lines of a paragraph
    are joined with a blank; the last paragraph's mark is left out."""
    while lines and not lines[-1]:
        lines.pop()
    text = ""
    for k, line in enumerate(lines):
        ends = line.endswith("\xa0")
        piece = line[:-1].rstrip(" ") if ends else line
        text += piece
        if k + 1 < len(lines):
            nxt = lines[k + 1][:-1] if lines[k + 1].endswith("\xa0") else lines[k + 1]
            text += "\n" if ends or not piece or not nxt.rstrip(" ") else " "
    return text


def expected(values, deleted):
    names = ["entry"] + (["deleted"] if deleted else [])
    taken = {"entry", "deleted", "memo"}
    lines = []
    for i in range(1, 22):
        if values["widths"][str(i)] < 1:
            continue
        name = stored_text(values["titles"][str(i)]) if values["codes"][str(i)] >= 2 else ""
        if not name:
            name = "LINE%d" % i
        if name in taken:
            name += "_%d" % i
        taken.add(name)
        names.append(name)
        lines.append(i)
    if values["hasMemo"]:
        names.append("memo")
    rows = []
    for e in values["entries"]:
        if e["status"] != 2 and not (deleted and e["status"] == 9):
            continue
        row = {"entry": e["entry"]}
        if deleted:
            row["deleted"] = e["status"] == 9
        for i, name in zip(lines, names[len(names) - len(lines) - (1 if values["hasMemo"] else 0):]):
            row[name] = stored_text(e["lines"][str(i)])
        if values["hasMemo"]:
            row["memo"] = memo_text([stored_text(line) for line in e["memo"]])
        rows.append(row)
    return names, rows


def main():
    zebdb, store_values, samples = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="zebdb_python_")
    failures = 0
    try:
        for name in os.listdir(samples):
            shutil.copy(os.path.join(samples, name), work)
        catalogs = sorted(n[:-4] for n in os.listdir(work) if n.endswith(".DAT"))
        assert len(catalogs) >= 3, catalogs
        before = {n: hashlib.sha256(open(os.path.join(work, n), "rb").read()).hexdigest()
                  for n in os.listdir(work)}
        for stem in catalogs:
            values = json.loads(subprocess.run([store_values, work, stem], check=True,
                                               capture_output=True).stdout)
            for deleted in (False, True):
                names, rows = expected(values, deleted)
                extra = ["--deleted"] if deleted else []
                run = lambda *fmt: subprocess.run([zebdb, "export", stem, *fmt, *extra], cwd=work,
                                                  check=True, capture_output=True).stdout

                got_csv = list(csv.reader(io.StringIO(run("--csv").decode("utf-8"), newline="")))
                want_csv = [names] + [[str(r[n]) if n == "entry" else
                                       ("yes" if r[n] else "no") if n == "deleted" else r[n]
                                       for n in names] for r in rows]
                if got_csv != want_csv:
                    failures += 1
                    print("%s csv %s:\n got  %r\n want %r" % (stem, extra, got_csv, want_csv))

                got_json = json.loads(run("--json").decode("utf-8"))
                if got_json != rows or [list(o) for o in got_json] != [names] * len(rows):
                    failures += 1
                    print("%s json %s:\n got  %r\n want %r" % (stem, extra, got_json, rows))

                got_lines = [json.loads(l) for l in run("--json-lines").decode("utf-8").splitlines()]
                if got_lines != rows:
                    failures += 1
                    print("%s json-lines %s differs" % (stem, extra))
            print("%s: %d entries checked" % (stem, len(expected(values, True)[1])))
        after = {n: hashlib.sha256(open(os.path.join(work, n), "rb").read()).hexdigest()
                 for n in os.listdir(work)}
        if after != before:
            failures += 1
            print("the export changed or made files")
    finally:
        shutil.rmtree(work)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

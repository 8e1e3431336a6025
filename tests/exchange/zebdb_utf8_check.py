"""A reading list with letters outside CP437 through zebdb: imported into a
UTF-8 catalog, exported back byte for byte (CSV, TSV, JSON, JSON lines), as
a dBase file with a .CPG that dbfread reads back, and that dBase file
imported again. With --charset cp437 the same list folds as before, and a
CP437 catalog's dBase export has no .CPG and language byte 0x01.

zebdb_utf8_check.py ZEBDB SAMPLES_DIR
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile

import dbfread

ZEBDB, SAMPLES = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
NAMES = ["Søren Kierkegaard", "Stanisław Lem", "Çiğdem Yılmaz", "Ngũgĩ wa Thiong'o", "Øda Ålund",
         "Οδυσσέας Ελύτης", "Фёдор Достоевский", "村上春樹", "📚 Reader", "Antonín Dvořák", "Jane Austen"]
UTF8_RECORD_39 = b"UTF-8" + b" " * 9 + b"\x08\x00"
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what)


def zebdb(*args, cwd):
    r = subprocess.run([ZEBDB, *args], cwd=cwd, capture_output=True)
    if r.returncode != 0:
        raise SystemExit("zebdb %s: %s" % (" ".join(args), r.stderr.decode()))
    return r


def record39(path):
    with open(path, "rb") as f:
        data = f.read()
    return data[38 * 16:39 * 16]


rows = [[str(i + 1), "Book %d — vol. %d" % (i, i % 7), NAMES[i % len(NAMES)], str(100 + i),
         "Notes on %s: ½ read" % NAMES[(i * 3) % len(NAMES)] if i % 3 == 0 else ""] for i in range(480)]
header = ["entry", "Title", "Author", "Pages", "memo"]

with tempfile.TemporaryDirectory() as d:
    buf = io.StringIO()
    w = csv.writer(buf, lineterminator="\r\n")
    w.writerow(header)
    w.writerows(rows)
    source = buf.getvalue().encode("utf-8")
    with open(os.path.join(d, "list.csv"), "wb") as f:
        f.write(source)

    r = zebdb("import", "list.csv", "READING", cwd=d)
    check(b"(a UTF-8 catalog)" in r.stderr, "import says it made a UTF-8 catalog: %r" % r.stderr)
    check(b"lost" not in r.stderr, "a UTF-8 import loses nothing: %r" % r.stderr)
    check(record39(os.path.join(d, "READING.SET")) == UTF8_RECORD_39, "record 39 says UTF-8")

    # CSV back byte for byte; the other formats through import and export again.
    zebdb("export", "READING", "out.csv", cwd=d)
    with open(os.path.join(d, "out.csv"), "rb") as f:
        check(f.read() == source, "the CSV export is the imported file byte for byte")
    for ext, again in (("tsv", "AGAINT"), ("json", "AGAINJ"), ("jsonl", "AGAINL")):
        zebdb("export", "READING", "out." + ext, cwd=d)
        zebdb("import", "out." + ext, again, cwd=d)
        zebdb("export", again, "again." + ext, cwd=d)
        with open(os.path.join(d, "out." + ext), "rb") as a, open(os.path.join(d, "again." + ext), "rb") as b:
            check(a.read() == b.read(), ext + ": export, import, export gives the same bytes")
    with open(os.path.join(d, "out.json"), encoding="utf-8") as f:
        parsed = json.load(f)
    check([[str(o["entry"]), o["Title"], o["Author"], o["Pages"], o.get("memo", "")] for o in parsed] == rows,
          "the JSON export holds every value as imported")

    # dBase: UTF-8 bytes, language byte 0, a .CPG saying UTF-8, read by dbfread.
    zebdb("export", "READING", "R.DBF", cwd=d)
    with open(os.path.join(d, "R.DBF"), "rb") as f:
        check(f.read(32)[29] == 0, "a UTF-8 dBase file has language byte 0")
    with open(os.path.join(d, "R.CPG"), "rb") as f:
        check(f.read() == b"UTF-8", "the .CPG says UTF-8")
    with open(os.path.join(d, "R.CPG"), encoding="ascii") as f:
        encoding = f.read().strip()
    table = dbfread.DBF(os.path.join(d, "R.DBF"), encoding=encoding)
    got = [[rec["TITLE"], rec["AUTHOR"], rec["PAGES"]] for rec in table]
    check(got == [[r_[1], r_[2], r_[3]] for r_ in rows], "dbfread reads every value of the UTF-8 dBase file")

    # The dBase file with its .CPG imported again: a UTF-8 catalog with the same text.
    zebdb("import", "R.DBF", "FROMDBF", cwd=d)
    check(record39(os.path.join(d, "FROMDBF.SET")) == UTF8_RECORD_39, "the .CPG's UTF-8 makes a UTF-8 catalog")
    out = zebdb("export", "FROMDBF", "-", cwd=d).stdout.decode("utf-8")
    got = [row[1:] for row in csv.reader(io.StringIO(out))][1:]
    check(got == [[r_[1], r_[2], r_[3]] for r_ in rows], "the dBase file imports back unchanged")

    # A .CPG naming a code page: its bytes are read in that code page.
    shutil.copy(os.path.join(d, "R.DBF"), os.path.join(d, "W.DBF"))
    with open(os.path.join(d, "W.DBF"), "r+b") as f:
        data = bytearray(f.read())
        old = "Søren Kierkegaard".encode("utf-8")
        at = data.index(old)
        data[at:at + len(old)] = "Søren Kierkegaard ".encode("cp1252")  # ø in CP1252, padded to the same bytes
        f.seek(0)
        f.write(data)
    with open(os.path.join(d, "W.CPG"), "wb") as f:
        f.write(b"1252\r\n")
    zebdb("import", "W.DBF", "WINDOWS", "--charset", "utf-8", cwd=d)
    out = zebdb("export", "WINDOWS", "-", cwd=d).stdout.decode("utf-8")
    check("Søren Kierkegaard" in out, "a .CPG of 1252 is read as Windows-1252")

    # --charset cp437: folded as before, record 39 left as the setup leaves it.
    r = zebdb("import", "list.csv", "FOLDED", "--charset", "cp437", cwd=d)
    check(b"(a UTF-8 catalog)" not in r.stderr and b"lost characters" in r.stderr, "cp437 folds and counts")
    check(record39(os.path.join(d, "FOLDED.SET")) == b"\0" * 16, "a CP437 import leaves record 39 zero bytes")
    out = zebdb("export", "FOLDED", "-", cwd=d).stdout.decode("utf-8")
    check("Soren Kierkegaard" in out and "Stanislaw Lem" in out, "the CP437 catalog holds the folded names")

    # A CP437 catalog's dBase export: language byte 0x01, no .CPG.
    for name in ("BOOKS", "MAILLIST", "OFFICE"):
        for ext in ("DAT", "SET", "MEM"):
            src = os.path.join(SAMPLES, name + "." + ext)
            if os.path.exists(src):
                shutil.copy(src, d)
        before = open(os.path.join(d, name + ".SET"), "rb").read()
        zebdb("export", name, name + "X.DBF", cwd=d)
        with open(os.path.join(d, name + "X.DBF"), "rb") as f:
            check(f.read(32)[29] == 1, name + ": a CP437 dBase file keeps language byte 0x01")
        check(not os.path.exists(os.path.join(d, name + "X.CPG")), name + ": no .CPG beside a CP437 dBase file")
        check(open(os.path.join(d, name + ".SET"), "rb").read() == before, name + ": the export leaves the .SET as it was")

if failures:
    print("%d failures" % len(failures))
    sys.exit(1)
print("all checks passed")

# Generates data/ZEB.DOC, the user's manual printed by zebmanul, from content.txt:
# 66-line pages (header, body, page-number footer), contents and index with
# page numbers, plain ASCII with CR LF line ends. Run: python3 tools/manual/make_manual.py
import os, textwrap, re
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PAGE, BODY_FIRST, BODY_LINES = 66, 6, 54
IND = "      "
src = open(os.path.join(HERE, 'content.txt')).read().split('\n')
# parse
chapters = []
for line in src:
    if line.startswith('@CHAPTER '):
        chapters.append([line[9:], []])
    elif line.startswith('@SECTION '):
        chapters[-1][1].append([line[9:], []])
    else:
        chapters[-1][1][-1][1].append(line)

def body_lines(text):
    out, para = [], []
    def flush():
        if para:
            out.extend(IND + l for l in textwrap.wrap(' '.join(para), 68))
            para.clear()
    for l in text:
        if l.startswith('    '):
            flush(); out.append(IND + l)
        elif l.strip() == '':
            flush(); out.append('')
        else:
            para.append(l.strip())
    flush()
    while out and out[-1] == '': out.pop()
    while out and out[0] == '': out.pop(0)
    # collapse double blanks
    res = []
    for l in out:
        if l == '' and res and res[-1] == '': continue
        res.append(l)
    return res

KEYWORDS = ["access code", "Alt-F3", "Alt-key macros", "calculator", "catalog format", "catalog name",
 "colour scheme", "Copy an entry", "Ctrl-A", "Ctrl-C", "Ctrl-PgDn", "data directory", "DELETED",
 "DOS shell", "entry form", "eXit", "F1", "F2", "F3", "F4", "F5", "F7", "F9", "F10", "help file",
 "INS", "macro", "Main screen", "memo", "memo editor", "mouse", "NO_COLOR", "Open a catalog",
 "order form", "picture", "PRINTER.OUT", "QUILLSTN.HLP", "QUILSTON.SET", "restricted", "sample catalog",
 "SEE MEMO", "Setup New Cat. Format", "value line", "ZEB_DATA_DIR", "ZEB_PRINTER", "ZEB_VIEWER", "zebmanul",
 "Alphabetical listing", "ASCII", "backup", "BU.BAT", "Calculating Totals", "Case [", "catalog copy", "Column Headings",
 "Ctrl-J", "Dashed Line", "dBase", "Eliminate deleted", "Find deleted", "Format editor", "Global search",
 "Indexed search", "labels", "lha", "Listing by number", "Lock Top Line", "Make new indexes",
 "Page Length", "Pick alpha start word", "Quick View", "recovery", "report format", "Reserve space",
 "Resume activity", "Search by example", "Send To", "Sort [", "totals", "ZEB_DRIVE_A"]

def build(pagenums, index_pages):
    pages = []  # list of (chapter title, [body lines])
    # title page
    title = [''] * 14 + [c.center(80).rstrip() for c in [
        'Z E B', '', 'ZEBULON', 'the catalog manager', '', "USER'S MANUAL", '', '', '',
        'ZEB Software', '100 Example Road, Suite 12', 'Sampletown, ST 00000']]
    pages.append(('', title))
    # contents
    toc = [IND + 'CONTENTS', IND + '--------', '']
    for ci, (ct, secs) in enumerate(chapters):
        toc.append(''); toc.append(IND + ct)
        for si, (st, _) in enumerate(secs):
            pg = pagenums.get((ci, si), 0)
            toc.append((IND + '    ' + st + ' ').ljust(70, '.') + ('%4d' % pg))
    toc.append(''); toc.append((IND + 'INDEX ').ljust(70, '.') + ('%4d' % pagenums.get('index', 0)))
    for i in range(0, len(toc), BODY_LINES):
        pages.append(('Contents', toc[i:i+BODY_LINES]))
    found = {}
    for ci, (ct, secs) in enumerate(chapters):
        for si, (st, text) in enumerate(secs):
            lines = []
            if si == 0:
                lines += [IND + ct, IND + '=' * len(ct), '']
            lines += [IND + st, IND + '-' * len(st), ''] + body_lines(text)
            first = True
            for i in range(0, len(lines), BODY_LINES):
                if first: pagenums[(ci, si)] = len(pages) + 1; first = False
                chunk = lines[i:i+BODY_LINES]
                for k in KEYWORDS:
                    if any(k.lower() in l.lower() for l in chunk):
                        found.setdefault(k, []).append(len(pages) + 1)
                pages.append((ct.title() if not ct.startswith('APPENDIX') else ct.split('.')[0].title(), chunk))
    # index
    pagenums['index'] = len(pages) + 1
    idx = [IND + 'INDEX', IND + '-----', '']
    for k in sorted(KEYWORDS, key=str.lower):
        nums = ', '.join(str(n) for n in sorted(set(index_pages.get(k, []))))
        entry = (IND + k + ' ').ljust(30, '.') + ' ' + nums
        wrapped = textwrap.wrap(entry, 74, subsequent_indent=' ' * 37)
        idx.extend(wrapped if wrapped else [entry])
    for i in range(0, len(idx), BODY_LINES):
        pages.append(('Index', idx[i:i+BODY_LINES]))
    return pages, found

pn = {}
pages, found = build(pn, {})
pages, found2 = build(pn, found)
pages, found3 = build(pn, found2)
assert found2 == found3
out = []
for n, (head, body) in enumerate(pages, 1):
    page = [''] * PAGE
    if n > 1:
        page[2] = (IND + "ZEB User's Manual").ljust(74 - len(head)) + head
        page[3] = IND + '-' * 68
        page[60] = ('- %d -' % n).center(80).rstrip()
    for i, l in enumerate(body):
        page[BODY_FIRST - 1 + i] = l
    out.extend(page)
out = [l.rstrip() for l in out]
assert all(len(l) <= 80 for l in out), [l for l in out if len(l) > 80]
assert all(all(32 <= ord(c) < 127 for c in l) for l in out)
open(os.path.join(ROOT, 'data', 'ZEB.DOC'), 'wb').write(''.join(l + '\r\n' for l in out).encode('ascii'))
print(len(pages), 'pages', len(out), 'lines')

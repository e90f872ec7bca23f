#!/usr/bin/python3
# Exports every font under /usr/share/fonts (or the fonts named) as the program saves it,
# with the import benchmark's child (a Release build's bench_import_child IN OUT), and
# judges each export against its original:
#  - OTS accepts it;
#  - it keeps every glyph of fontTools' subsetter closure of the original's characters
#    (every feature; GSUB, MATH and COLR followed; composites not, as the export flattens
#    them);
#  - hb-shape sets the font's characters (eight a line), each combining mark after a
#    letter, and a few words, horizontally with positions and top to bottom, the same;
#  - exporting the export again gives the same bytes (else the tables that differ).
# The importer names glyphs anew, so exported glyphs are matched to the original's by
# character, by name, by a renamed base's suffix, and else in order by advance and bounds;
# hb-shape's glyph ids are compared through that match. Lines that differ only in glyph
# 0 (the export draws its own .notdef) are counted apart.
#
#   /usr/bin/python3 scripts/export_sweep.py build-rel/bench_import_child OUTDIR [font...]
#
# One JSON line per font goes to OUTDIR/results.jsonl, and a summary to standard output.
# JOBS (default 3) fonts at a time; REUSE=1 judges the exports already in OUTDIR again.
import re, sys, os, subprocess, json, glob, unicodedata, hashlib, struct
from multiprocessing import Pool

CHILD = os.path.abspath(sys.argv[1])
OUT = os.path.abspath(sys.argv[2])
os.makedirs(OUT, exist_ok=True)
fonts = sys.argv[3:] or sorted(glob.glob('/usr/share/fonts/**/*.ttf', recursive=True) +
                              glob.glob('/usr/share/fonts/**/*.otf', recursive=True))

WORDS = ["office", "ffl", "AVATAR", "Tower", "Wave", "Type", "y\u0301", "e\u0302\u0301", "n\u0300", "\u0150rs",
         "\u0416\u0443\u043A", "\u043F\u0440\u0438\u0432\u0435\u0442", "\u03BB\u03CC\u03B3\u03BF\u03C2",
         "\u0633\u0644\u0627\u0645", "\u0628\u064E\u064A\u0652\u062A", "1/2", "L\u2019Y", "q\u0323\u0307"]


def tables(path):
    with open(path, 'rb') as f:
        data = f.read()
    n = struct.unpack('>H', data[4:6])[0]
    out = {}
    for i in range(n):
        tag, _, off, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
        out[tag.decode('latin1')] = data[off:off + length]
    return out


def texts(font):
    from fontTools.ttLib import TTFont
    cmap = TTFont(font, lazy=True).getBestCmap() or {}
    cps = sorted(u for u in cmap if u >= 0x20 and not (0x7F <= u <= 0x9F) and u not in (0x2028, 0x2029, 0x85))
    lines = list(WORDS)
    for i in range(0, len(cps), 8):
        lines.append(''.join(chr(u) for u in cps[i:i + 8]))
    # marks after the nearest letter below them, alone and in pairs
    marks = [u for u in cps if unicodedata.category(chr(u)) in ('Mn', 'Mc', 'Me')][:3000]
    letters = [u for u in cps if unicodedata.category(chr(u)).startswith('L')]
    import bisect
    for j, m in enumerate(marks):
        k = bisect.bisect_left(letters, m) - 1
        base = letters[k] if k >= 0 and m - letters[k] < 0x200 else (0x25CC if 0x25CC in cmap else 0x61)
        lines.append(chr(base) + chr(m))
        if j + 1 < len(marks):
            lines.append(chr(base) + chr(m) + chr(marks[j + 1]))
    return lines



def signatures(font):
    from fontTools.ttLib import TTFont
    from fontTools.pens.boundsPen import BoundsPen
    f = TTFont(font)
    gs = f.getGlyphSet()
    order = f.getGlyphOrder()
    hm = f['hmtx'].metrics
    sig = []
    for g in order:
        pen = BoundsPen(gs)
        try:
            gs[g].draw(pen)
            box = pen.bounds or ()
        except Exception:
            box = None
        sig.append((hm[g][0], box))
    return f, order, sig


def close(a, b):
    if a[0] != b[0]:
        return False
    if not a[1] or not b[1]:
        return a[1] == b[1]
    return all(abs(x - y) <= 2 for x, y in zip(a[1], b[1]))


def analyse(original, exported):
    from fontTools import subset
    fo, oorder, osig = signatures(original)
    fe, eorder, esig = signatures(exported)
    ocmap = fo.getBestCmap() or {}
    ecmap = fe.getBestCmap() or {}
    oindex = {g: i for i, g in enumerate(oorder)}
    eindex = {g: i for i, g in enumerate(eorder)}
    mapping = {0: 0}
    # anchors: the same characters, then the same names
    for u, g in ecmap.items():
        if u != 0 and u in ocmap:
            mapping.setdefault(eindex[g], oindex[ocmap[u]])
    for i, g in enumerate(eorder):
        if i not in mapping and g in oindex and close(esig[i], osig[oindex[g]]):
            mapping[i] = oindex[g]
    # a suffixed name follows its renamed base: 'arabicendofayah.19' was 'uni06DD.19'
    for i, g in enumerate(eorder):
        if i in mapping or '.' not in g[1:]:
            continue
        base, _, suffix = g.partition('.') if not g.startswith('.') else (g, '', '')
        if base in eindex and eindex[base] in mapping:
            name = oorder[mapping[eindex[base]]] + '.' + suffix
            if name in oindex and close(esig[i], osig[oindex[name]]):
                mapping[i] = oindex[name]
    # between anchors, in order, by advance and bounds
    anchors = sorted(mapping.items())
    unmatched = 0
    lo_e, lo_o = 0, 0
    for i in range(len(eorder)):
        if i in mapping:
            lo_o = mapping[i] + 1
            continue
        hi_o = next((o for e, o in anchors if e > i), len(oorder))
        k = lo_o
        while k < hi_o and not close(osig[k], esig[i]):
            k += 1
        if k < hi_o:
            mapping[i] = k
            lo_o = k + 1
        else:
            unmatched += 1
            mapping[i] = 'x%d' % i
    options = subset.Options()
    options.layout_features = ['*']
    options.glyph_names = True
    options.notdef_outline = True
    sub = subset.Subsetter(options)
    sub.populate(unicodes=[u for u in ocmap if u != 0])
    sub._closure_glyphs(fo)
    keptnames = {oorder[k] for k in mapping.values() if isinstance(k, int)}
    lost = sorted(sub.glyphs_bslned - keptnames - {oorder[0]})
    stage = {}
    for name in lost:
        for st in ('cmaped', 'gsubed', 'mathed', 'colred'):
            if name in getattr(sub, 'glyphs_' + st):
                stage[name] = st
                break
    return mapping, unmatched, {'lost': lost, 'stage': stage, 'orig': len(oorder), 'kept': len(eorder)}


def translate(line, mapping):
    return re.sub(r'(?<=[\[|])(\d+)', lambda m: str(mapping.get(int(m.group(1)), m.group(1))), line)


def shape(font, textfile, ttb):
    args = ['hb-shape', '--font-file=' + font, '--text-file=' + textfile]
    args.append('--no-glyph-names')
    if ttb:
        args += ['--direction=ttb', '--no-positions']
    r = subprocess.run(args, capture_output=True, timeout=600)
    return r.stdout.decode('utf-8', 'replace').split('\n'), r.stderr.decode('utf-8', 'replace')


def ots(path):
    r = subprocess.run(['ots-sanitize', path, '/dev/null'], capture_output=True, timeout=300)
    return r.returncode == 0, r.stderr.decode('utf-8', 'replace')[-300:]


def one(font):
    key = hashlib.sha1(font.encode()).hexdigest()[:12]
    d = os.path.join(OUT, key)
    os.makedirs(d, exist_ok=True)
    res = {'font': font}
    try:
        res['ots_orig'] = ots(font)[0]
        e1, e2 = os.path.join(d, 'e1.ttf'), os.path.join(d, 'e2.ttf')
        reuse = os.environ.get('REUSE') and os.path.exists(e1)
        r = subprocess.run(['true'] if reuse else [CHILD, font, e1], capture_output=True, timeout=900)
        if r.returncode != 0:
            res['refused'] = r.stderr.decode('utf-8', 'replace')[-300:]
            return res
        res['ots_e1'], res['ots_e1_msg'] = ots(e1)
        mapping, unmatched, closure = analyse(font, e1)
        res['closure'] = closure
        res['unmatched'] = unmatched
        tf = os.path.join(d, 'text.txt')
        with open(tf, 'w', encoding='utf-8') as f:
            f.write('\n'.join(texts(font)))
        for ttb in (False, True):
            a, ae = shape(font, tf, ttb)
            b, be = shape(e1, tf, ttb)
            b = [translate(line, mapping) for line in b]
            diff = [(i, x, y) for i, (x, y) in enumerate(zip(a, b)) if x != y]
            if len(a) != len(b):
                diff.append((-1, str(len(a)), str(len(b))))
            strip = lambda t: re.sub(r'(?<=[\[|])0=[^|\]]*', '0', t)
            real = [(i, x, y) for i, x, y in diff if strip(x) != strip(y)]
            res['shape_ttb' if ttb else 'shape'] = {'lines': len(a), 'diff': len(diff), 'real': len(real), 'first': real[:5] or diff[:5],
                                                     'err': (ae + be)[-200:]}
        r = subprocess.run(['true'] if reuse and os.path.exists(e2) else [CHILD, e1, e2], capture_output=True, timeout=900)
        if r.returncode != 0:
            res['resave_refused'] = r.stderr.decode('utf-8', 'replace')[-300:]
        else:
            with open(e1, 'rb') as f1, open(e2, 'rb') as f2:
                same = f1.read() == f2.read()
            res['settled'] = same
            if not same:
                t1, t2 = tables(e1), tables(e2)
                res['resave_tables'] = sorted(t for t in set(t1) | set(t2) if t1.get(t) != t2.get(t))
    except Exception as ex:
        res['error'] = repr(ex)
    return res


def problems(r):
    found = []
    if 'refused' in r or 'error' in r:
        found.append('refused')
    if r.get('ots_orig') and r.get('ots_e1') is False:
        found.append('ots')
    if r.get('closure', {}).get('lost'):
        found.append('glyphs lost')
    for key, name in (('shape', 'horizontal'), ('shape_ttb', 'vertical')):
        if r.get(key, {}).get('real'):
            found.append(name + ' shaping')
    if r.get('settled') is False or 'resave_refused' in r:
        found.append('re-save: ' + ','.join(r.get('resave_tables', ['refused'])))
    return found


if __name__ == '__main__':
    rows = []
    with Pool(int(os.environ.get('JOBS', '3'))) as p, open(os.path.join(OUT, 'results.jsonl'), 'w') as log:
        for res in p.imap_unordered(one, fonts):
            rows.append(res)
            log.write(json.dumps(res) + '\n')
            log.flush()
    counts = {}
    for r in sorted(rows, key=lambda r: r['font']):
        found = problems(r)
        if found:
            print(r['font'], '; '.join(found))
        for f in found:
            counts[f] = counts.get(f, 0) + 1
    print('%d fonts, %d passed' % (len(rows), sum(1 for r in rows if not problems(r))))
    for f, n in sorted(counts.items()):
        print('  %s: %d' % (f, n))

# fontTools beside bench_glyf: decode and re-encode every non-empty glyf record of a
# font, timed inside the interpreter. Prints the seconds of the best of N runs, then
# the number of records.
import sys
import time

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph

font = TTFont(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
glyf = font['glyf']
raw = font.reader['glyf']
loca = font['loca']
records = [raw[loca[i]:loca[i + 1]] for i in range(len(font.getGlyphOrder()))]
records = [r for r in records if r]
best = None
for _ in range(runs):
    start = time.perf_counter()
    for data in records:
        g = Glyph(data)
        g.expand(glyf)
        g.compile(glyf, recalcBBoxes=False)
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
print(best)
print(len(records))

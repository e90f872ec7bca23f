# fontTools beside bench_cff: draws every charstring of the OpenType fonts in the folder
# given (a fresh T2 charstring per glyph, decompiled and drawn into a recording pen).
# Prints the best time of three in seconds and the number of glyphs.
import glob
import sys
import time

from fontTools.misc.psCharStrings import T2CharString
from fontTools.pens.recordingPen import RecordingPen
from fontTools.ttLib import TTFont

work = []
for path in sorted(glob.glob(sys.argv[1] + '/*.otf')):
    top = TTFont(path)['CFF '].cff.topDictIndex[0]
    for name in top.charset:
        c = top.CharStrings[name]
        if c.bytecode is None:
            c.compile()
        work.append((c.bytecode, c.private, c.globalSubrs))
best = 1e300
for _ in range(3):
    start = time.perf_counter()
    for code, private, gsubrs in work:
        T2CharString(code, private=private, globalSubrs=gsubrs).draw(RecordingPen())
    best = min(best, time.perf_counter() - start)
print(best)
print(len(work))

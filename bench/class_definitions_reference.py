# fontTools beside bench_class_definitions: builds the mapping of 10,000 glyphs in 300
# classes (glyph g in class (g * 7919) % 300 + 1), compiles it into a ClassDef table and
# decompiles that table again, as otTables.ClassDef does for a font. Prints the time of
# one round in seconds (the argument: rounds, the median printed) and the table's size.
import statistics
import sys
import time

from fontTools.ttLib.tables import otTables
from fontTools.ttLib.tables.otBase import OTTableReader, OTTableWriter


class Font:
    lazy = False
    def getGlyphName(self, i): return names[i]
    def getGlyphNameMany(self, l): return [names[i] for i in l]
    def getGlyphID(self, n): return ids[n]
    def getGlyphIDMany(self, l): return [ids[n] for n in l]


names = ['g%d' % i for i in range(10000)]
ids = {n: i for i, n in enumerate(names)}
font = Font()
times = []
size = 0
for _ in range(int(sys.argv[1]) if len(sys.argv) > 1 else 1):
    start = time.perf_counter()
    cd = otTables.ClassDef()
    cd.classDefs = {names[g]: (g * 7919) % 300 + 1 for g in range(10000)}
    w = OTTableWriter()
    cd.compile(w, font)
    data = w.getAllData()
    back = otTables.ClassDef()
    back.decompile(OTTableReader(data), font)
    times.append(time.perf_counter() - start)
    assert len(back.classDefs) == 10000
    size = len(data)
print(statistics.median(times))
print(size)

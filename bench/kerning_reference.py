# fontTools beside bench_kerning: reads glyph pairs ("first second xAdvance" lines of the
# file given) and builds them as a class PairPos with otlLib (every glyph its own class,
# as buildPairPosClassesSubtable takes them), puts the subtable into a GPOS table with one
# lookup and compiles the table. Prints the time of one round in seconds (the second
# argument: rounds, the median printed) and the compiled table's size.
import statistics
import sys
import time

from fontTools.otlLib import builder
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables import otTables

font = TTFont(sys.argv[3])
pairs = []
with open(sys.argv[1]) as f:
    for line in f:
        a, b, v = line.split()
        pairs.append((a, b, int(v)))
glyph_map = font.getReverseGlyphMap()

times = []
size = 0
for _ in range(int(sys.argv[2])):
    start = time.perf_counter()
    classes = {}
    for a, b, v in pairs:
        classes[(frozenset([a]), frozenset([b]))] = (builder.buildValue({'XAdvance': v}), None)
    subtable = builder.buildPairPosClassesSubtable(classes, glyph_map)
    lookup = builder.buildLookup([subtable])
    gpos = newTable('GPOS')
    gpos.table = otTables.GPOS()
    gpos.table.Version = 0x00010000
    gpos.table.ScriptList = otTables.ScriptList()
    gpos.table.ScriptList.ScriptRecord = []
    gpos.table.FeatureList = otTables.FeatureList()
    gpos.table.FeatureList.FeatureRecord = []
    gpos.table.LookupList = otTables.LookupList()
    gpos.table.LookupList.Lookup = [lookup]
    data = gpos.compile(font)
    times.append(time.perf_counter() - start)
    size = len(data)
print(statistics.median(times))
print(size)

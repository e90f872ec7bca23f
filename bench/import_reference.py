# fontTools beside bench_import: open a font and decompile every table, timed inside
# the interpreter. Prints the seconds of the best of N runs.
import sys
import time

from fontTools.ttLib import TTFont

path = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
best = None
for _ in range(runs):
    start = time.perf_counter()
    font = TTFont(path, lazy=False)
    for tag in font.keys():
        font[tag]
    font.ensureDecompiled()
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
print(best)

# fontTools beside bench_import: open a font and decompile every table (with "save" as
# the third argument, also compile every table and write the font into memory), timed
# inside the interpreter. Prints the seconds of the best of N runs.
import io
import sys
import time

from fontTools.ttLib import TTFont

path = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
save = len(sys.argv) > 3 and sys.argv[3] == 'save'
best = None
for _ in range(runs):
    start = time.perf_counter()
    font = TTFont(path, lazy=False)
    for tag in font.keys():
        font[tag]
    font.ensureDecompiled()
    if save:
        font.save(io.BytesIO())
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
print(best)

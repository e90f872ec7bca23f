# fontTools beside bench_import: open a font and decompile every table (with "save" as
# the third argument, also compile every table and write the font into memory), timed
# inside the interpreter. Prints the seconds of the last of N runs (the first imports
# fontTools' table modules).
import io
import sys
import time

from fontTools.ttLib import TTFont

path = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 1
save = len(sys.argv) > 3 and sys.argv[3] == 'save'
last = None
for _ in range(runs):
    start = time.perf_counter()
    font = TTFont(path, lazy=False)
    for tag in font.keys():
        font[tag]
    font.ensureDecompiled()
    if save:
        font.save(io.BytesIO())
    last = time.perf_counter() - start
print(last)

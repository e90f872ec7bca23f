# fontTools beside bench_woff: write the font as WOFF 1.0 from its raw tables, timed
# inside the interpreter. Prints the seconds of the best of N saves, the seconds of the
# best of N opens plus saves, and the size of the WOFF written.
import io
import sys
import time

from fontTools.ttLib import TTFont

path = sys.argv[1]
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3


def save(font):
    out = io.BytesIO()
    font.save(out, reorderTables=False)
    return len(out.getvalue())


best_save = best_both = None
size = 0
for _ in range(runs):
    start = time.perf_counter()
    font = TTFont(path, lazy=True)
    font.flavor = 'woff'
    opened = time.perf_counter()
    size = save(font)
    end = time.perf_counter()
    best_save = end - opened if best_save is None else min(best_save, end - opened)
    best_both = end - start if best_both is None else min(best_both, end - start)
print(best_save)
print(best_both)
print(size)

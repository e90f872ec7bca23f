#!/usr/bin/python3
"""Times fontTools' cu2qu on the cubics of bench_curvefitting (same generator).

Usage: cu2qu_reference.py COUNT TOLERANCE REPEATS
Prints the best CPU time in seconds for converting all cubics once, then the total number
of quadratic pieces, then the total number of points (each cubic's start, on-curve, and
its controls; the end starts the next curve).
"""
import sys
import time

from fontTools.cu2qu import curve_to_quadratic

MASK = (1 << 64) - 1


def cubics(count):
    # The 64-bit linear congruential generator of the C++ benchmark.
    state = 0x853C49E6748FEA9B
    out = []
    for _ in range(count):
        points = []
        for _ in range(4):
            xy = []
            for _ in range(2):
                state = (state * 6364136223846793005 + 1442695040888963407) & MASK
                xy.append((state >> 11) * (1.0 / (1 << 53)) * 1000.0)
            points.append(tuple(xy))
        out.append(points)
    return out


def main():
    count, tolerance, repeats = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    curves = cubics(count)
    best = None
    pieces = 0
    for _ in range(repeats):
        start = time.process_time()
        splines = [curve_to_quadratic(c, tolerance) for c in curves]
        elapsed = time.process_time() - start
        best = elapsed if best is None else min(best, elapsed)
        pieces = sum(len(s) - 2 for s in splines)
    print(best)
    print(pieces)
    print(pieces + len(curves))


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Turns potrace's SVG outlines into quadratic outlines with fontTools' cu2qu.

Usage: potrace_cu2qu_reference.py TOLERANCE FILE.svg...
TOLERANCE is cu2qu's largest distance from the cubic, in pixels. For every file, in
order, prints "outline N" (N contours), then one line per contour: "x y on" triples
of the points as a TrueType glyph stores them (on = 1 for an on-curve point, implied
on-curve points left out), in pixels of the traced image with y down.
"""
import re
import sys

from fontTools.misc import etree
from fontTools.pens.cu2quPen import Cu2QuPen
from fontTools.pens.recordingPen import RecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.svgLib.path import SVGPath


def group_transform(root):
    """potrace scales its path units onto the image with one group transform."""
    for element in root.iter():
        text = element.get("transform")
        if not text:
            continue
        translate = re.search(r"translate\(\s*([-\d.eE]+)[\s,]+([-\d.eE]+)\s*\)", text)
        scale = re.search(r"scale\(\s*([-\d.eE]+)[\s,]+([-\d.eE]+)\s*\)", text)
        tx, ty = (float(translate.group(1)), float(translate.group(2))) if translate else (0.0, 0.0)
        sx, sy = (float(scale.group(1)), float(scale.group(2))) if scale else (1.0, 1.0)
        return (sx, 0, 0, sy, tx, ty)
    return (1, 0, 0, 1, 0, 0)


def contours(path, tolerance):
    root = etree.parse(path).getroot()
    recording = RecordingPen()
    # Into pixels first, so that the tolerance is in pixels.
    pen = TransformPen(Cu2QuPen(recording, tolerance), group_transform(root))
    svg = SVGPath()
    svg.root = root
    svg.draw(pen)
    out = []
    points = []
    for operator, args in recording.value:
        if operator == "moveTo":
            points = [(args[0], 1)]
        elif operator == "lineTo":
            points.append((args[0], 1))
        elif operator == "qCurveTo":
            points.extend((p, 0) for p in args[:-1])
            points.append((args[-1], 1))
        elif operator in ("closePath", "endPath"):
            # potrace closes every path on its start point: stored once.
            if len(points) > 1 and points[-1][1] and points[-1][0] == points[0][0]:
                points.pop()
            if points:
                out.append(points)
            points = []
    return out


def main():
    tolerance = float(sys.argv[1])
    lines = []
    for path in sys.argv[2:]:
        outline = contours(path, tolerance)
        lines.append("outline %d" % len(outline))
        for contour in outline:
            lines.append(" ".join("%r %r %d" % (p[0], p[1], on) for p, on in contour))
    print("\n".join(lines))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes a drawing of N circles of radius 50 scattered over a square of 120 per circle on a
side (some apart, some overlapping in groups), the layout outline_bench times, for measuring
the runner on it:

    circles_dxf.py 3000 circles3000.dxf
    /usr/bin/time -v zelm3-cli run OUTLINE-2 --drawing circles3000.dxf --input "select all" --deg 1 --out out.dxf
"""
import math
import random
import sys


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: circles_dxf.py COUNT OUT.dxf")
    count = int(sys.argv[1])
    rng = random.Random(count)
    side = math.sqrt(count) * 120
    with open(sys.argv[2], "w", newline="\r\n") as out:
        out.write("0\nSECTION\n2\nENTITIES\n")
        for _ in range(count):
            x, y = rng.uniform(0, side), rng.uniform(0, side)
            out.write(f"0\nCIRCLE\n8\n0\n10\n{x!r}\n20\n{y!r}\n30\n0.0\n40\n50.0\n")
        out.write("0\nENDSEC\n0\nEOF\n")


if __name__ == "__main__":
    main()

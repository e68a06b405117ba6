"""Extents of the sample drawings' entities against ezdxf: every entity built from curves only
(block references and dimensions included) must get the box of its curves, within 1e-9 of the
drawing's size. Texts are measured by an approximation and are only required to have a box.

usage: check_extents.py EXTENTS_SAMPLE SAMPLES_FOLDER; exits 77 (skipped) without the samples."""
import os
import subprocess
import sys

import ezdxf
from ezdxf import disassemble

FILES = ["entities.dxf", "supported_entities.dxf"]
TEXTS = {"TEXT", "MTEXT", "ATTDEF", "ATTRIB"}
FLATTENING = 1e-7  # chords of curves stray at most this far: below the tolerance

program, folder = sys.argv[1], sys.argv[2]
if not all(os.path.exists(os.path.join(folder, name)) for name in FILES):
    print("samples not found in", folder)
    sys.exit(77)


def reference(entity):
    """The box of the entity's curves, or None when texts take part in it."""
    parts = list(disassemble.recursive_decompose([entity]))
    if any(part.dxftype() in TEXTS for part in parts):
        return None
    points = []
    for primitive in disassemble.to_primitives(parts, max_flattening_distance=FLATTENING):
        points.extend(primitive.vertices())
    if not points:
        return None
    xs = [p.x for p in points]
    ys = [p.y for p in points]
    return min(xs), min(ys), max(xs), max(ys)


failures = 0
for name in FILES:
    path = os.path.join(folder, name)
    doc = ezdxf.readfile(path)
    boxes = {}
    for line in subprocess.run([program, path], check=True, capture_output=True, text=True).stdout.splitlines():
        handle, kind, *numbers = line.split()
        boxes[handle] = None if numbers == ["none"] else [float(n) for n in numbers]
    expected = {e.dxf.handle.upper(): (e.dxftype(), reference(e)) for e in doc.modelspace()}
    known = [box for _, box in expected.values() if box]
    size = max(max(b[2] for b in known) - min(b[0] for b in known), max(b[3] for b in known) - min(b[1] for b in known))
    compared = 0
    for handle, (kind, box) in expected.items():
        ours = boxes.get(handle)
        if ours is None:
            print(f"{name}: {kind} {handle} has no extents")
            failures += 1
            continue
        if box is None:
            continue
        compared += 1
        worst = max(abs(a - b) for a, b in zip(ours, box))
        if worst > 1e-9 * size:
            print(f"{name}: {kind} {handle}: {ours} against {list(box)} (off by {worst:.3g})")
            failures += 1
    print(f"{name}: {compared} boxes of curves compared, {len(expected)} entities sized")
sys.exit(1 if failures else 0)

"""Fails when a source includes a header of a folder above its own.

The folders stand in layers, each using only what lies below it; the geometry kernel itself
uses nothing, only its automation-point adapter reaches into cadlink/.
"""
import pathlib
import re
import sys

LAYERS = {"cadlink": 0, "geometry": 1, "simcad": 2, "commands": 3, "devpanel": 4, "app": 5, "cli": 6}
GEOMETRY_ADAPTER = {"geometry/automation_points.h", "geometry/automation_points.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/', re.MULTILINE)


def main(root: pathlib.Path) -> int:
    faults = []
    for folder, level in LAYERS.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root).as_posix()
            for used in set(INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))):
                if used not in LAYERS or used == folder:
                    continue
                upward = LAYERS[used] > level
                kernel_reaches_out = folder == "geometry" and "/tests/" not in name and name not in GEOMETRY_ADAPTER
                if upward or kernel_reaches_out:
                    faults.append(f"{name} includes {used}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))

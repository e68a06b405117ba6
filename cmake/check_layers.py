"""Fails when a source includes a header of a folder above its own.

The folders stand in layers, each using only what lies below it; the geometry kernel itself
uses nothing, only its automation-point adapter reaches into cadlink/.

Inside simcad/ the same holds for its parts, bottom up: the drawing model, DXF, the shapes of
entities, the boundary's regions, the document (with selection and the user's answers), the
command line, the automation objects, the application, and on top the in-process host and the
Windows server. Parts on one level are siblings that do not use each other. Tests and
benchmarks may also drive their part through the whole stand-in, as clients do.
"""
import pathlib
import re
import sys

LAYERS = {"cadlink": 0, "geometry": 1, "simcad": 2, "commands": 3, "devpanel": 4, "app": 5, "cli": 6}
GEOMETRY_ADAPTER = {"geometry/automation_points.h", "geometry/automation_points.cpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_0-9]+)/', re.MULTILINE)
SIMCAD_INCLUDE = re.compile(r'^\s*#\s*include\s+"(simcad/[^"]+)"', re.MULTILINE)

# simcad's parts, bottom up: its subfolders, and the files of simcad/ itself (by their names
# without extension) in the part they serve.
SIMCAD_PARTS = ["model", "dxf", "shapes", "boundary", "document", "command_line", "objects", "application",
                "host", "win32"]
SIMCAD_LEVEL = {part: level for level, part in enumerate(SIMCAD_PARTS)}
SIMCAD_LEVEL["win32"] = SIMCAD_LEVEL["host"]  # siblings
SIMCAD_FILES = {
    "drawing": "model",
    "document": "document", "selection": "document", "user_input": "document", "wcmatch": "document",
    "view_mapping": "document", "json_writer": "document",
    "application": "application",
}
SIMCAD_FOLDERS = {"tests": "application", "bench": "application"}  # simcad/tests: the application's


def simcad_part(path: str) -> str | None:
    """The part of simcad/ that a path inside it belongs to; None for a path in none."""
    parts = path.split("/")
    if len(parts) == 2:
        return SIMCAD_FILES.get(parts[1].split(".")[0])
    return SIMCAD_FOLDERS.get(parts[1], parts[1] if parts[1] in SIMCAD_LEVEL else None)


def simcad_faults(name: str, text: str) -> list[str]:
    part = simcad_part(name)
    if part is None:
        return [f"{name} is in none of simcad's parts"]
    level = SIMCAD_LEVEL[part]
    testing = "/tests/" in name or "/bench/" in name
    faults = []
    for header in sorted(set(SIMCAD_INCLUDE.findall(text))):
        used = simcad_part(header)
        if used == part:
            continue
        if used is None:
            faults.append(f"{name} includes {header}, in none of simcad's parts")
        elif SIMCAD_LEVEL[used] >= level and not (testing and SIMCAD_LEVEL[used] <= SIMCAD_LEVEL["application"]):
            faults.append(f"{name} includes {header}")
    return faults


def main(root: pathlib.Path) -> int:
    faults = []
    for folder, level in LAYERS.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            name = path.relative_to(root).as_posix()
            text = path.read_text(encoding="utf-8", errors="replace")
            for used in set(INCLUDE.findall(text)):
                if used not in LAYERS or used == folder:
                    continue
                upward = LAYERS[used] > level
                kernel_reaches_out = folder == "geometry" and "/tests/" not in name and name not in GEOMETRY_ADAPTER
                if upward or kernel_reaches_out:
                    faults.append(f"{name} includes {used}/")
            if folder == "simcad":
                faults.extend(simcad_faults(name, text))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1])))

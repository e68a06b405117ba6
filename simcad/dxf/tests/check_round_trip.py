"""Checks that a drawing read and written back by the stand-in loses nothing: for each drawing,
the fixture deletes an entity, changes the colour of another and adds two, and the written file
is compared with the one read, record by record (dxf_records.py), with ezdxf's tag loader.

usage: check_round_trip.py FIXTURE WORK_DIR FOLDER... [--largest BYTES]

FIXTURE is the dxf_round_trip_fixture tool. Every .dxf file of each FOLDER up to BYTES (default
100,000) is checked; folders that are not there are passed over. A drawing the reader refuses
fails when ezdxf reads it. Exit 77 (skipped) without ezdxf or without any drawing.
"""
import argparse
import json
import pathlib
import subprocess
import sys

try:
    import dxf_records
except ImportError as missing:
    print(f"ezdxf is not installed (Debian package python3-ezdxf): skipped ({missing})")
    sys.exit(77)

REFUSED = 3


def check(fixture, source, work):
    written = work / (source.stem + ".written.dxf")
    run = subprocess.run([fixture, str(source), str(written)], capture_output=True, text=True)
    if run.returncode == REFUSED:
        theirs = dxf_records.readable_by_ezdxf(source)
        if theirs is None:
            return [("refused", run.stderr.strip())]
        return []  # neither reads it
    if run.returncode != 0:
        return [("run", f"exit {run.returncode}: {run.stderr.strip()}")]
    problems = dxf_records.Comparison(source, written, json.loads(run.stdout)).problems
    if dxf_records.readable_by_ezdxf(source) is None:
        error = dxf_records.readable_by_ezdxf(written)
        if error:
            problems.append(("load", f"ezdxf reads the drawing but not what was written: {error}"))
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("fixture")
    parser.add_argument("work", type=pathlib.Path)
    parser.add_argument("folders", nargs="+", type=pathlib.Path)
    parser.add_argument("--largest", type=int, default=100_000)
    args = parser.parse_args()
    args.work.mkdir(parents=True, exist_ok=True)
    drawings = []
    for folder in args.folders:
        if folder.is_dir():
            drawings += [p for p in sorted(folder.iterdir())
                         if p.suffix.lower() == ".dxf" and p.stat().st_size <= args.largest]
        else:
            print(f"no folder {folder}: passed over")
    if not drawings:
        print("no drawings to check: skipped")
        return 77
    failed = 0
    for source in drawings:
        problems = check(args.fixture, source, args.work)
        if problems:
            failed += 1
            print(f"FAIL  {source.name}")
            for part, text in problems[:8]:
                print(f"        {part}: {text}")
        else:
            print(f"ok    {source.name}")
    print(f"{len(drawings) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

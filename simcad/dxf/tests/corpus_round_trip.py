"""Runs a command through the runner on every drawing of a folder and compares what it wrote
with the drawing it read, record by record (dxf_records.py): a table of the drawings written
back losslessly, those with losses (and what was lost), and those refused (and why).

usage: corpus_round_trip.py ZELM3_CLI CORPUS_DIR [--work DIR] [--command E_RECT]
                            [--input "select all"]... [--option=--check5 --option=on]... [--verbose]

Takes minutes on the whole corpus; not part of the tests.
"""
import argparse
import collections
import json
import pathlib
import subprocess
import sys
import tempfile

import dxf_records

REFUSED = 3


def run(cli, command, inputs, options, source, out):
    argv = [cli, "run", command, "--drawing", str(source), "--out", str(out), "--json", *options]
    for answer in inputs:
        argv += ["--input", answer]
    return subprocess.run(argv, capture_output=True, text=True, errors="replace", timeout=600)


def changes_of(report):
    changes = [{"change": "created", "handle": c["handle"], "type": c["type"]} for c in report["created"]]
    changes += [{"change": "deleted", "handle": h} for h in report["deleted"]]
    return changes


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("corpus", type=pathlib.Path)
    parser.add_argument("--work", type=pathlib.Path)
    parser.add_argument("--command", default="E_RECT")
    parser.add_argument("--input", action="append", dest="inputs")
    parser.add_argument("--option", action="append", dest="options", default=[],
                        help="a further argument for the runner")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    inputs = args.inputs or ["select all"]
    work = args.work or pathlib.Path(tempfile.mkdtemp(prefix="corpus-round-trip-"))
    work.mkdir(parents=True, exist_ok=True)
    rows = collections.Counter()
    lossy, refused = [], []
    for source in sorted(p for p in args.corpus.iterdir() if p.suffix.lower() == ".dxf"):
        out = work / (source.stem + ".out.dxf")
        theirs = dxf_records.readable_by_ezdxf(source)
        result = run(args.cli, args.command, inputs, args.options, source, out)
        if result.returncode == REFUSED:
            rows["refused"] += 1
            refused.append((source.name, result.stderr.strip().split(": ", 2)[-1], theirs))
            continue
        if result.returncode != 0:
            rows["failed"] += 1
            lossy.append((source.name, [("run", f"exit {result.returncode}: {result.stderr.strip()}")]))
            continue
        problems = dxf_records.Comparison(source, out, changes_of(json.loads(result.stdout))).problems
        if theirs is None:
            error = dxf_records.readable_by_ezdxf(out)
            if error:
                problems.append(("load", f"ezdxf reads the drawing but not what was written: {error}"))
        if problems:
            rows["lossy"] += 1
            lossy.append((source.name, problems))
        else:
            rows["lossless"] += 1
        if args.verbose:
            print(f"{source.name}: {'lossless' if not problems else problems[:3]}", flush=True)
    total = sum(rows.values())
    print(f"\n{args.command} {' '.join(args.options)} {' '.join(inputs)!r} on {total} drawings of {args.corpus}")
    print(f"{'drawings':>10} {'lossless':>9} {'lossy':>6} {'refused':>8} {'failed':>7}")
    print(f"{total:>10} {rows['lossless']:>9} {rows['lossy']:>6} {rows['refused']:>8} {rows['failed']:>7}")
    if lossy:
        print("\nlossy: drawing, the parts that differ and the first differences")
        for name, problems in lossy:
            parts = sorted({part for part, _ in problems})
            print(f"  {name}: {', '.join(parts)}")
            for part, text in problems[:3]:
                print(f"      {part}: {text[:160]}")
    if refused:
        print("\nrefused: drawing, our reason; whether ezdxf reads it")
        for name, why, theirs in refused:
            print(f"  {name}: {why[:140]}; ezdxf: {'reads it' if theirs is None else theirs[:80]}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

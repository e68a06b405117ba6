"""End to end through zelm3-cli: E_RECT on the bundled example and on real-world drawings,
with the written DXF read back by an independent reader (ezdxf).

Usage: cli_end_to_end.py ZELM3_CLI SOURCE_DIR [SAMPLES_DIR]
Exit 0 when every check holds, 1 on a failure, 77 when ezdxf is missing.
"""
import json
import pathlib
import subprocess
import sys
import tempfile

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed; skipping")
    sys.exit(77)

REPORT_KEYS = {"created", "deleted", "log", "prompts", "messages", "commands", "command_line", "caption"}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run_e_rect(cli, drawing, out_dir):
    out = out_dir / (drawing.stem + ".out.dxf")
    svg = out_dir / (drawing.stem + ".svg")
    proc = subprocess.run(
        [cli, "run", "E_RECT", "--drawing", str(drawing), "--input", "select all",
         "--out", str(out), "--svg", str(svg), "--json"],
        capture_output=True, text=True, timeout=300)
    return proc, out, svg


def model_handles(doc):
    return {e.dxf.handle.upper() for e in doc.modelspace()}


def check_drawing(cli, drawing, out_dir, expected_box=None):
    proc, out, svg = run_e_rect(cli, drawing, out_dir)
    name = drawing.name
    if proc.returncode == 3:
        # A drawing our reader refuses must say why in one line, and nothing is written.
        check(proc.stderr.count("\n") == 1, f"{name}: refusal is not one line: {proc.stderr!r}")
        check(not out.exists(), f"{name}: refused drawing still wrote {out}")
        return
    check(proc.returncode == 0, f"{name}: exit {proc.returncode}: {proc.stderr.strip()}")
    if proc.returncode != 0:
        return
    report = json.loads(proc.stdout)
    check(REPORT_KEYS <= report.keys(), f"{name}: report lacks {REPORT_KEYS - report.keys()}")
    check(report["deleted"] == [], f"{name}: E_RECT deleted {report['deleted']}")

    before = ezdxf.readfile(str(drawing)) if drawing.suffix.lower() == ".dxf" else None
    after = ezdxf.readfile(str(out))
    auditor = after.audit()
    check(not auditor.has_errors, f"{name}: ezdxf audit errors in our output: "
          f"{[str(e.message) for e in auditor.errors][:3]}")
    handles_after = model_handles(after)
    for created in report["created"]:
        check(created["handle"] in handles_after, f"{name}: created {created['handle']} missing in the file")
    if report["created"]:
        check(len(report["created"]) == 1 and report["created"][0]["type"] == "LWPOLYLINE",
              f"{name}: E_RECT created {report['created']}")
        # A drawing keeps its version: before R14 the rectangle is a POLYLINE with vertices.
        rect = after.entitydb.get(report["created"][0]["handle"])
        closed = rect is not None and (rect.closed if rect.dxftype() == "LWPOLYLINE" else rect.is_closed)
        check(closed and len(rect) == 4, f"{name}: the rectangle is not a closed quad")
        if expected_box is not None and rect is not None:
            points = [tuple(p[:2]) for p in (rect.get_points("xy") if rect.dxftype() == "LWPOLYLINE" else rect.points())]
            x0, y0, x1, y1 = expected_box
            expected = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
            check(all(abs(p[0] - q[0]) < 1e-9 and abs(p[1] - q[1]) < 1e-9 for p, q in zip(points, expected))
                  and len(points) == 4, f"{name}: rectangle {points}")
    check(svg.exists() and svg.read_text(encoding="utf-8").lstrip().startswith(("<svg", "<?xml")),
          f"{name}: no SVG picture")
    return before, after


def main():
    cli, source = sys.argv[1], pathlib.Path(sys.argv[2])
    samples = pathlib.Path(sys.argv[3]) if len(sys.argv) > 3 else None
    with tempfile.TemporaryDirectory() as tmp:
        out_dir = pathlib.Path(tmp)
        check_drawing(cli, source / "examples" / "plate.dxf", out_dir, expected_box=(0, 0, 120, 80))
        count = 0
        if samples and samples.is_dir():
            for drawing in sorted(samples.glob("*.dxf")):
                check_drawing(cli, drawing, out_dir)
                count += 1
        print(f"checked the example and {count} sample drawings")
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

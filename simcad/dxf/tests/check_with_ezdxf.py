"""Checks with ezdxf, an independent DXF reader, that the files our writer produces read back
with the same entities and values, and that ezdxf's audit finds nothing more to repair in them
than in the drawing read;
and that drawings in a code page (Shift-JIS) and in UTF-8, written by ezdxf, come back from
our round trip with the texts and layer names ezdxf read in them.

usage: check_with_ezdxf.py FIXTURE SAMPLES_DIR WORK_DIR
FIXTURE is the dxf_ezdxf_fixture tool; it writes each DXF with a JSON account of its content.
Exit 77 (skipped) when ezdxf is not installed.
"""
import json
import math
import pathlib
import subprocess
import sys

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed (Debian package python3-ezdxf): skipped")
    sys.exit(77)


class Mismatch(Exception):
    pass


def same(what, ours, theirs):
    if ours != theirs:
        raise Mismatch(f"{what}: ours {ours!r}, ezdxf {theirs!r}")


def same_point(what, ours, theirs):
    same(what, tuple(ours), tuple(theirs))


def same_angle(what, ours, theirs):
    # ezdxf keeps angles as written; an angle of a full turn or more may come back normalised.
    if ours != theirs and not math.isclose(ours % 360.0, theirs % 360.0, rel_tol=0, abs_tol=1e-9):
        raise Mismatch(f"{what}: ours {ours!r}, ezdxf {theirs!r}")


def check_line(e, ours):
    same_point("start", ours["start"], e.dxf.start)
    same_point("end", ours["end"], e.dxf.end)


def check_circle(e, ours):
    same_point("center", ours["center"], e.dxf.center)
    same("radius", ours["radius"], e.dxf.radius)


def check_arc(e, ours):
    check_circle(e, ours)
    same_angle("start angle", ours["start_angle"], e.dxf.start_angle)
    same_angle("end angle", ours["end_angle"], e.dxf.end_angle)


def check_ellipse(e, ours):
    same_point("center", ours["center"], e.dxf.center)
    same_point("major axis", ours["major_axis"], e.dxf.major_axis)
    same("ratio", ours["ratio"], e.dxf.ratio)
    same("start param", ours["start_param"], e.dxf.start_param)
    same("end param", ours["end_param"], e.dxf.end_param)


def check_lwpolyline(e, ours):
    same("closed", ours["closed"], e.closed)
    same("elevation", ours["elevation"], e.dxf.get("elevation", 0.0))
    same("constant width", ours["const_width"], e.dxf.get("const_width", 0.0))
    same("points", [tuple(p) for p in ours["points"]], [tuple(p) for p in e.get_points("xyseb")])


def check_polyline(e, ours):
    same("3-D", ours["is_3d"], e.is_3d_polyline)
    same("2-D", not ours["is_3d"], e.is_2d_polyline)
    same("closed", ours["closed"], e.is_closed)
    same("elevation", ours["elevation"], e.dxf.elevation.z)
    theirs = [(tuple(v.dxf.location), v.dxf.get("bulge", 0.0)) for v in e.vertices]
    same("vertices", [(tuple(p), b) for p, b in ours["vertices"]], theirs)


def check_insert(e, ours):
    same("block name", ours["name"], e.dxf.name)
    same_point("insert", ours["insert"], e.dxf.insert)
    same_point("scale", ours["scale"], (e.dxf.xscale, e.dxf.yscale, e.dxf.zscale))
    same_angle("rotation", ours["rotation"], e.dxf.rotation)


def check_text(e, ours):
    same_point("insert", ours["insert"], e.dxf.insert)
    same("height", ours["height"], e.dxf.height)
    same_angle("rotation", ours["rotation"], e.dxf.rotation)
    same("text", ours["text"], e.dxf.text)


def check_point(e, ours):
    same_point("location", ours["location"], e.dxf.location)


CHECKS = {
    "LINE": check_line, "CIRCLE": check_circle, "ARC": check_arc, "ELLIPSE": check_ellipse,
    "LWPOLYLINE": check_lwpolyline, "POLYLINE": check_polyline, "INSERT": check_insert,
    "TEXT": check_text, "POINT": check_point,
}

THICK_KINDS = {"LINE", "CIRCLE", "ARC", "LWPOLYLINE", "POLYLINE", "TEXT", "POINT", "SOLID"}


def check_entity(doc, ours):
    handle = ours["handle"]
    e = doc.entitydb.get(handle)
    if e is None:
        raise Mismatch(f"no entity {handle} in ezdxf's view")
    same("type", ours["type"], e.dxftype())
    same("layer", ours["layer"], e.dxf.layer)
    same("colour", ours["color"], e.dxf.get("color", 256))
    if e.dxf.is_supported("extrusion"):
        same_point("extrusion", ours["extrusion"], e.dxf.get("extrusion", (0.0, 0.0, 1.0)))
    if ours["type"] in THICK_KINDS and e.dxf.is_supported("thickness"):
        same("thickness", ours["thickness"], e.dxf.get("thickness", 0.0))
    if not ours.get("other"):
        CHECKS[ours["type"]](e, ours)


def check_entities(doc, what, ours, theirs):
    same(f"{what} handles in order", [o["handle"] for o in ours], [e.dxf.handle for e in theirs])
    for o in ours:
        try:
            check_entity(doc, o)
        except Mismatch as m:
            raise Mismatch(f"{what}, {o['type']} {o['handle']}: {m}") from None


def audit_problems(doc):
    auditor = doc.audit()
    return {f"fixed: {f.message}" for f in auditor.fixes} | {f"error: {e.message}" for e in auditor.errors}


def check_file(dxf_path, json_path, source=None):
    """A drawing built here is written as R2000 (R2007 with UTF-8); one read from a file stays
    in the file's version and code page, with no more for ezdxf's audit to repair than it had."""
    ours = json.loads(pathlib.Path(json_path).read_text(encoding="utf-8"))
    doc = ezdxf.readfile(dxf_path)
    read = ezdxf.readfile(source) if source else None
    if read is None:
        same("version", "AC1021" if ours["utf8"] else "AC1015", doc.dxfversion)
        same("code page", ours["code_page"], doc.header.get("$DWGCODEPAGE"))
    else:
        same("version", read.dxfversion, doc.dxfversion)
        same("code page", read.header.get("$DWGCODEPAGE"), doc.header.get("$DWGCODEPAGE"))
    theirs = {(l.dxf.name, l.dxf.color) for l in doc.layers}
    if not any(l["name"] == "Defpoints" for l in ours["layers"]):
        theirs.discard(("Defpoints", 7))  # ezdxf adds it to every drawing it loads
    same("layers", {(l["name"], l["color"]) for l in ours["layers"]}, theirs)
    check_entities(doc, "model space", ours["modelspace"], list(doc.modelspace()))
    for block in ours["blocks"]:
        theirs = doc.blocks.get(block["name"])
        if theirs is None:
            raise Mismatch(f"no block {block['name']!r} in ezdxf's view")
        same_point(f"block {block['name']} base point", block["base_point"],
                   theirs.block.dxf.base_point)
        check_entities(doc, f"block {block['name']}", block["entities"], list(theirs))
    # Anything more the audit has to repair or cannot repair is a fault of the writer.
    problems = sorted(audit_problems(doc) - (audit_problems(read) if read else set()))
    if problems:
        raise Mismatch("audit: " + "; ".join(problems[:10]))


# Texts and layer names that a code page holds, with the bytes that lose them when read in
# the wrong one: Shift-JIS lead bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D, trail bytes that are a
# backslash, half-width katakana, NEC and IBM extensions, a user-defined character.
SHIFT_JIS_TEXTS = ["図面の寸法、高さ", "出口", "ソフト表示能力", "ｱｲｳｴｵ", "①②Ⅲ", "髙﨑", "～−＼", "\ue000", "戞"]
SHIFT_JIS_LAYERS = ["壁-外部", "寸法線", "ソ表"]
# R2007 and later hold UTF-8, characters outside the BMP included.
UTF8_TEXTS = ["日本語テキスト", "Ελληνικά and Кириллица", "emoji \U0001F600\U0001F3D7", "\U00020BB7野家", "Café €"]
UTF8_LAYERS = ["レイヤー\U0001F600", "Straße"]


def encoded_drawing(path, version, encoding, texts, layers):
    doc = ezdxf.new(version)
    doc.encoding = encoding  # ezdxf sets $DWGCODEPAGE from it
    msp = doc.modelspace()
    for i, name in enumerate(layers):
        doc.layers.add(name, color=i + 1)
        msp.add_line((0, i), (1, i), dxfattribs={"layer": name})
    for i, text in enumerate(texts):
        msp.add_text(text, dxfattribs={"insert": (0, 10 + i), "height": 1, "layer": layers[i % len(layers)]})
    doc.saveas(path)


def texts_and_layers(doc):
    return ([e.dxf.text for e in doc.modelspace().query("TEXT")],
            sorted(l.dxf.name for l in doc.layers))


def check_round_trip(source, written):
    """ezdxf reads the same texts and layer names before and after our round trip, with no
    escapes where the file's encoding holds the character."""
    same("texts and layers", texts_and_layers(ezdxf.readfile(source)),
         texts_and_layers(ezdxf.readfile(written)))
    raw = pathlib.Path(written).read_bytes()
    if b"\\U+" in raw:
        raise Mismatch("escapes in the written file: " + repr(raw[raw.index(b"\\U+") - 20:][:60]))


def main():
    fixture, samples, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    jobs = [("every-kind", ["every-kind"], None, None)]
    encoded = [("shift-jis", "R2000", "cp932", SHIFT_JIS_TEXTS, SHIFT_JIS_LAYERS),
               ("utf-8", "R2018", "cp1252", UTF8_TEXTS, UTF8_LAYERS)]
    for name, version, encoding, texts, layers in encoded:
        source = work / f"{name}.dxf"
        encoded_drawing(source, version, encoding, texts, layers)
        jobs.append((name, ["convert", str(source)], source, source))
    if samples.is_dir():
        jobs += [(p.name, ["convert", str(p)], None, p) for p in sorted(samples.glob("*.dxf"))]
    else:
        print(f"no sample folder at {samples}; checking the built drawing only")
    failed = 0
    for name, args, round_trip, source in jobs:
        dxf_path, json_path = work / f"{name}.written.dxf", work / f"{name}.json"
        try:
            subprocess.run([fixture, *args, str(dxf_path), str(json_path)], check=True)
            check_file(str(dxf_path), str(json_path), str(source) if source else None)
            if round_trip:
                check_round_trip(str(round_trip), str(dxf_path))
            print(f"ok    {name}")
        except (Mismatch, subprocess.CalledProcessError, ezdxf.DXFError) as error:
            failed += 1
            print(f"FAIL  {name}: {error}")
    print(f"{len(jobs) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

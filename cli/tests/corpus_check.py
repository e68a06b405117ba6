"""Runs every command of zelm3-cli on real drawings and checks each result against independent
readers: E_RECT against the exact extents of the selected shapes, OUTLINE against the boundary
that the shapes' union leaves around its pick point, OUTLINE-2 (at 10 and at 1 degree) against the
outer rings of the shapes' union within its chord error, and Z_ELMAR on closed lightweight
polylines against the round buffer of the polyline. For every run it also checks that no entity
of the drawing is lost (the file's ENTITIES before and after, by handle and kind, and still
readable) unless the command reported deleting it, and that what the command deleted is what it
outlined.

usage: corpus_check.py ZELM3_CLI [--corpus DIR] [--samples DIR] [--quick] [--only COMMAND]...
                       [--timeout S] [--polylines N] [--work DIR] [--verbose]

The drawings are read with ezdxf (its recover mode) and their shapes, curves to exact points, are
put together with shapely. Shapes are what the stand-in CAD draws: lines, circles, arcs, ellipses,
polylines, splines, leaders, hatch boundaries, solids, images and wipeouts (their frames) and the
contents of block references (texts have no outline). What OUTLINE-2 deleted must lie inside a
contour or on it: a text by its anchor, where every reader places it alike. The table gives per
command: runs (one per drawing; Z_ELMAR one per polyline, --polylines per drawing at most), ok,
wrong, lost, refused (the runner or the command declined the drawing), crashed, timed out, and
unchecked (ezdxf cannot read the drawing or reads other entities than the file holds, or texts
make the box or lie on a contour's edge, where every reader guesses their extents from its own
fonts); every failure is listed with its reason.
Runs outside CI: the whole corpus takes long. --quick takes a few small drawings.
Exit 1 when any run was wrong, lost shapes, crashed or timed out.
"""
import argparse
import collections
import json
import math
import numbers
import os
import pathlib
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time
import warnings

try:
    import ezdxf
    import ezdxf.bbox
    from ezdxf import recover
    from ezdxf.math import Vec3, bulge_to_arc
    import shapely.geometry as sg
    from shapely.ops import polygonize, unary_union
    from shapely.prepared import prep
    from shapely.strtree import STRtree
    from shapely.validation import make_valid
except ImportError as error:
    print(f"{error.name} is not installed (Debian packages python3-ezdxf, python3-shapely)")
    sys.exit(77)

OUTCOMES = ["ok", "wrong", "lost", "refused", "crashed", "timed out", "unchecked"]
E_RECT_TYPES = {"CIRCLE", "LINE", "LWPOLYLINE", "ARC", "INSERT", "ELLIPSE"}
OUTLINE_TYPES = {"CIRCLE", "LINE", "LWPOLYLINE", "ARC", "INSERT"}
OUTLINE2_TYPES = {"LINE", "CIRCLE", "ARC", "ELLIPSE", "LWPOLYLINE", "POLYLINE"}
TEXT_TYPES = {"TEXT", "MTEXT", "ATTRIB", "ATTDEF"}
# OUTLINE-2 counts a shape this near a contour, as a share of the selection's size, as on it:
# merging nearly collinear segments may move a contour's edge half as far from its shape.
ON_CONTOUR = 2e-5
# OUTLINE-2 takes ends this near, as a share of the selection's size, for one point, or this
# many units in the last place of the largest coordinate where that is more.
COMMAND_JOIN = 1e-12
ROUNDING_ULPS = 32
QUICK_LIMIT = 8  # corpus drawings in --quick, the smallest ones


# ---- shapes as exact pieces: segments and conic arcs C + U cos t + V sin t, in world x, y

class Conic:
    def __init__(self, centre, u, v, start, sweep, backwards=False, circle=False):
        self.c, self.u, self.v, self.start, self.sweep = Vec3(centre), Vec3(u), Vec3(v), start, sweep
        self.backwards = backwards  # travelled from the end of the sweep to its start
        self.circle = circle  # a CIRCLE entity, which OUTLINE-2 divides its own way

    def at(self, t):
        p = self.c + self.u * math.cos(t) + self.v * math.sin(t)
        return (p.x, p.y)

    def radius(self):
        return max(self.u.magnitude, self.v.magnitude)

    def widest_chord(self, degrees):
        """The largest turn that one chord of OUTLINE-2 spans on this curve at a division angle
        of `degrees`. Arcs, ellipses and bulges step by the angle; a circle has its vertices at
        1, 2 .. N times the angle, N = 360 / angle - 0.5 truncated, and its closing chord spans
        the rest of the turn (20 degrees at 10)."""
        step = math.radians(degrees)
        if not self.circle:
            return step
        n = int(2 * math.pi / step - 0.5)
        return 2 * math.pi - (n - 1) * step if n >= 1 else 2 * math.pi

    def extents(self):
        ts = [self.start, self.start + self.sweep]
        for a, b in ((self.u.x, self.v.x), (self.u.y, self.v.y)):
            if a == 0 and b == 0:
                continue
            base = math.atan2(b, a)
            for k in range(-4, 5):
                t = base + k * math.pi
                if self.start <= t <= self.start + self.sweep:
                    ts.append(t)
        return [self.at(t) for t in ts]

    def points(self, tol):
        r = self.radius()
        step = 2 * math.acos(max(-1.0, 1 - tol / r)) if r > tol else math.pi / 2
        n = max(2, math.ceil(abs(self.sweep) / min(step, math.pi / 8)) + 1)
        points = [self.at(self.start + self.sweep * i / (n - 1)) for i in range(n)]
        if self.sweep == 2 * math.pi:
            points[-1] = points[0]
        return points[::-1] if self.backwards else points


def ocs_conic(ocs, centre, radius, start, end):
    """A counter-clockwise arc in an entity's plane, in world coordinates."""
    sweep = turn(start, end)
    return Conic(ocs.to_wcs(centre), ocs.to_wcs(Vec3(radius, 0, 0)), ocs.to_wcs(Vec3(0, radius, 0)), start, sweep)


def bulge_path(ocs, vertices, closed, elevation):
    """The pieces of a polyline given as (x, y, bulge) in its plane."""
    pieces = []
    count = len(vertices) if closed else len(vertices) - 1
    for i in range(max(count, 0)):
        (x0, y0, b), (x1, y1, _) = vertices[i], vertices[(i + 1) % len(vertices)]
        p, q = Vec3(x0, y0, elevation), Vec3(x1, y1, elevation)
        if b and (x0, y0) != (x1, y1):
            centre, start, end, radius = bulge_to_arc((x0, y0), (x1, y1), b)
            arc = ocs_conic(ocs, Vec3(centre.x, centre.y, elevation), radius, start, end)
            arc.backwards = b < 0  # a clockwise bulge runs from the arc's end to its start
            pieces.append(arc)
        else:
            pieces.append((ocs.to_wcs(p), ocs.to_wcs(q)))
    if len(vertices) == 1:
        p = ocs.to_wcs(Vec3(vertices[0][0], vertices[0][1], elevation))
        pieces.append((p, p))
    return pieces


class Shapes:
    """What one entity draws: paths of exact pieces, and whether texts (whose extents every
    reader guesses differently) or unknown kinds add to it. A text's anchor, with its height, is
    the part of it that every reader places alike."""

    def __init__(self):
        self.paths, self.text_boxes, self.anchors, self.unmodelled = [], [], [], set()
        self.splines = False  # curves each reader approximates its own way


def turn(start, end):
    """The counter-clockwise sweep from start to end, as the CAD takes it: a whole turn where
    they meet or where the end lies a rounding (1e-6) past a whole turn from the start (files
    round 2π up to 6.283185308); farther past, modulo a turn. An end a rounding short of it
    (6.283185) leaves a gap: the curve is open."""
    sweep = (end - start) % (2 * math.pi)
    return 2 * math.pi if sweep == 0 or 0 <= end - start - 2 * math.pi <= 1e-6 else sweep


def ellipse_conic(e):
    major = Vec3(e.dxf.major_axis)
    minor = Vec3(e.dxf.extrusion).normalize().cross(major).normalize(major.magnitude * e.dxf.ratio)
    sweep = turn(e.dxf.start_param, e.dxf.end_param)
    return Conic(e.dxf.center, major, minor, e.dxf.start_param, sweep)


def hatch_paths(e, e_splines):
    from ezdxf.entities.boundary_paths import EdgePath, PolylinePath
    ocs, elevation, out = e.ocs(), Vec3(e.dxf.elevation).z, []
    for path in e.paths:
        if isinstance(path, PolylinePath):
            out.append(bulge_path(ocs, [(v[0], v[1], v[2]) for v in path.vertices], True, elevation))
        elif isinstance(path, EdgePath):
            pieces = []
            for edge in path.edges:
                kind = edge.type.name
                if kind == "LINE":
                    pieces.append((ocs.to_wcs(Vec3(edge.start.x, edge.start.y, elevation)),
                                   ocs.to_wcs(Vec3(edge.end.x, edge.end.y, elevation))))
                elif kind == "ARC":
                    start, end = math.radians(edge.start_angle), math.radians(edge.end_angle)
                    if not edge.ccw:
                        start, end = -end, -start
                    arc = ocs_conic(ocs, Vec3(edge.center.x, edge.center.y, elevation), edge.radius, start, end)
                    if not edge.ccw:
                        arc.v, arc.backwards = -arc.v, True
                    pieces.append(arc)
                elif kind == "ELLIPSE":
                    major = Vec3(edge.major_axis.x, edge.major_axis.y, 0)
                    minor = Vec3(-major.y, major.x, 0) * edge.ratio
                    start, end = math.radians(edge.start_param), math.radians(edge.end_param)
                    if not edge.ccw:
                        start, end, minor = -end, -start, -minor
                    sweep = (end - start) % (2 * math.pi) or 2 * math.pi
                    pieces.append(Conic(ocs.to_wcs(Vec3(edge.center.x, edge.center.y, elevation)),
                                        ocs.to_wcs(major), ocs.to_wcs(minor), start, sweep, not edge.ccw))
                elif kind == "SPLINE":
                    e_splines.append(True)
                    points = [ocs.to_wcs(Vec3(p.x, p.y, elevation)) for p in edge.construction_tool().flattening(1e-3)]
                    pieces += list(zip(points, points[1:]))
            out.append(pieces)
    return out


def shapes_of(e, out, depth=0):
    kind = e.dxftype()
    try:
        if kind == "LINE":
            out.paths.append([(Vec3(e.dxf.start), Vec3(e.dxf.end))])
        elif kind == "POINT":
            p = Vec3(e.dxf.location)
            out.paths.append([(p, p)])
        elif kind == "CIRCLE":
            circle = ocs_conic(e.ocs(), Vec3(e.dxf.center), e.dxf.radius, 0, 2 * math.pi)
            circle.circle = True
            out.paths.append([circle])
        elif kind == "ARC":
            out.paths.append([ocs_conic(e.ocs(), Vec3(e.dxf.center), e.dxf.radius, math.radians(e.dxf.start_angle),
                                        math.radians(e.dxf.end_angle))])
        elif kind == "ELLIPSE":
            out.paths.append([ellipse_conic(e)])
        elif kind == "LWPOLYLINE":
            vertices = [(x, y, b) for x, y, b in e.get_points("xyb")]
            out.paths.append(bulge_path(e.ocs(), vertices, e.closed, e.dxf.elevation))
        elif kind == "POLYLINE":
            # A spline-fit polyline shows its fit vertices, not the frame of control points (16).
            shown = [v for v in e.vertices if not v.dxf.flags & 16]
            if e.is_2d_polyline:
                vertices = [(v.dxf.location.x, v.dxf.location.y, v.dxf.bulge) for v in shown]
                out.paths.append(bulge_path(e.ocs(), vertices, e.is_closed, Vec3(e.dxf.elevation).z))
            elif e.is_3d_polyline:
                points = [Vec3(v.dxf.location) for v in shown]
                if e.is_closed and points:
                    points.append(points[0])
                out.paths.append(list(zip(points, points[1:])))
            else:
                out.unmodelled.add("POLYLINE mesh")
        elif kind == "SPLINE":
            out.splines = True
            points = [Vec3(p) for p in e.flattening(1e-4)]
            out.paths.append(list(zip(points, points[1:])))
        elif kind == "HATCH":
            splines = []
            out.paths += hatch_paths(e, splines)
            out.splines = out.splines or bool(splines)
        elif kind in ("SOLID", "TRACE", "3DFACE"):
            corners = [Vec3(e.dxf.get(f"vtx{i}")) for i in range(4) if e.dxf.hasattr(f"vtx{i}")]
            if kind != "3DFACE" and len(corners) == 4:
                corners[2], corners[3] = corners[3], corners[2]
                corners = [e.ocs().to_wcs(p) for p in corners]
            corners.append(corners[0])
            out.paths.append(list(zip(corners, corners[1:])))
        elif kind == "INSERT":
            if depth > 16:
                return
            block = e.doc.blocks.get(e.dxf.name) if e.doc else None
            inner = Shapes()
            for child in block or ():
                if child.dxftype() != "ATTDEF":  # a reference shows its attributes instead
                    shapes_of(child, inner, depth + 1)
            # A grid of references (MINSERT) places the block once per cell.
            for placed in (e.multi_insert() if e.mcount > 1 else [e]):
                moved(inner, placed.matrix44(), out)
            for attrib in e.attribs:
                shapes_of(attrib, out, depth + 1)
        elif kind == "DIMENSION":
            block = e.get_geometry_block()
            for child in block or ():
                shapes_of(child, out, depth + 1)
        elif kind == "LEADER":
            points = [Vec3(p) for p in e.vertices]
            out.paths.append(list(zip(points, points[1:])))
        elif kind in ("IMAGE", "WIPEOUT"):
            out.paths.append(image_frame(e))
        elif kind in TEXT_TYPES:
            box = ezdxf.bbox.extents([e], fast=False)
            if box.has_data:
                out.text_boxes.append(((box.extmin.x, box.extmin.y), (box.extmax.x, box.extmax.y)))
            out.anchors.append(text_anchor(e))
        else:
            out.unmodelled.add(kind)
    except Exception as error:  # a part ezdxf cannot turn into geometry
        out.unmodelled.add(f"{kind} ({type(error).__name__})")


def image_frame(e):
    """An image's or a wipeout's frame, as the CAD shows it: its clipping boundary when clipping
    is on, else the rectangle of its pixels (whose centres lie on whole pixel positions,
    counted from the top left corner)."""
    u, v, size = Vec3(e.dxf.u_pixel), Vec3(e.dxf.v_pixel), Vec3(e.dxf.image_size)
    boundary = [Vec3(p) for p in e.boundary_path] if e.dxf.get("clipping", 0) == 1 else []
    if len(boundary) < 2:
        boundary = [Vec3(-0.5, -0.5), Vec3(size.x - 0.5, size.y - 0.5)]
    if len(boundary) == 2:
        (x0, y0), (x1, y1) = (boundary[0].x, boundary[0].y), (boundary[1].x, boundary[1].y)
        boundary = [Vec3(x0, y0), Vec3(x1, y0), Vec3(x1, y1), Vec3(x0, y1)]
    origin = Vec3(e.dxf.insert) + u * 0.5 - v * 0.5
    corners = [origin + u * p.x + v * (size.y - p.y) for p in boundary]
    return list(zip(corners, corners[1:] + corners[:1]))


def text_anchor(e):
    """The point of a text that every reader places alike, and the text's height: the left end
    of a line text's baseline, the attachment point of a paragraph text. Whether a reader's box
    of the text holds it depends on the font (the ink of a top-attached paragraph starts a
    little below its attachment point), by a part of the height."""
    if e.dxftype() == "MTEXT":
        return Vec3(e.dxf.insert), e.dxf.char_height
    return e.ocs().to_wcs(Vec3(e.dxf.insert)), e.dxf.height


def moved(shapes, m, out):
    """Adds `shapes` taken through the matrix m (a block reference's placement) to `out`."""
    for path in shapes.paths:
        pieces = []
        for piece in path:
            if isinstance(piece, Conic):
                pieces.append(Conic(m.transform(piece.c), m.transform_direction(piece.u),
                                    m.transform_direction(piece.v), piece.start, piece.sweep, piece.backwards,
                                    piece.circle))
            else:
                pieces.append((m.transform(Vec3(piece[0])), m.transform(Vec3(piece[1]))))
        out.paths.append(pieces)
    for (x0, y0), (x1, y1) in shapes.text_boxes:
        corners = [m.transform(Vec3(x, y, 0)) for x, y in ((x0, y0), (x1, y0), (x1, y1), (x0, y1))]
        out.text_boxes.append(((min(c.x for c in corners), min(c.y for c in corners)),
                               (max(c.x for c in corners), max(c.y for c in corners))))
    out.anchors += [(m.transform(p), m.transform_direction(Vec3(height, 0, 0)).magnitude)
                    for p, height in shapes.anchors]
    out.unmodelled |= shapes.unmodelled
    out.splines = out.splines or shapes.splines


def xy(p):
    return (p[0], p[1]) if isinstance(p, tuple) and len(p) == 2 else (p.x, p.y)


def piece_extents(piece):
    return piece.extents() if isinstance(piece, Conic) else [xy(piece[0]), xy(piece[1])]


def box_of_points(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def geometry_box(shapes):
    points = [p for path in shapes.paths for piece in path for p in piece_extents(piece)]
    return box_of_points(points)


class EndSnap:
    """Joins ends that lie within a small distance of each other, as the CAD joins them: real
    drawings end arcs a rounding away from the lines they meet."""

    def __init__(self, tol):
        self.tol, self.cells = tol, {}

    def __call__(self, p):
        cx, cy = math.floor(p[0] / self.tol), math.floor(p[1] / self.tol)
        for i in (cx - 1, cx, cx + 1):
            for j in (cy - 1, cy, cy + 1):
                for q in self.cells.get((i, j), ()):
                    if math.hypot(p[0] - q[0], p[1] - q[1]) <= self.tol:
                        return q
        self.cells.setdefault((cx, cy), []).append(p)
        return p


def lines_of(shapes, tol, snap=None):
    """The paths as point lists, curves to points at most tol off them; with `snap`, the ends of
    every piece joined to ends met before."""
    out = []
    for path in shapes.paths:
        points = []
        for piece in path:
            chunk = piece.points(tol) if isinstance(piece, Conic) else [xy(piece[0]), xy(piece[1])]
            if snap:
                chunk[0], chunk[-1] = snap(chunk[0]), snap(chunk[-1])
            if points and points[-1] == chunk[0]:
                chunk = chunk[1:]
            points += chunk
        out.append(points)
    return out


def chord_error(shapes, degrees):
    """How far OUTLINE-2's chords at `degrees` stray from the curves of `shapes` at most."""
    return max((piece.radius() * (1 - math.cos(min(piece.widest_chord(degrees), 2 * math.pi) / 2))
                for path in shapes.paths for piece in path if isinstance(piece, Conic)), default=0.0)


def spots(shapes, tol):
    """The shapes' single points: points drawn as such and paths that shrink to one point."""
    single = [points[0] for points in lines_of(shapes, tol) if points and all(p == points[0] for p in points)]
    return [sg.Point(p) for p in single]


def linework(point_lists):
    parts = []
    for points in point_lists:
        if len(points) >= 2 and any(p != points[0] for p in points):
            parts.append(sg.LineString(points))
    return parts


# ---- a drawing as the checks see it

def raw_entities(path):
    """The entities of the file's ENTITIES section as written: (kind, handle or None, in paper
    space). Readers number entities without a handle, or with a handle used twice, anew."""
    lines = path.read_bytes().splitlines()
    found, in_entities, current = [], False, None
    for i in range(0, len(lines) - 1, 2):
        code, value = lines[i].strip(), lines[i + 1].strip()
        if code == b"2" and i >= 2 and lines[i - 2].strip() == b"0" and lines[i - 1].strip() == b"SECTION":
            in_entities = value == b"ENTITIES"
            continue
        if not in_entities:
            continue
        if code == b"0":
            if current:
                found.append(tuple(current))
            sub = value in (b"ENDSEC", b"SEQEND", b"VERTEX", b"ATTRIB")
            current = None if sub else [value.decode("ascii", "replace"), None, False]
        elif current and code == b"5" and current[1] is None:
            current[1] = value.decode("ascii", "replace").upper()
        elif current and code == b"67":
            current[2] = value == b"1"
    return found


def file_handles(entities, raw):
    """The handles the file gives the model space entities that ezdxf read, where it read the
    same kinds in the same order and every entity has a handle of its own; else ezdxf's. ezdxf
    numbers anew an entity whose handle is not where it looks (an R12 file's LINE with its
    handle after the subclass marker), so its handles may not be the file's."""
    handles = [h for _, h, _ in raw]
    model = [(kind, h) for kind, h, paper in raw if not paper]
    same = (None not in handles and len(set(handles)) == len(handles)
            and [k for k, _ in model] == [e.dxftype() for e in entities])
    return [model[i][1] if same else e.dxf.handle.upper() for i, e in enumerate(entities)]


class Drawing:
    def __init__(self, path):
        self.path = path
        self.doc, auditor = recover.readfile(str(path))
        # A block reference flat in z (scale 0) is a plain 2-D reference; ezdxf cannot turn it.
        for layout in [self.doc.modelspace(), *self.doc.blocks]:
            for insert in layout.query("INSERT"):
                if insert.dxf.get("zscale", 1) == 0:
                    insert.dxf.zscale = 1
        self.raw = raw_entities(path)
        handles = [h for _, h, _ in self.raw]
        self.has_handles = None not in handles and len(set(handles)) == len(handles)
        self.entities = list(self.doc.modelspace())
        model = [(kind, h) for kind, h, paper in self.raw if not paper]
        kinds = [e.dxftype() for e in self.entities]
        # ezdxf leaves out what it takes for part of another entity (an MTEXT's frame) or cannot read.
        self.readers_differ = None
        if sorted(k for k, _ in model) != sorted(kinds):
            extra = collections.Counter(k for k, _ in model) - collections.Counter(kinds)
            fewer = collections.Counter(kinds) - collections.Counter(k for k, _ in model)
            self.readers_differ = (f"the file holds {len(model)} model space entities, ezdxf reads {len(kinds)}"
                                   f" ({dict(extra) or ''}{' / ' if extra and fewer else ''}{dict(fewer) or ''})")
        self.key = {id(e): h for e, h in zip(self.entities, file_handles(self.entities, self.raw))}
        self.handles = {self.key[id(e)]: e.dxftype() for e in self.entities}
        self.shapes = {}
        for e in self.entities:
            s = Shapes()
            shapes_of(e, s)
            self.shapes[self.key[id(e)]] = s
        boxes = [b for b in (geometry_box(s) for s in self.shapes.values()) if b]
        all_box = (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes),
                   max(b[3] for b in boxes)) if boxes else (0, 0, 1, 1)
        self.size = max(all_box[2] - all_box[0], all_box[3] - all_box[1], 1e-9)
        self.reach = max(abs(c) for c in all_box)
        # Curves to points 1e-6 of the drawing off them, and never finer than its coordinates hold.
        self.tol = max(1e-6 * self.size, 1e-12 * self.reach)
        # Ends this close are one point, as the CAD rounds them (a gap in the data stays a gap).
        self.join = max(1e-9 * self.size, 1e-13 * self.reach)

    def of_types(self, types):
        return [e for e in self.entities if e.dxftype() in types]


def unite(boxes):
    boxes = [b for b in boxes if b]
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def ring_of_entity(entity, tol):
    """A closed boundary entity's ring as a shapely polygon, valid or not."""
    s = Shapes()
    shapes_of(entity, s)
    lines = lines_of(s, tol)
    if not lines or len(lines[0]) < 3:
        return None
    return sg.Polygon(lines[0])


def polygon_of_entity(entity, tol):
    """A closed boundary entity as a shapely polygon."""
    polygon = ring_of_entity(entity, tol)
    if polygon is None or polygon.is_valid:
        return polygon
    # A boundary that touches itself falls apart into pieces: the largest is its outline.
    return max(getattr(polygon.buffer(0), "geoms", [polygon.buffer(0)]), key=lambda p: p.area)


def region_of_entity(entity, tol):
    """All that a closed boundary entity encloses: where its ring touches itself, every piece."""
    polygon = ring_of_entity(entity, tol)
    return polygon if polygon is None or polygon.is_valid else make_valid(polygon)


def flat_polygons(geometry):
    """The polygons of a geometry, also those inside collections of collections."""
    if geometry.geom_type == "Polygon":
        return [geometry]
    return [p for part in getattr(geometry, "geoms", []) for p in flat_polygons(part)]


def ring_distance(a, b):
    """Hausdorff distance of two polygons' outer rings."""
    return sg.LineString(a.exterior.coords).hausdorff_distance(sg.LineString(b.exterior.coords))


# ---- running the runner

class Run:
    pass


def run_cli(cli, drawing, command, args, work, timeout):
    out_dir = pathlib.Path(tempfile.mkdtemp(dir=work, prefix="run-"))
    argv = [cli, "run", command, "--drawing", str(pathlib.Path(drawing).absolute()), *args, "--out",
            str(out_dir / "out.dxf"), "--json"]
    r = Run()
    r.argv, r.out_dir = argv, out_dir
    with open(out_dir / "stdout", "wb") as so, open(out_dir / "stderr", "wb") as se:
        start = time.monotonic()
        proc = subprocess.Popen(argv, stdout=so, stderr=se, cwd=out_dir, start_new_session=True)
        timer = threading.Timer(timeout, lambda: os.killpg(proc.pid, signal.SIGKILL))
        timer.start()
        proc.wait()
        timer.cancel()
        r.elapsed = time.monotonic() - start
    r.code = proc.returncode
    r.hung = r.elapsed >= timeout
    r.stderr = (out_dir / "stderr").read_bytes()
    r.crashed = not r.hung and (r.code < 0 or r.code > 3 or b"Sanitizer" in r.stderr or b"runtime error:" in r.stderr)
    r.report = None
    if r.code == 0:
        try:
            r.report = json.loads((out_dir / "stdout").read_text())
        except ValueError:
            r.crashed = True
    r.out = out_dir / "out.dxf"
    return r


class Verdict(Exception):
    def __init__(self, outcome, reason):
        super().__init__(reason)
        self.outcome, self.reason = outcome, reason


def fail(reason):
    raise Verdict("wrong", reason)


def first_outcome(r):
    """The outcomes that need no reference: a crash, a hang, a refusal."""
    if r.hung:
        raise Verdict("timed out", f"no end within {r.elapsed:.0f} s")
    if r.crashed:
        tail = r.stderr.decode("utf-8", "replace").strip().splitlines()[-1:] or [f"exit {r.code}"]
        raise Verdict("crashed", f"exit {r.code}: {tail[0][:160]}")
    if r.code != 0:
        raise Verdict("refused", r.stderr.decode("utf-8", "replace").strip()[:200])


def after_run(drawing, r):
    """Reads the output; raises lost when an entity went that the command did not delete."""
    out, _ = recover.readfile(str(r.out))
    raw = raw_entities(r.out)
    entities = list(out.modelspace())
    after = dict(zip(file_handles(entities, raw), entities))
    deleted = {h.upper() for h in r.report["deleted"]}
    created = {c["handle"].upper() for c in r.report["created"]}
    before = {h: kind for kind, h, _ in drawing.raw}
    written = {h: kind for kind, h, _ in raw}
    if drawing.has_handles:
        lost = [f"{h} {t}" for h, t in before.items() if h not in written and h not in deleted]
        changed = [f"{h} {t}->{written[h]}" for h, t in before.items() if h in written and written[h] != t]
        # Written but no longer readable: an entity whose objects did not come along.
        lost += [f"{h} {t} (unreadable)" for h, t in drawing.handles.items() if h in written and h not in after]
    else:  # by kind and number: every reader numbers such entities anew, the created ones last
        kept = collections.Counter(kind for kind, _, _ in raw[:len(raw) - len(created)])
        original = collections.Counter(kind for kind, _, _ in drawing.raw)
        missing = original - kept
        lost = [f"{n} {t}" for t, n in missing.items()] if sum(missing.values()) != len(deleted) else []
        changed = [f"{n} {t} more" for t, n in (kept - original).items()]
    r.lost = None
    if lost or changed:
        r.lost = (f"{len(lost)} gone without being deleted ({', '.join(lost[:4])})"
                  + (f", {len(changed)} changed kind ({', '.join(changed[:3])})" if changed else ""))
    if not drawing.has_handles:
        return entities[len(entities) - len(created):] if created else [], deleted
    return [after[h] for h in created if h in after], deleted


def messages(r):
    return [m["text"] for m in r.report["messages"]]


# ---- the checks, one per command

def without_extents(r, selected, measured, changed):
    """E_RECT's and OUTLINE's ends without a box: with nothing selected nothing happens; with
    nothing that has extents a message says so. None when there is a box to work on."""
    if not selected:
        if changed:
            fail("changed the drawing with nothing selected")
        return "nothing to select"
    if not measured:
        if changed:
            fail("changed the drawing although no selected shape has extents")
        if not messages(r):
            fail("no message although no selected shape has extents")
        return "no extents: message"
    if r.report["error"]:
        fail(f"ended early: {r.report['error']}")
    return None


def polyline_points(e):
    """The vertices of a lightweight polyline, or of a 2D polyline (the form a new polyline takes
    in an R12 drawing)."""
    if e.dxftype() == "LWPOLYLINE":
        return [(x, y) for x, y in e.get_points("xy")]
    return [(v.x, v.y) for v in e.points()]


def is_polyline(e):
    return e.dxftype() == "LWPOLYLINE" or (e.dxftype() == "POLYLINE" and e.is_2d_polyline)


def check_erect(drawing, r):
    first_outcome(r)
    made, deleted = after_run(drawing, r)
    if deleted:
        fail(f"deleted {len(deleted)} entities")
    selected = drawing.of_types(E_RECT_TYPES)
    boxes = [geometry_box(drawing.shapes[drawing.key[id(e)]]) for e in selected]
    texts = [b for e in selected for b in drawing.shapes[drawing.key[id(e)]].text_boxes]
    box = unite(boxes)
    note = without_extents(r, selected, box is not None or texts, made)
    if note:
        return note
    if len(made) != 1 or not is_polyline(made[0]):
        fail(f"made {[e.dxftype() for e in made]} instead of one rectangle")
    corners = polyline_points(made[0])
    got = box_of_points(corners)
    if len(corners) != 4 or not (made[0].closed if made[0].dxftype() == "LWPOLYLINE" else made[0].is_closed):
        fail(f"not a closed rectangle: {corners}")
    tight = 1e-9 * max(drawing.size, drawing.reach) + 1e-12
    with_texts = unite([box] + [(a[0], a[1], b[0], b[1]) for a, b in texts])
    by_texts = []
    for side, name in enumerate(("min x", "min y", "max x", "max y")):
        exact = box[side] if box else None
        if exact is not None and abs(got[side] - exact) <= tight:
            continue
        beyond = exact is None or (got[side] < exact if side < 2 else got[side] > exact)
        if texts and beyond:
            # Texts stand out of the shapes by what each reader guesses for a font.
            by_texts.append(f"{name} {got[side]:.6g} by the stand-in's font, {with_texts[side]:.6g} by ezdxf's")
            continue
        fail(f"{name} {got[side]!r} where the shapes give {exact!r}")
    if by_texts:
        raise Verdict("unchecked", "texts make the box: " + "; ".join(by_texts))
    return None


def outline_expectation(drawing):
    """The boundary OUTLINE keeps: the largest island around its pick point, or None."""
    selected = [e for e in drawing.of_types(OUTLINE_TYPES) if geometry_box(drawing.shapes[drawing.key[id(e)]])]
    box = unite(geometry_box(drawing.shapes[drawing.key[id(e)]]) for e in selected)
    if box is None:
        return selected, None, None
    dx, dy = box[2] - box[0], box[3] - box[1]
    frame = (box[0] - 0.05 * dx, box[1] - 0.05 * dy, box[2] + 0.05 * dx, box[3] + 0.05 * dy)
    pick = sg.Point(box[0] - 0.025 * dx, box[1] - 0.025 * dy)
    ring = sg.Polygon([(frame[0], frame[1]), (frame[2], frame[1]), (frame[2], frame[3]), (frame[0], frame[3])])
    window = prep(ring)
    fence = prep(ring.exterior)
    parts = [ring.exterior]
    snap = EndSnap(drawing.join)
    splines = False
    for h, shapes in drawing.shapes.items():
        lines = linework(lines_of(shapes, drawing.tol, snap))
        if not lines:
            continue
        whole = sg.MultiLineString(lines) if len(lines) > 1 else lines[0]
        if fence.intersects(whole) or not window.intersects(whole):
            continue  # erased for the boundary command, or out of its view
        parts += lines
        splines = splines or shapes.splines
    drawing.outline_splines = splines
    if dx == 0 or dy == 0:
        return selected, box, []
    faces = list(polygonize(unary_union(parts)))
    around = [f for f in faces if f.contains(pick)]
    if not around:
        return selected, box, []
    frame_area = (frame[2] - frame[0]) * (frame[3] - frame[1])
    islands = [sg.Polygon(hole) for hole in around[0].interiors]
    islands = [i for i in islands if i.area < frame_area * (1 - 1e-6)]
    return selected, box, sorted(islands, key=lambda p: -p.area)


def check_outline(drawing, r):
    first_outcome(r)
    made, deleted = after_run(drawing, r)
    selected, box, islands = outline_expectation(drawing)
    selected_handles = {drawing.key[id(e)] for e in drawing.of_types(OUTLINE_TYPES)}
    if drawing.has_handles and deleted - selected_handles:
        fail(f"deleted {len(deleted - selected_handles)} unselected entities")
    texts = [((a[0], a[1], b[0], b[1])) for e in drawing.of_types(OUTLINE_TYPES)
             for a, b in drawing.shapes[drawing.key[id(e)]].text_boxes]
    if texts and unite([box] + texts) != box:
        raise Verdict("unchecked", "texts make the box around the selection: readers measure fonts differently")
    note = without_extents(r, drawing.of_types(OUTLINE_TYPES), box is not None, made or deleted)
    if note:
        return note
    if not islands:
        if deleted:
            fail(f"no outline to make, yet {len(deleted)} shapes deleted")
        if made:
            fail(f"no outline to make, yet {len(made)} boundaries left")
        return "no closed outline"
    if len(made) != 1:
        fail(f"left {len(made)} boundaries instead of one outline of area {islands[0].area:.6g}")
    polygon = polygon_of_entity(made[0], drawing.tol)
    if polygon is None:
        fail(f"left a {made[0].dxftype()} that is no closed outline")
    tol = 10 * drawing.tol + 1e-9 * drawing.reach
    if drawing.outline_splines:
        tol += 1e-3 * drawing.size  # the boundary follows the CAD's own points on a spline
    best = min(islands, key=lambda i: ring_distance(i, polygon))
    distance = ring_distance(best, polygon)
    if distance > tol:
        fail(f"outline of area {polygon.area:.6g} is {distance:.3g} off the union's island of area "
             f"{islands[0].area:.6g}")
    if best is not islands[0] and islands[0].area - best.area > tol * best.length:
        fail(f"kept an island of area {best.area:.6g}, not the largest ({islands[0].area:.6g})")
    # The selection goes with the outline; what lies outside it was not outlined. The outline is
    # all of its ring, also the pieces beyond a point where the ring touches itself.
    inside = prep(region_of_entity(made[0], drawing.tol).buffer(tol))
    outside = []
    for h in deleted if drawing.has_handles else ():
        lines = linework(lines_of(drawing.shapes.get(h, Shapes()), drawing.tol))
        if h not in drawing.shapes or lines and not all(inside.contains(line) for line in lines):
            outside.append(h)
    if outside:
        fail(f"deleted {len(outside)} of {len(deleted)} selected shapes outside the kept outline "
             f"({', '.join(sorted(outside)[:4])})")
    return None


def check_outline2(drawing, r, degrees):
    first_outcome(r)
    made, deleted = after_run(drawing, r)
    entities = drawing.of_types(OUTLINE2_TYPES)
    shown = messages(r)
    if any("小さすぎ" in m for m in shown):
        raise Verdict("refused", shown[0])
    if r.report["error"]:
        fail(f"ended early: {r.report['error']}")
    lines = []
    chord = 0.0
    box = unite(geometry_box(drawing.shapes[drawing.key[id(e)]]) for e in entities)
    size = max(box[2] - box[0], box[3] - box[1]) if box else 0.0
    # The command takes ends for one point only this close: ends further apart leave a gap.
    snap = EndSnap(max(COMMAND_JOIN * size, ROUNDING_ULPS * sys.float_info.epsilon * drawing.reach))
    for e in entities:
        shapes = drawing.shapes[drawing.key[id(e)]]
        lines += linework(lines_of(shapes, drawing.tol, snap))
        chord = max(chord, chord_error(shapes, degrees))
    faces = list(polygonize(unary_union(lines))) if lines else []
    union = unary_union([sg.Polygon(f.exterior) for f in faces]) if faces else sg.Polygon()
    expected = list(union.geoms) if hasattr(union, "geoms") else ([union] if not union.is_empty else [])
    tol = chord + 10 * drawing.tol + 1e-9 * drawing.reach
    # Rings smaller than the chord error can vanish into their chords.
    expected = [p for p in expected if p.area > 0 and (p.length / 4) > 2 * tol]
    contours = [e for e in made if is_polyline(e)]
    polygons = []
    # The command takes points this close for one; so do its contours where they pass a point
    # twice (out along a bridge and back), else the rounding between the two passes would make
    # a sliver of the bridge.
    vertex = EndSnap(drawing.join)
    contour_points = []
    for c in contours:
        points = [vertex(p) for p in polyline_points(c)]
        if len(points) < 3:
            fail(f"a contour of {len(points)} vertices")
        contour_points.append(points)
        # A contour through a point where two rings touch is both rings, as the union has them;
        # one that runs out along a bridge and back is the rings at either end.
        # Pieces below the chord error, as the rings above: a loop where a line crosses itself
        # within a rounding is no outline of its own.
        polygons += [q for q in flat_polygons(make_valid(sg.Polygon(points))) if q.area > 0 and q.length / 4 > 2 * tol]
    unmatched = []
    for p in expected:
        near = [q for q in polygons if q.envelope.buffer(tol).intersects(p.envelope)]
        if not any(ring_distance(p, q) <= tol for q in near):
            unmatched.append(p)
    extra = []
    for q in polygons:
        near = [p for p in expected if q.envelope.buffer(tol).intersects(p.envelope)]
        if not any(ring_distance(p, q) <= tol for p in near):
            extra.append(q)
    if unmatched or extra:
        worst = max(unmatched, key=lambda p: p.area, default=None)
        fail(f"{len(polygons)} contours for {len(expected)} outer rings (chord error {chord:.3g}): "
             f"{len(unmatched)} rings unmatched" + (f" (largest area {worst.area:.6g})" if worst else "")
             + f", {len(extra)} contours matching no ring"
             + (f" (areas {', '.join(f'{q.area:.6g}' for q in extra[:3])})" if extra else ""))
    if deleted and drawing.has_handles:
        # What lies inside a drawn contour or on it: the regions it encloses and the contour
        # itself, also where it runs out along a bridge and back.
        rings = [sg.LineString(points + points[:1]) for points in contour_points]
        near = max(tol, ON_CONTOUR * size)
        drawn = unary_union(polygons + rings)
        cover = prep(drawn.buffer(near)) if rings else None
        loose, texts = [], []
        kinds = {h: kind for kind, h, _ in drawing.raw}
        for h in deleted:
            shapes = drawing.shapes.get(h, Shapes())
            parts = linework(lines_of(shapes, drawing.tol)) + spots(shapes, drawing.tol)
            anchors = [(sg.Point(p.x, p.y), height) for p, height in shapes.anchors]
            if not parts and not anchors or cover is None or not all(cover.contains(x) for x in parts):
                loose.append(f"{h} {kinds.get(h, '?')}")
            elif not all(cover.contains(p) for p, _ in anchors):
                # Within a text's height of a contour the text may lie on it or not, as the font has it.
                if all(drawn.distance(p) <= near + height for p, height in anchors):
                    texts.append(f"{h} {kinds.get(h, '?')}")
                else:
                    loose.append(f"{h} {kinds.get(h, '?')}")
        if loose:
            fail(f"deleted {len(loose)} of {len(deleted)} shapes that no contour covers ({', '.join(loose[:4])})")
        if texts:
            raise Verdict("unchecked", f"deleted {len(texts)} texts less than their height outside the contours "
                          f"({', '.join(texts[:4])}): readers measure fonts differently")
    return None


def closed_polylines(drawing, seed):
    """Closed lightweight polylines in the drawing's plane that bound a simple region: the largest
    first, then the others in a random order."""
    found = []
    for e in drawing.of_types({"LWPOLYLINE"}):
        if not e.closed or len(e) < 3 or not Vec3(e.dxf.extrusion).isclose(Vec3(0, 0, 1)):
            continue
        lines = lines_of(drawing.shapes[drawing.key[id(e)]], drawing.tol)
        if not lines or len(lines[0]) < 4:
            continue
        polygon = sg.Polygon(lines[0])
        if polygon.is_valid and polygon.area > 0:
            found.append((e, polygon))
    found.sort(key=lambda f: -f[1].area)
    rest = found[1:]
    random.Random(seed).shuffle(rest)
    return found[:1] + rest


def pick_point(drawing, entity):
    """A point on the polyline, at the middle of one of its sides, where no other shape lies
    near enough to be picked instead (a hatch along it, a line on it); None where there is none."""
    handle = drawing.key[id(entity)]
    if not hasattr(drawing, "line_index"):
        owned = [(line, k) for k, s in drawing.shapes.items() for line in linework(lines_of(s, drawing.tol))]
        lines = [line for line, _ in owned]
        with warnings.catch_warnings():  # shapely 1.8 warns of 2.0's STRtree, which answers indices
            warnings.simplefilter("ignore")
            drawing.line_index = (STRtree(lines), lines, {id(line): k for line, k in owned})
    tree, lines, owner = drawing.line_index

    def near(geometry):
        return [lines[i] if isinstance(i, numbers.Integral) else i for i in tree.query(geometry)]

    reach = 1e-3 * drawing.size
    points = list(entity.get_points("xyb"))
    candidates = []
    for i, (x0, y0, b) in enumerate(points):
        x1, y1, _ = points[(i + 1) % len(points)]
        if b == 0:
            candidates.append((math.hypot(x1 - x0, y1 - y0), ((x0 + x1) / 2, (y0 + y1) / 2)))
        elif (x0, y0) != (x1, y1):
            centre, start, end, radius = bulge_to_arc((x0, y0), (x1, y1), b)
            middle = start + ((end - start) % (2 * math.pi)) / 2
            candidates.append((radius, (centre.x + radius * math.cos(middle), centre.y + radius * math.sin(middle))))
    for _, point in sorted(candidates, reverse=True):
        spot = sg.Point(point)
        if not any(owner[id(line)] != handle and line.distance(spot) <= reach for line in near(spot.buffer(reach))):
            return point
    return None


def z_elmar_distance(polygon):
    x0, y0, x1, y1 = polygon.bounds
    d = 0.05 * min(x1 - x0, y1 - y0)
    return float(f"{d:.3g}")


def check_zelmar(drawing, r, entity, polygon, distance):
    first_outcome(r)
    made, deleted = after_run(drawing, r)
    handle = drawing.key[id(entity)]
    if deleted:
        fail(f"deleted {len(deleted)} entities of the drawing")
    if r.report["error"]:
        fail(f"ended early: {r.report['error']}")
    expected = polygon.buffer(distance, resolution=256)
    tol = distance * (1 - math.cos(math.pi / 1024)) + 10 * drawing.tol + 1e-9 * drawing.reach
    if len(made) != 1:
        fail(f"polyline {handle}: left {[e.dxftype() for e in made]} instead of one outline")
    outline = polygon_of_entity(made[0], drawing.tol)
    if outline is None:
        fail(f"polyline {handle}: left a {made[0].dxftype()} that is no closed outline")
    # Other shapes near the result join the CAD's boundary; only alone must it be the buffer.
    x0, y0, x1, y1 = expected.bounds
    w, h = x1 - x0, y1 - y0
    frame = sg.box(x0 - 0.05 * w, y0 - 0.05 * h, x1 + 0.05 * w, y1 + 0.05 * h)
    others = [line for k, s in drawing.shapes.items() if k != handle for line in linework(lines_of(s, drawing.tol))]
    alone = not any(frame.intersects(line) for line in others)
    if alone:
        distance_off = ring_distance(expected, outline)
        if distance_off > tol:
            fail(f"polyline {handle} at {distance}: outline of area {outline.area:.6g} is {distance_off:.3g} "
                 f"off the round buffer of area {expected.area:.6g}")
    elif not outline.buffer(tol).contains(expected):
        fail(f"polyline {handle} at {distance}: the outline (area {outline.area:.6g}) does not hold the round "
             f"buffer (area {expected.area:.6g})")
    return None


# ---- the sweep

def drawings_to_check(args):
    corpus = sorted(pathlib.Path(args.corpus).glob("*.dxf")) if args.corpus else []
    samples = sorted(pathlib.Path(args.samples).glob("*.dxf")) if args.samples else []
    if args.quick:
        corpus = sorted(corpus, key=lambda p: p.stat().st_size)[:QUICK_LIMIT]
        samples = sorted(samples, key=lambda p: p.stat().st_size)[:3]
    return corpus + samples


def main():
    here = pathlib.Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("cli")
    parser.add_argument("--corpus", default=os.environ.get("ZELM_DXF_CORPUS", here.parent / "shared" / "dxf-corpus"))
    parser.add_argument("--samples", default=here.parent / "shared" / "dxf-samples")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--only", action="append", choices=["E_RECT", "OUTLINE", "OUTLINE-2", "Z_ELMAR"])
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--polylines", type=int, default=2, help="Z_ELMAR runs per drawing")
    parser.add_argument("--work")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    args.cli = str(pathlib.Path(args.cli).absolute())  # each run starts in its own folder
    for folder in (args.corpus, args.samples):
        if folder and not pathlib.Path(folder).is_dir():
            print(f"no drawings at {folder}")
            sys.exit(77)
    only = set(args.only or ["E_RECT", "OUTLINE", "OUTLINE-2", "Z_ELMAR"])
    work = pathlib.Path(args.work or tempfile.mkdtemp(prefix="corpus-check-"))
    work.mkdir(parents=True, exist_ok=True)

    table = collections.OrderedDict((name, collections.Counter()) for name in
                                    ("E_RECT", "OUTLINE", "OUTLINE-2 10°", "OUTLINE-2 1°", "Z_ELMAR"))
    failures = []
    started = time.monotonic()

    def record(row, path, outcome, reason, elapsed):
        table[row]["run"] += 1
        table[row][outcome] += 1
        if outcome != "ok":
            failures.append((row, path.name, outcome, reason))
        if args.verbose or outcome != "ok":
            print(f"  {row:14} {outcome:9} {elapsed:6.1f}s {path.name}: {reason or ''}", flush=True)

    for path in drawings_to_check(args):
        print(f"{path.name}", flush=True)
        try:
            drawing = Drawing(path)
            reading_error = None
        except Exception as error:
            drawing, reading_error = None, f"ezdxf: {type(error).__name__}: {str(error)[:120]}"
        runs = []
        if "E_RECT" in only:
            runs.append(("E_RECT", "E_RECT", ["--input", "select all"], check_erect))
        if "OUTLINE" in only:
            runs.append(("OUTLINE", "OUTLINE", ["--input", "select all"], check_outline))
        if "OUTLINE-2" in only:
            for degrees in (10, 1):
                runs.append((f"OUTLINE-2 {degrees}°", "OUTLINE-2", ["--input", "select all", "--deg", str(degrees)],
                             lambda d, r, deg=degrees: check_outline2(d, r, deg)))
        if "Z_ELMAR" in only and drawing is not None:
            picked = 0
            for entity, polygon in closed_polylines(drawing, path.name):
                if picked == args.polylines:
                    break
                point = pick_point(drawing, entity)
                if point is None:
                    continue  # every side lies on or beside another shape: a pick cannot tell them
                picked += 1
                distance = z_elmar_distance(polygon)
                x, y = point
                runs.append(("Z_ELMAR", "Z_ELMAR", ["--input", f"pick {x!r},{y!r}", "--dist", repr(distance)],
                             lambda d, r, e=entity, p=polygon, dist=distance: check_zelmar(d, r, e, p, dist)))
        for row, command, cli_args, check in runs:
            r = run_cli(args.cli, path, command, cli_args, work, args.timeout)
            try:
                if drawing is None:
                    first_outcome(r)
                    raise Verdict("unchecked", reading_error)
                note = check(drawing, r)
                outcome, reason = "ok", note
            except Verdict as verdict:
                outcome, reason = verdict.outcome, verdict.reason
                if outcome == "wrong" and drawing.readers_differ:
                    outcome, reason = "unchecked", f"{drawing.readers_differ}; {reason}"
            except Exception as error:  # the check itself failed on this drawing
                outcome, reason = "unchecked", f"check failed: {type(error).__name__}: {str(error)[:160]}"
            # What went missing in the drawing counts unless the result is wrong already.
            lost = getattr(r, "lost", None)
            if lost and outcome in ("ok", "unchecked"):
                outcome, reason = "lost", lost + (f" (result: {reason})" if reason else "")
            elif lost and outcome == "wrong":
                reason += f"; also {lost}"
            record(row, path, outcome, reason, r.elapsed)
            if outcome in ("ok", "refused", "unchecked"):
                for f in r.out_dir.iterdir():
                    f.unlink()
                r.out_dir.rmdir()

    print()
    header = ["command", "runs"] + OUTCOMES
    print(" | ".join(header))
    print(" | ".join("---" for _ in header))
    for row, counts in table.items():
        print(" | ".join([row, str(counts["run"])] + [str(counts[o]) for o in OUTCOMES]))
    print(f"\n{len(failures)} failures, {time.monotonic() - started:.0f} s; outputs of failed runs in {work}")
    for row, name, outcome, reason in failures:
        print(f"- {row}: {name}: {outcome}: {reason}")
    bad = any(o in ("wrong", "lost", "crashed", "timed out") for _, _, o, _ in failures)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()

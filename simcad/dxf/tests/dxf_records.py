"""A drawing written back against the drawing read, record by record, as ezdxf's tag loader
reads both files (ASCII or binary): the header variables, the classes, every table entry,
every block with its entities, every entity of model and paper space with all its groups
(extended data and application data included) and the objects must be the same, but for the
changes a command made: entities deleted, entities created, and groups of entities changed.

Values compare by type: numbers by their bits (a float read back must be the float read),
handles and binary data without regard to letter case, texts as they are.
"""
import difflib
import pathlib

import ezdxf
from ezdxf.filemanagement import dxf_file_info
from ezdxf.lldxf import tagger, types

BINARY_SENTINEL = b"AutoCAD Binary DXF\r\n\x1a\x00"
SEQUENCE_MEMBERS = {"VERTEX", "ATTRIB", "SEQEND"}
# Entries a writer may add to a table so that what a command created resolves.
ADDABLE_ENTRIES = {"LAYER", "LTYPE", "STYLE", "APPID", "DIMSTYLE", "BLOCK_RECORD"}


def load_tags(path):
    data = pathlib.Path(path).read_bytes()
    if data.startswith(BINARY_SENTINEL):
        return list(tagger.binary_tags_loader(data))
    info = dxf_file_info(str(path))
    with open(path, encoding=info.encoding, errors="surrogateescape") as stream:
        return list(tagger.ascii_tags_loader(stream))


def typed(code, value):
    if isinstance(value, bytes):
        return value.hex().upper()
    caster = types.TYPE_TABLE.get(code)
    try:
        if caster is float:
            return float(value).hex()
        if caster is int:
            return int(value)
    except (TypeError, ValueError):
        return value
    if code in types.HEX_HANDLE_CODES or code in types.BINARY_DATA:
        return value.strip().upper()
    return value


class Drawing:
    """A file as its sections of records; a record is a tuple of (code, value) pairs."""

    def __init__(self, path):
        self.path = path
        self.header = []  # (name, values) in file order
        self.sections = {}  # name -> records
        section = None
        record = None
        for tag in load_tags(path):
            code, value = tag.code, typed(tag.code, tag.value)
            if code == 0:
                if record is not None and section is not None:
                    self.sections[section].append(tuple(record))
                record = [(0, value)]
                if value == "ENDSEC":
                    section, record = None, None
                elif value == "EOF":
                    break
                continue
            if record is None:
                continue  # a group before the first record: no part of any section
            if record == [(0, "SECTION")] and code == 2:
                section = value
                self.sections.setdefault(section, [])
                record = None if section != "HEADER" else record
                continue
            record.append((code, value))
        self.header = self._variables(self.sections.get("HEADER", []))

    @staticmethod
    def _variables(records):
        variables = []
        for record in records:
            for code, value in record[1:]:
                if code == 9:
                    variables.append((value, []))
                elif variables:
                    variables[-1][1].append((code, value))
        return variables

    def records(self, name):
        return [r for r in self.sections.get(name, []) if r[0] != (0, "SECTION")]

    def tables(self):
        """table name -> (head, {entry key: entry}) with entries keyed by type and name."""
        tables, current = {}, None
        for record in self.records("TABLES"):
            kind = record[0][1]
            if kind == "TABLE":
                name = next((v for c, v in record if c == 2), "")
                current = (record, {})
                tables[name] = current
            elif kind != "ENDTAB" and current is not None:
                name = next((v for c, v in record if c == 2), "")
                current[1][(kind, str(name).upper())] = record
        return tables

    def blocks(self):
        """block name -> list of records from its BLOCK to its ENDBLK."""
        blocks, current = {}, None
        for record in self.records("BLOCKS"):
            if record[0][1] == "BLOCK":
                name = next((v for c, v in record if c == 2), "")
                current = blocks.setdefault(name, [])
            if current is not None:
                current.append(record)
        return blocks

    def entities(self):
        """Each entity with the records of its sequence, in file order."""
        groups = []
        for record in self.records("ENTITIES"):
            if record[0][1] in SEQUENCE_MEMBERS and groups:
                groups[-1] = groups[-1] + (record,)
            else:
                groups.append((record,))
        return groups

    def repaired_handles(self):
        """Handles that more than one record has: a reader gives the later ones new handles."""
        seen, repeated = set(), set()
        for name, records in self.sections.items():
            for record in records:
                for code, value in record:
                    if code == 5 and name != "HEADER":
                        (repeated if value in seen else seen).add(value)
        return repeated

    def highest_handle(self):
        highest = 0
        for name, records in self.sections.items():
            if name == "HEADER":
                continue
            for record in records:
                for code, value in record:
                    if code in (5, 105):
                        try:
                            highest = max(highest, int(value, 16))
                        except ValueError:
                            pass
        return highest


def handle_of(entity):
    return next((v for c, v in entity[0] if c == 5), None)


def type_of(entity):
    return entity[0][0][1]


def without(entity, codes):
    return tuple(tuple(g for g in record if g[0] not in codes) for record in entity)


def first_difference(a, b):
    for ra, rb in zip(a, b):
        for ga, gb in zip(ra, rb):
            if ga != gb:
                return f"{ga} became {gb}"
        if len(ra) != len(rb):
            return f"{len(ra)} groups became {len(rb)}"
    return f"{len(a)} records became {len(b)}"


class Comparison:
    """Problems found between the drawing read and the drawing written, by part."""

    def __init__(self, source, written, changes):
        self.problems = []  # (part, text)
        a, b = Drawing(source), Drawing(written)
        self._header(a, b)
        for name in sorted(set(a.sections) | set(b.sections)):
            if name in ("HEADER", "TABLES", "BLOCKS", "ENTITIES"):
                continue
            if a.records(name) != b.records(name):
                self._problem(name.lower(), f"section {name}: " + first_difference(a.records(name), b.records(name)))
        self._tables(a, b)
        self._blocks(a, b)
        self._entities(a, b, changes)

    def _problem(self, part, text):
        self.problems.append((part, text))

    def _header(self, a, b):
        seed_b = next((v for n, v in b.header if n == "$HANDSEED"), None)
        if seed_b is not None:
            seed = int(seed_b[0][1], 16) if seed_b else 0
            if seed <= b.highest_handle():
                self._problem("header", f"$HANDSEED {seed:X} is not above the highest handle {b.highest_handle():X}")
        ha = [(n, v) for n, v in a.header if n != "$HANDSEED"]
        hb = [(n, v) for n, v in b.header if n != "$HANDSEED"]
        if ha != hb:
            lost = [n for n, v in ha if (n, v) not in hb]
            added = [n for n, v in hb if (n, v) not in ha]
            self._problem("header", f"header variables lost or changed: {lost[:5]}, added: {added[:5]}")

    def _tables(self, a, b):
        ta, tb = a.tables(), b.tables()
        for name in sorted(set(ta) | set(tb), key=str):
            if name not in tb:
                self._problem("tables", f"table {name} lost")
                continue
            entries_a = ta.get(name, ((), {}))[1]
            head_b, entries_b = tb[name]
            for key, entry in entries_a.items():
                if entries_b.get(key) != entry:
                    what = "lost" if key not in entries_b else first_difference((entry,), (entries_b[key],))
                    self._problem("tables", f"{key[0]} {key[1]!r}: {what}")
            added = [key for key in entries_b if key not in entries_a]
            if added and name not in ADDABLE_ENTRIES:
                self._problem("tables", f"entries added to table {name}: {added[:5]}")
            if name in ta and without((ta[name][0],), {70}) != without((head_b,), {70}):
                self._problem("tables", f"table {name}: " + first_difference((ta[name][0],), (head_b,)))

    def _blocks(self, a, b):
        ba, bb = a.blocks(), b.blocks()
        for name, records in ba.items():
            if bb.get(name) != records:
                what = "lost" if name not in bb else first_difference(records, bb[name])
                self._problem("blocks", f"block {name!r}: {what}")

    def _entities(self, a, b, changes):
        ea, eb = a.entities(), b.entities()
        repaired = a.repaired_handles()
        want = {kind: [c for c in changes if c["change"] == kind] for kind in ("deleted", "created", "changed")}
        handles = any(handle_of(e) for e in ea)
        recolored = {c["handle"] for c in want["changed"]}

        def allowed(old):
            """Groups a record may differ in: its colour when the command changed it, its handle
            (and its members' owner) when it had none or one taken before, subclass markers
            when it had none."""
            codes = set()
            renamed = handle_of(old) in repaired or not handle_of(old)
            if (handle_of(old) in recolored) if handles and not renamed else want["changed"]:
                codes.add(62)
            if renamed:
                codes |= {5, 330}
            if not any(code == 100 for record in old for code, _ in record):
                codes.add(100)
            return codes

        deleted, created, changed = [], [], []
        matcher = difflib.SequenceMatcher(None, ea, eb, autojunk=False)
        for op, i1, i2, j1, j2 in matcher.get_opcodes():
            if op == "equal":
                continue
            old, new = list(ea[i1:i2]), list(eb[j1:j2])
            # An entity written over its record: the same kind, and the same handle or the same
            # groups but for those it may differ in.
            for n in list(new):
                match = next((o for o in old if type_of(o) == type_of(n) and (
                    (handle_of(o) and handle_of(o) == handle_of(n)) or
                    without(o, allowed(o)) == without(n, allowed(o)))), None)
                if match is not None:
                    old.remove(match)
                    new.remove(n)
                    if without(match, {5, 330, 100}) != without(n, {5, 330, 100}):
                        changed.append((match, n))
                    elif without(match, allowed(match)) != without(n, allowed(match)):
                        self._problem("entities", f"{type_of(match)} {handle_of(match)}: " +
                                      first_difference(match, n))
            deleted += old
            created += new
        # Entities whose handle the reader gave anew are known to the command by that handle.
        renamed = any(handle_of(e) in repaired or not handle_of(e) for e in deleted)
        self._expect("deleted", deleted, want["deleted"], handles and not renamed)
        self._expect("created", created, want["created"], False)  # new handles are the writer's
        self._expect("changed", [old for old, new in changed], want["changed"],
                     handles and not any(handle_of(old) in repaired for old, _ in changed))
        for old, new in changed:
            if without(old, allowed(old)) != without(new, allowed(old)):
                self._problem("entities", f"{type_of(old)} {handle_of(old)} changed beyond the command's change: " +
                              first_difference(without(old, {62}), without(new, {62})))

    def _expect(self, kind, found, wanted, handles):
        if handles:
            got, want = sorted(str(handle_of(e)) for e in found), sorted(c["handle"] for c in wanted)
        else:
            got, want = len(found), len(wanted)
        if got != want:
            part = "entities"
            sample = "; ".join(f"{type_of(e)} {handle_of(e)}" for e in found[:4])
            self._problem(part, f"{kind}: {got} where the command {kind} {want} ({sample})")


def readable_by_ezdxf(path):
    try:
        ezdxf.readfile(str(path))
        return None
    except Exception as error:  # ezdxf raises many kinds
        return f"{type(error).__name__}: {error}"

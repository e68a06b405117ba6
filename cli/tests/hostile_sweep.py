"""Runs zelm3-cli on malformed, huge and unusual drawings, as a careless or hostile user would,
and tabulates per kind of input: runs, crashes, hangs (over the timeout), peak memory, wrong
exit codes and lost data.

usage: hostile_sweep.py ZELM3_CLI SOURCE_DIR [--samples DIR] [--timeout S] [--mutations N]
                        [--cuts N] [--random-texts N] [--seed N] [--work DIR] [--heavy] [--only KIND]
                        [--verbose]

Drawings are generated into a temporary folder (or --work). A crash is a death by a signal, an
exit code outside 0-3 or a sanitizer report; a hang is a run past the timeout; data is lost when
an independent reader (ezdxf) finds other texts, layer names or entities in our output than in
the input, when a refused run changed a file, or when a failed run left a stray file. --heavy
adds the inputs that take minutes or gigabytes (a 600 MiB stream, 200,000 lines, block nesting).
Exit 1 when any run crashed, hung, lost data or gave a wrong exit code.
"""
import argparse
import collections
import os
import pathlib
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

try:
    import ezdxf
except ImportError:
    print("ezdxf is not installed (Debian package python3-ezdxf)")
    sys.exit(77)

OK, FAILURE, USAGE, UNREADABLE = 0, 1, 2, 3
GNU_TIME = shutil.which("time", path="/usr/bin")


class Case:
    def __init__(self, kind, name, drawing, expected, args=None, check=None, command="E_RECT"):
        self.kind, self.name, self.drawing, self.expected = kind, name, drawing, expected
        self.args = args if args is not None else ["--input", "select all"]
        self.check = check  # called with (case, result) after the run: returns a loss or None
        self.command = command


class Result:
    pass


def run(cli, case, work, timeout):
    out_dir = pathlib.Path(tempfile.mkdtemp(dir=work, prefix="out-"))
    args = [str(a).replace("{out}", str(out_dir)) for a in case.args]
    if "{no-out}" not in args:
        for option, name in (("--out", "out.dxf"), ("--svg", "out.svg")):
            if option not in args:
                args += [option, str(out_dir / name)]
    args = [a for a in args if a != "{no-out}"]
    argv = [cli, "run", case.command, "--drawing", str(case.drawing), *args]
    # GNU time measures the runner alone; a child of this Python would count its memory too.
    rss_file = out_dir / "rss"
    measure = [GNU_TIME, "-q", "-f", "%M", "-o", str(rss_file)] if GNU_TIME else []
    with open(out_dir / "stdout", "wb") as so, open(out_dir / "stderr", "wb") as se:
        start = time.monotonic()
        proc = subprocess.Popen(measure + argv, stdout=so, stderr=se, cwd=out_dir, start_new_session=True)
        timer = threading.Timer(timeout, lambda: os.killpg(proc.pid, signal.SIGKILL))
        timer.start()
        _, status, usage = os.wait4(proc.pid, 0)
        timer.cancel()
        elapsed = time.monotonic() - start
    r = Result()
    r.out_dir, r.elapsed = out_dir, elapsed
    r.hung = elapsed >= timeout
    r.code = os.waitstatus_to_exitcode(status)
    r.peak_kib = usage.ru_maxrss
    if GNU_TIME:
        measured = rss_file.read_text().split() if rss_file.exists() else []
        r.peak_kib = int(measured[0]) if measured else 0
        rss_file.unlink(missing_ok=True)
        if r.code >= 128:
            r.code = 128 - r.code  # GNU time exits 128 + the signal that killed the runner
    r.stderr = (out_dir / "stderr").read_bytes()
    r.crashed = not r.hung and (r.code < 0 or r.code > 3 or b"Sanitizer" in r.stderr or
                                b"runtime error:" in r.stderr)
    r.out = out_dir / "out.dxf"
    return r


def clean_error_line(r):
    """An error is one line without control characters, or nothing."""
    if not r.stderr:
        return None
    body = r.stderr[:-1] if r.stderr.endswith(b"\n") else r.stderr
    if b"\n" in body or any(b < 0x20 or b == 0x7F for b in body):
        return f"unclean error line {r.stderr[:120]!r}"
    return None


# ---- what an output must hold ----

ESCAPE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")


def as_text(value, encoding):
    """A value as the CAD shows it: \\U+XXXX escapes (which ezdxf writes and leaves as they
    are) decoded in either letter case; in Microsoft's code page 936, byte 0x80 is the euro
    sign, which Python's gbk codec lacks."""
    value = ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), value)
    return value.replace("\udc80", "\u20ac") if encoding == "gbk" else value


def texts_and_layers(path):
    doc = ezdxf.readfile(str(path))
    texts = sorted(as_text(e.dxf.text, doc.encoding) for e in doc.modelspace().query("TEXT"))
    return texts, sorted(as_text(l.dxf.name, doc.encoding) for l in doc.layers)


def same_texts(case, r):
    if r.code != OK:
        return None
    ours = texts_and_layers(r.out)
    theirs = texts_and_layers(case.drawing)
    if ours != theirs:
        return f"texts or layers differ: in {theirs[0][:3]} {theirs[1][:3]}, out {ours[0][:3]} {ours[1][:3]}"
    return None


def same_entities_as(reference):
    def check(case, r):
        if r.code != OK:
            return None
        ours = [e.dxftype() for e in ezdxf.readfile(str(r.out)).modelspace()]
        theirs = [e.dxftype() for e in ezdxf.readfile(str(reference)).modelspace()]
        # E_RECT adds its rectangle.
        if ours[:len(theirs)] != theirs or len(ours) - len(theirs) > 1:
            return f"{len(theirs)} entities in, {len(ours)} out"
        return None
    return check


def audit_errors(path):
    """ezdxf's audit complaints; not those about \\U+XXXX escapes (of control characters in a
    layer name, say), which ezdxf leaves undecoded where the CAD decodes them."""
    doc = ezdxf.readfile(str(path))
    return {str(e.message) for e in doc.audit().errors if not ESCAPE.search(str(e.message))}


def audit_clean(case, r):
    """ezdxf reads our output, and its audit finds nothing there that it did not find in the
    input, when ezdxf can read the input at all: a broken input may give a broken output."""
    if r.code != OK:
        return None
    try:
        theirs = audit_errors(case.drawing)
    except Exception:  # whatever ezdxf raises, the input is not a drawing to it
        return None
    try:
        ours = audit_errors(r.out)
    except Exception as error:
        return f"ezdxf cannot read our output: {error!r}"[:200]
    new = ours - theirs
    return f"ezdxf audit errors: {sorted(new)[:2]}" if new else None


def unchanged(path, before):
    def check(case, r):
        return None if pathlib.Path(path).read_bytes() == before else f"{path} was changed"
    return check


def nothing_left(case, r):
    stray = [p.name for p in r.out_dir.iterdir() if p.name not in ("stdout", "stderr")]
    return f"stray files {stray}" if stray and r.code != OK else None


def all_of(*checks):
    def check(case, r):
        for c in checks:
            loss = c(case, r)
            if loss:
                return loss
        return None
    return check


# ---- generated drawings ----

def lines_text(count):
    parts = ["0\nSECTION\n2\nENTITIES\n"]
    for i in range(count):
        parts.append(f"0\nLINE\n8\n0\n10\n{i}\n20\n0\n11\n{i + 1}\n21\n{i % 7}\n")
    parts.append("0\nENDSEC\n0\nEOF\n")
    return "".join(parts)


def nested_blocks(depth, fanout):
    """Block B{k} inserts B{k+1} `fanout` times; model space inserts B0."""
    parts = ["0\nSECTION\n2\nBLOCKS\n"]
    for k in range(depth):
        parts.append(f"0\nBLOCK\n2\nB{k}\n10\n0\n20\n0\n")
        if k + 1 < depth:
            for f in range(fanout):
                parts.append(f"0\nINSERT\n2\nB{k + 1}\n10\n{f}\n20\n0\n")
        else:
            parts.append("0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n")
        parts.append("0\nENDBLK\n")
    parts.append("0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n2\nB0\n10\n0\n20\n0\n0\nENDSEC\n0\nEOF\n")
    return "".join(parts)


def entities_with(groups):
    body = "".join(f"{c}\n{v}\n" for c, v in groups)
    return f"0\nSECTION\n2\nENTITIES\n{body}0\nENDSEC\n0\nEOF\n"


CODE_PAGE_TEXTS = {
    "cp932": ["図面の寸法、高さ", "出口", "ソフト表示能力", "ｱｲｳｴｵ", "①②Ⅲ", "髙﨑", "～−＼", "\ue000"],
    "gbk": ["中文图纸", "尺寸标注", "€ 价格"],
    "cp949": ["한국어 도면", "치수"],
    "cp950": ["繁體中文", "尺寸標註", "許功蓋"],
    "cp1250": ["Žluťoučký kůň", "Łódź"],
    "cp1251": ["Привет, чертёж", "Размер"],
    "cp1253": ["Ελληνικά σχέδια"],
    "cp1254": ["Türkçe çizim ğış"],
    "cp1255": ["שרטוט"],
    "cp1256": ["رسم هندسي"],
    "cp1257": ["Ąžuolas ėė"],
    "cp1258": ["Bản vẽ"],
    "cp874": ["แบบแปลน"],
}


def code_page_drawing(path, version, encoding, texts):
    doc = ezdxf.new(version)
    doc.encoding = encoding
    msp = doc.modelspace()
    for i, text in enumerate(texts):
        name = f"L{i}-" + text[:6].replace("\\", "")
        doc.layers.add(name)
        msp.add_text(text, dxfattribs={"insert": (0, i), "height": 1, "layer": name})
        msp.add_line((0, i), (5, i), dxfattribs={"layer": name})
    doc.saveas(path)


def random_bytes_drawing(path, code_page, rng, count=40):
    values = []
    for _ in range(count):
        values.append(bytes(rng.choice([b for b in range(0x20, 0x100) if b != 0x7F]) for _ in range(rng.randint(1, 20))))
    body = b"".join(b"0\nTEXT\n10\n0\n20\n" + str(i).encode() + b"\n40\n1\n1\n" + v + b"\n"
                    for i, v in enumerate(values))
    head = (b"0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$DWGCODEPAGE\n3\n" + code_page.encode() +
            b"\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n")
    path.write_bytes(head + body + b"0\nENDSEC\n0\nEOF\n")


def with_line_ends(data, end):
    return data.replace(b"\r\n", b"\n").replace(b"\n", end)


def cut_points(data, count):
    step = max(1, len(data) // count)
    return sorted(set(list(range(0, len(data), step)) + [len(data) - 1]))


def ends_with_eof(data):
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    for i in range(len(lines) - 1):
        if lines[i].strip() == b"0" and lines[i + 1].strip().upper().startswith(b"EOF") and i % 2 == 0:
            return True
    return False


def mutate(data, rng):
    lines = data.split(b"\n")
    kind = rng.randrange(6)
    i = rng.randrange(len(lines))
    if kind == 0:
        del lines[i]
    elif kind == 1:
        lines.insert(i, lines[i])
    elif kind == 2:
        lines[i] = rng.choice([b"0", b"10", b"5", b"70", b"330", b"x", b"", b"1e308", b"-1e308", b"nan",
                               b"SECTION", b"ENDSEC", b"BLOCK", b"EOF", b"SEQEND", b"INSERT", b"\x00", b"\x1b[2J"])
    elif kind == 3:
        j = rng.randrange(len(lines))
        lines[i], lines[j] = lines[j], lines[i]
    elif kind == 4 and lines[i]:
        b = bytearray(lines[i])
        b[rng.randrange(len(b))] = rng.randrange(256)
        lines[i] = bytes(b).replace(b"\n", b"")
    else:
        lines[i:i] = lines[rng.randrange(len(lines)):][:rng.randrange(1, 40)]
    return b"\n".join(lines)


def build_cases(args, work):
    rng = random.Random(args.seed)
    plate = pathlib.Path(args.source) / "examples" / "plate.dxf"
    plate_bytes = plate.read_bytes()
    samples = sorted(pathlib.Path(args.samples).glob("*.dxf")) if args.samples else []
    real = [plate] + samples
    cases = []
    gen = work / "drawings"
    gen.mkdir()

    def file(name, data):
        path = gen / name
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        return path

    # Not drawings: unreadable, exit 3, one clean line.
    not_drawings = {
        "empty": b"", "only EOF": b"0\nEOF\n", "cut after ENDSEC": b"0\nSECTION\n2\nENTITIES\n0\nENDSEC\n",
        "random bytes 1 KiB": bytes(rng.randrange(256) for _ in range(1024)),
        "random bytes 1 MiB": os.urandom(1 << 20),
        "NUL bytes 100 KiB": b"\0" * 100_000, "one 10 MB line": b"x" * 10_000_000,
        "binary DXF sentinel": b"AutoCAD Binary DXF\r\n\x1a\x00" + os.urandom(100),
        "PNG header": b"\x89PNG\r\n\x1a\n" + os.urandom(200), "JSON": b'{"entities": []}\n',
        "a million blank lines": b"\n" * 1_000_000, "group codes only": b"0\n" * 1001,
        "NaN coordinate": entities_with([(0, "LINE"), (10, "nan"), (20, "0")]).encode(),
        "infinite coordinate": entities_with([(0, "LINE"), (10, "1e999"), (20, "0")]).encode(),
        "handles exhausted": entities_with([(0, "LINE"), (5, "FFFFFFFFFFFFFFFF")]).encode(),
        "escape sequences in a value": entities_with([(0, "LINE"), (10, "\x1b]0;pwned\x07\x1b[2J\r\x00")]).encode(),
    }
    for name, data in not_drawings.items():
        cases.append(Case("not a drawing", name, file(f"nd-{len(cases)}.dxf", data), UNREADABLE,
                          check=clean_error_line_check))
    for special in ("/dev/null", "/dev/zero"):
        if os.path.exists(special):
            cases.append(Case("not a drawing", special, special, UNREADABLE, check=clean_error_line_check))
    cases.append(Case("not a drawing", "a directory", gen, UNREADABLE, check=clean_error_line_check))
    cases.append(Case("not a drawing", "missing file", gen / "missing.dxf", UNREADABLE, check=clean_error_line_check))

    # Truncations: without the EOF record a file is unreadable.
    for source in real:
        data = source.read_bytes()
        for cut in cut_points(data, args.cuts):
            piece = data[:cut]
            cases.append(Case("truncated", f"{source.name} at {cut}", file(f"cut-{len(cases)}.dxf", piece),
                              OK if ends_with_eof(piece) else UNREADABLE, check=clean_error_line_check))

    # What real CAD software accepts: other line ends, marks and padding after EOF.
    variants = {
        "CRLF": lambda d: with_line_ends(d, b"\r\n"), "CR": lambda d: with_line_ends(d, b"\r"),
        "CR CR LF": lambda d: with_line_ends(d, b"\r\r\n"), "byte order mark": lambda d: b"\xef\xbb\xbf" + d,
        "blank lines after EOF": lambda d: d + b"\n\n\n", "Ctrl-Z after EOF": lambda d: d + b"\x1a",
        "NUL padding after EOF": lambda d: d + b"\0" * 4096, "garbage after EOF": lambda d: d + os.urandom(3000),
    }
    for source in real:
        for name, change in variants.items():
            path = file(f"var-{len(cases)}.dxf", change(source.read_bytes()))
            cases.append(Case("tolerated variant", f"{source.name}, {name}", path, OK,
                              check=all_of(same_entities_as(source), audit_clean)))

    # Texts in code pages and in UTF-8: ezdxf reads the same before and after.
    for codec, texts in CODE_PAGE_TEXTS.items():
        path = gen / f"cp-{codec}.dxf"
        code_page_drawing(path, "R2000", codec, texts)
        cases.append(Case("code page texts", f"R2000 {codec}", path, OK, check=all_of(same_texts, audit_clean)))
        path12 = gen / f"cp12-{codec}.dxf"
        code_page_drawing(path12, "R12", codec, texts)
        cases.append(Case("code page texts", f"R12 {codec}", path12, OK, check=same_texts))
    utf8 = gen / "utf8.dxf"
    code_page_drawing(utf8, "R2018", "utf8", [t for ts in CODE_PAGE_TEXTS.values() for t in ts] +
                      ["emoji \U0001F600", "\U00020BB7野家", "\\U+0041 literally"])
    cases.append(Case("code page texts", "R2018 UTF-8 with non-BMP", utf8, OK, check=all_of(same_texts, audit_clean)))
    for code_page in ("ANSI_932", "ANSI_936", "ANSI_949", "ANSI_950", "ANSI_1252", "ANSI_1251", "ANSI_874"):
        for k in range(args.random_texts):
            path = gen / f"rnd-{code_page}-{k}.dxf"
            random_bytes_drawing(path, code_page, rng)
            cases.append(Case("random bytes in a code page", f"{code_page} #{k}", path, OK, check=same_texts))

    # Values that stress the writer: huge angles, long texts, many layers.
    cases.append(Case("unusual values", "angles at the largest double", file("angles.dxf", entities_with(
        [(0, "ARC"), (10, "0"), (20, "0"), (40, "1"), (50, "1.7976931348623157e308"), (51, "-1.7976931348623157e308"),
         (0, "INSERT"), (2, "X"), (50, "1e308"), (0, "TEXT"), (1, "t"), (50, "-1.7976931348623157e308")])), OK,
        check=audit_clean))
    cases.append(Case("unusual values", "a 60,000-character text", file("long.dxf", entities_with(
        [(0, "TEXT"), (10, "0"), (20, "0"), (40, "1"), (1, "y" * 60000)])), OK, check=same_texts))
    cases.append(Case("unusual values", "tiny and huge coordinates", file("coords.dxf", entities_with(
        [(0, "LINE"), (10, "1e-300"), (20, "-1e300"), (11, "1e300"), (21, "5e-324"),
         (0, "CIRCLE"), (10, "1e308"), (20, "0"), (40, "1e308")])), OK))
    cases.append(Case("unusual values", "10,000 layers", file("layers.dxf",
        "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n" +
        "".join(f"0\nLAYER\n2\nL{i}\n62\n{i % 255 + 1}\n" for i in range(10000)) +
        "0\nENDTAB\n0\nENDSEC\n" + lines_text(10)), OK))

    # Outputs: never the drawing itself, never half-written, the reason when impossible.
    own = gen / "own.dxf"
    shutil.copy(plate, own)
    own_bytes = own.read_bytes()
    os.symlink(own, gen / "own-link.dxf")
    os.link(own, gen / "own-hard.dxf")
    for name, out in [("the same path", own), ("through ./", gen / "." / "own.dxf"),
                      ("a symbolic link", gen / "own-link.dxf"), ("a hard link", gen / "own-hard.dxf")]:
        for answer in ("select all", "cancel"):
            cases.append(Case("output names the drawing", f"{name}, {answer}", own, USAGE,
                              args=["--input", answer, "--out", out], check=unchanged(own, own_bytes)))
    cases.append(Case("output names the drawing", "--svg", own, USAGE,
                      args=["--input", "select all", "--svg", own], check=unchanged(own, own_bytes)))
    for name, out in [("a missing folder", "{out}/missing/out.dxf"), ("a directory", "{out}"),
                      ("a folder that takes no files", "/proc/zelm-out.dxf")]:
        cases.append(Case("unwritable output", name, plate, FAILURE,
                          args=["--input", "select all", "--out", out], check=all_of(clean_error_line_check, nothing_left)))
    cases.append(Case("answers before loading", "a typo with an endless drawing", "/dev/zero", USAGE,
                      args=["--input", "selct all", "{no-out}"]))

    # Random mutations of real drawings: read or refused, never a crash or a hang.
    for source in real:
        data = source.read_bytes()
        if len(data) > 3_000_000:
            continue
        for k in range(args.mutations):
            mutated = data
            for _ in range(rng.randint(1, 4)):
                mutated = mutate(mutated, rng)
            cases.append(Case("random mutation", f"{source.name} #{k}", file(f"mut-{len(cases)}.dxf", mutated),
                              (OK, UNREADABLE), check=all_of(audit_clean, clean_error_line_check)))

    # Other commands on real drawings.
    for source in real:
        cases.append(Case("other commands", f"OUTLINE-2 {source.name}", source, OK, command="OUTLINE-2"))

    if args.heavy:
        cases.append(Case("huge", "200,000 lines", file("lines.dxf", lines_text(200_000)), OK))
        for depth in (12_000, 50_000):
            cases.append(Case("huge", f"block nesting {depth:,} deep", file(f"deep{depth}.dxf", nested_blocks(depth, 1)),
                              (OK, UNREADABLE)))
        cases.append(Case("huge", "blocks doubling 22 levels", file("double.dxf", nested_blocks(22, 2)),
                          (OK, UNREADABLE)))
        fifo = gen / "endless.fifo"
        os.mkfifo(fifo)
        cases.append(Case("huge", "an endless stream of comments", fifo, UNREADABLE, check=clean_error_line_check))
    return cases


def clean_error_line_check(case, r):
    return clean_error_line(r)


def feed_endless(fifo, stop):
    """Writes comments into the FIFO until the reader goes away."""
    chunk = b"999\nendless comment\n" * 50_000
    try:
        with open(fifo, "wb") as f:
            while not stop.is_set():
                f.write(chunk)
    except (BrokenPipeError, OSError):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("cli")
    parser.add_argument("source")
    parser.add_argument("--samples")
    parser.add_argument("--timeout", type=float, default=60)
    parser.add_argument("--mutations", type=int, default=40)
    parser.add_argument("--cuts", type=int, default=40)
    parser.add_argument("--random-texts", type=int, default=5)
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--work")
    parser.add_argument("--heavy", action="store_true")
    parser.add_argument("--only", help="run only the kinds of input whose name holds this text")
    parser.add_argument("--verbose", action="store_true", help="a line for every run")
    args = parser.parse_args()
    args.cli, args.source = os.path.abspath(args.cli), os.path.abspath(args.source)
    work = pathlib.Path(args.work or tempfile.mkdtemp(prefix="zelm-sweep-"))
    work.mkdir(parents=True, exist_ok=True)
    cases = [c for c in build_cases(args, work) if not args.only or args.only in c.kind]
    rows = collections.OrderedDict()
    problems = []
    for case in cases:
        stop = threading.Event()
        if str(case.drawing).endswith(".fifo"):
            threading.Thread(target=feed_endless, args=(case.drawing, stop), daemon=True).start()
        r = run(args.cli, case, work, args.timeout)
        stop.set()
        expected = case.expected if isinstance(case.expected, tuple) else (case.expected,)
        wrong = not r.crashed and not r.hung and r.code not in expected
        loss = case.check(case, r) if case.check and not (r.crashed or r.hung) else None
        row = rows.setdefault(case.kind, collections.Counter(runs=0))
        row["runs"] += 1
        row["crashes"] += r.crashed
        row["hangs"] += r.hung
        row["wrong exit"] += wrong
        row["data lost"] += bool(loss)
        row["peak KiB"] = max(row["peak KiB"], r.peak_kib)
        row["slowest ms"] = max(row["slowest ms"], int(r.elapsed * 1000))
        if args.verbose:
            print(f"{case.kind} / {case.name}: exit {r.code}, {r.elapsed:.2f} s, {r.peak_kib / 1024:.1f} MiB",
                  flush=True)
        if r.crashed or r.hung or wrong or loss:
            problems.append(f"{case.kind} / {case.name}: exit {r.code}"
                            f"{' CRASH' if r.crashed else ''}{' HANG' if r.hung else ''}"
                            f"{' (expected ' + str(expected) + ')' if wrong else ''}"
                            f"{' LOSS: ' + loss if loss else ''} {r.stderr[:160]!r}")
        if not (r.crashed or r.hung or wrong or loss):
            shutil.rmtree(r.out_dir, ignore_errors=True)
    header = f"{'kind of input':30} {'runs':>6} {'crashes':>8} {'hangs':>6} {'wrong exit':>10} {'data lost':>9} {'peak MiB':>9} {'slowest s':>9}"
    print(header)
    print("-" * len(header))
    total = collections.Counter()
    for kind, row in rows.items():
        print(f"{kind:30} {row['runs']:6} {row['crashes']:8} {row['hangs']:6} {row['wrong exit']:10} "
              f"{row['data lost']:9} {row['peak KiB'] / 1024:9.1f} {row['slowest ms'] / 1000:9.2f}")
        for key in ("runs", "crashes", "hangs", "wrong exit", "data lost"):
            total[key] += row[key]
        total["peak KiB"] = max(total["peak KiB"], row["peak KiB"])
    print(f"{'all':30} {total['runs']:6} {total['crashes']:8} {total['hangs']:6} {total['wrong exit']:10} "
          f"{total['data lost']:9} {total['peak KiB'] / 1024:9.1f}")
    for p in problems:
        print("PROBLEM:", p)
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

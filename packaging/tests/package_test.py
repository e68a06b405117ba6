"""Tests of the release in dist/, as a user receives it.

    package_test.py ROOT WIN64_BUILD WORK JUNIT.xml

- The zip holds what the guide promises and nothing else, and SHA256SUMS matches.
- Both executables import only DLLs that Windows ships (packaging/windows-dlls.txt).
- Unpacked into a fresh Wine prefix, in a folder named with Japanese characters and spaces:
  Windows reads the version resources and icons back; simcad.exe and zelm3.exe start from
  there with another working folder, both windows show (screenshot in WORK), the strip finds
  its target list and settings beside itself, and E_RECT draws its rectangle in the CAD.
- The Debian package: apt would install it with what this release has, and unpacked into a
  scratch root its runner tells its version, runs a command and has its man page.

Prints one line per case and writes a JUnit report; exits 1 when any case fails.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import time
import traceback
import zipfile
from xml.sax.saxutils import quoteattr, escape

ROOT, BUILD, WORK, JUNIT = (pathlib.Path(a).resolve() for a in sys.argv[1:5])
VERSION = (ROOT / "VERSION").read_text().split()[0]
DIST = ROOT / "dist"
ZIP = DIST / f"zelm3-{VERSION}-win64.zip"
DEB = DIST / f"zelm3-cli_{VERSION}_amd64.deb"
# Japanese characters and spaces, as a user's folder may be named.
FOLDER = "CAD ツール/ゼルム 3K 試用"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, timeout=120, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)


def wine_env(prefix):
    env = dict(os.environ, WINEPREFIX=str(prefix), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    env.setdefault("DISPLAY", ":93")
    return env


def test_zip_contents():
    sums = dict(reversed(line.split("  ", 1)) for line in (DIST / "SHA256SUMS").read_text().splitlines())
    check(set(sums) == {ZIP.name, DEB.name}, f"SHA256SUMS names {sorted(sums)}")
    result = run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=DIST)
    check(result.returncode == 0, "SHA256SUMS does not match:\n" + result.stdout + result.stderr)

    names = set(zipfile.ZipFile(ZIP).namelist())
    expected = {"zelm3.exe", "simcad.exe", "TargetCAD_APIVersion.txt", "LICENSE.txt", "guide-ja.html",
                "guide-en.html"}
    check(expected <= names, f"the zip lacks {sorted(expected - names)}")
    pictures = {n for n in names if n.startswith("images/")}
    check(names == expected | pictures, f"unexpected files in the zip: {sorted(names - expected - pictures)}")
    with zipfile.ZipFile(ZIP) as z:
        for guide in ("guide-ja.html", "guide-en.html"):
            shown = set(re.findall(r'<img [^>]*src="([^"]+)"', z.read(guide).decode("utf-8")))
            check(shown, f"{guide} shows no picture")
            check(shown <= pictures, f"{guide} shows pictures the zip lacks: {sorted(shown - pictures)}")
        targets = z.read("TargetCAD_APIVersion.txt").decode("utf-8").splitlines()
        progids = [line.split("\t", 1)[1] for line in targets]
        for progid in ("AutoCAD.Application", "BricscadApp.AcadApplication", "SimCad.Application"):
            check(progid in progids, f"the target list lacks {progid}")
        check("MIT License" in z.read("LICENSE.txt").decode("utf-8"), "LICENSE.txt is not the MIT licence")


def unpack(destination):
    shutil.rmtree(destination, ignore_errors=True)
    destination.mkdir(parents=True)
    with zipfile.ZipFile(ZIP) as z:
        z.extractall(destination)


def test_imports_are_windows_dlls():
    shipped = {line.strip().lower() for line in (ROOT / "packaging/windows-dlls.txt").read_text().splitlines()
               if line.strip() and not line.startswith("#")}
    unpacked = WORK / "imports"
    unpack(unpacked)
    for exe in ("zelm3.exe", "simcad.exe"):
        dump = run(["x86_64-w64-mingw32-objdump", "-p", str(unpacked / exe)])
        check(dump.returncode == 0, dump.stderr)
        dlls = {d.lower() for d in re.findall(r"DLL Name: (\S+)", dump.stdout)}
        check("kernel32.dll" in dlls, f"{exe}: no imports found")
        check(dlls <= shipped, f"{exe} needs DLLs that Windows does not ship: {sorted(dlls - shipped)}")


def wine(prefix, args, timeout=300):
    return run(["wine", *args], timeout=timeout, env=wine_env(prefix))


def fresh_prefix():
    """A Wine prefix made anew, set up as the other Windows tests' one (scripts/wine-setup)."""
    prefix = WORK / "prefix"
    run(["wineserver", "-k"], env=wine_env(prefix))
    shutil.rmtree(prefix, ignore_errors=True)
    result = run([str(ROOT / "scripts/wine-setup")], timeout=900, env=wine_env(prefix))
    check(result.returncode == 0, "the Wine prefix could not be made:\n" + result.stdout + result.stderr)
    return prefix


def test_unpacked_in_a_japanese_folder(prefix):
    folder = prefix / "drive_c" / FOLDER
    unpack(folder)
    windows_folder = "C:\\" + FOLDER.replace("/", "\\")
    shutil.copy(ROOT / "examples/plate.dxf", folder / "サンプル 図面.dxf")
    probe = BUILD / "packaging/package_probe.exe"
    check(probe.is_file(), f"{probe} is not built")
    probe = str(probe)

    # What Windows reads from the files: their version resources and icons.
    result = wine(prefix, [probe, "version", windows_folder + "\\zelm3.exe", windows_folder + "\\simcad.exe"])
    check(result.returncode == 0, "reading the version resources failed:\n" + result.stdout + result.stderr)
    facts = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
    numeric = VERSION + ".0"
    for exe in ("zelm3.exe", "simcad.exe"):
        check(facts.get(f"{exe}: fixed FileVersion") == numeric, f"{exe}: file version {facts}")
        check(facts.get(f"{exe}: fixed ProductVersion") == numeric, f"{exe}: product version {facts}")
        check(int(facts.get(f"{exe}: icons", "0")) >= 1, f"{exe} carries no icon")
        for block in ("041104b0", "040904b0"):
            key = f"{exe}: {block} "
            check(facts.get(key + "ProductName") == "ZELM-3K", f"{exe} {block}: product name {facts}")
            check(facts.get(key + "FileVersion") == VERSION, f"{exe} {block}: file version")
            check(facts.get(key + "ProductVersion") == VERSION, f"{exe} {block}: product version")
            check(facts.get(key + "OriginalFilename") == exe, f"{exe} {block}: original file name")
        ja, en = facts.get(f"{exe}: 041104b0 FileDescription", ""), facts.get(f"{exe}: 040904b0 FileDescription", "")
        check(re.search(r"[\u3040-\u30ff\u4e00-\u9fff]", ja), f"{exe}: the Japanese description is {ja!r}")
        check(en and en.isascii() and en != ja, f"{exe}: the English description is {en!r}")

    # Both programs from that folder, started from another working folder.
    (folder / "zelm3.ini").write_bytes(b"[TargetCad]\r\nProgId=SimCad.Application\r\n")
    out = WORK / "run"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    result = wine(prefix, [probe, "run", windows_folder, windows_folder + "\\サンプル 図面.dxf", str(out)])
    report = result.stdout
    check(result.returncode == 0 and "error:" not in report, "the programs did not run:\n" + report + result.stderr)
    check("simcad /RegServer exit=0" in report, report)
    check("simcad window=SimCad - " in report, report)
    # The caption comes from the target list beside zelm3.exe, with the stand-in's Japanese name.
    check("zelm3 window=ZELM-3K [ SimCad (動作確認用) ]" in report, report)
    shot = re.search(r"screenshot=(\d+)x(\d+)", report)
    check(shot and int(shot[1]) > 800 and int(shot[2]) > 400, report)
    check((out / "both-windows.png").stat().st_size > 10000, "the screenshot is empty")
    check("E_RECT ran" in report and "zelm3 exit=0" in report and "simcad exit=0" in report, report)
    cad_report = json.loads((out / "report.json").read_text(encoding="utf-8"))
    created = [e for e in cad_report["created"] if e.get("type") == "LWPOLYLINE"]
    check(len(created) == 1 and cad_report["error"] is None, f"E_RECT drew {cad_report['created']}")
    # The strip keeps its settings beside itself.
    settings = (folder / "zelm3.ini").read_bytes()
    check(b"[Form]\r\nLeft=" in settings and b"ProgId=SimCad.Application\r\n" in settings, settings)


def test_debian_package():
    info = run(["dpkg-deb", "--field", str(DEB), "Package", "Version", "Architecture", "Depends"])
    check(info.returncode == 0, info.stderr)
    fields = dict(line.split(": ", 1) for line in info.stdout.splitlines())
    check(fields.get("Package") == "zelm3-cli" and fields.get("Version") == VERSION, info.stdout)
    check(fields.get("Architecture") == "amd64", info.stdout)
    # Every dependency is a package this Debian release has.
    for name in re.findall(r"(?:^|[,|]\s*)([a-z0-9][a-z0-9+.-]+)", fields.get("Depends", "")):
        policy = run(["apt-cache", "policy", name])
        check(re.search(r"Candidate: (?!\(none\))", policy.stdout), f"Debian has no package {name}")
    simulated = run(["apt-get", "install", "--simulate", "--no-install-recommends", str(DEB)])
    check(simulated.returncode == 0 and "Inst zelm3-cli" in simulated.stdout,
          "apt would not install it:\n" + simulated.stdout[-2000:] + simulated.stderr)

    contents = run(["dpkg-deb", "--contents", str(DEB)]).stdout
    files = {line.split()[-1].lstrip(".") for line in contents.splitlines() if not line.startswith("d")}
    check(files == {"/usr/bin/zelm3-cli", "/usr/share/man/man1/zelm3-cli.1.gz",
                    "/usr/share/doc/zelm3-cli/copyright"}, f"unexpected files: {sorted(files)}")

    scratch = WORK / "deb-root"
    shutil.rmtree(scratch, ignore_errors=True)
    check(run(["dpkg-deb", "-x", str(DEB), str(scratch)]).returncode == 0, "dpkg -x failed")
    cli = str(scratch / "usr/bin/zelm3-cli")
    version = run([cli, "--version"])
    check(version.returncode == 0 and version.stdout == f"zelm3-cli {VERSION}\n", version.stdout + version.stderr)
    out = WORK / "deb-rect.dxf"
    command = run([cli, "run", "E_RECT", "--drawing", str(ROOT / "examples/plate.dxf"), "--input", "select all",
                   "--out", str(out), "--json"])
    check(command.returncode == 0, command.stderr)
    result = json.loads(command.stdout)
    check([e["type"] for e in result["created"]] == ["LWPOLYLINE"] and result["error"] is None, command.stdout)
    check(out.read_text().count("LWPOLYLINE") >= 2, "the written drawing lacks the rectangle")
    page = run(["man", "-l", str(scratch / "usr/share/man/man1/zelm3-cli.1.gz")],
               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0", LC_ALL="C.UTF-8"))
    check(page.returncode == 0 and "zelm3-cli run" in page.stdout and f"ZELM-3K {VERSION}" in page.stdout,
          "the man page does not render:\n" + page.stderr)


def main():
    WORK.mkdir(parents=True, exist_ok=True)
    results = []

    def case(name, function, *args):
        start = time.monotonic()
        try:
            function(*args)
            error = None
        except Failure as e:
            error = str(e)
        except Exception:  # a broken environment fails the case as well, with its trace
            error = traceback.format_exc()
        seconds = time.monotonic() - start
        results.append((name, seconds, error))
        print(f"{'ok  ' if error is None else 'FAIL'} {name} ({seconds:.0f} s)" + (f"\n     {error}" if error else ""),
              flush=True)

    case("ZipHoldsTheProgramsGuidesAndLicence", test_zip_contents)
    case("ExecutablesImportOnlyWindowsDlls", test_imports_are_windows_dlls)
    prefix = None
    try:
        prefix = fresh_prefix()
    except Exception:
        results.append(("FreshWinePrefix", 0.0, traceback.format_exc()))
    if prefix:
        case("UnpackedInAJapaneseFolderRunsInAFreshPrefix", test_unpacked_in_a_japanese_folder, prefix)
        run(["wineserver", "-k"], env=wine_env(prefix))
    case("DebianPackageInstallsAndRuns", test_debian_package)

    with open(JUNIT, "w", encoding="utf-8") as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="package" tests="{len(results)}">\n')
        for name, seconds, error in results:
            status = "run" if error is None else "fail"
            f.write(f'  <testcase name={quoteattr(name)} classname="package" time="{seconds:.1f}" status="{status}"')
            f.write(" />\n" if error is None else f'>\n    <failure message="failed">{escape(error)}</failure>\n  </testcase>\n')
        f.write("</testsuite>\n")
    failed = sum(1 for _, _, error in results if error)
    print(f"package: {len(results) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

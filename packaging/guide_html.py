"""Turns a user guide written in Markdown into one HTML page for the Windows download.

    guide_html.py GUIDE.md OUT.html

Pictures are linked from ../images/ in the repository and from images/ beside the page in the
download; the guide of the other language is linked as its page. Every picture the guide
shows must exist, so that a download never carries a broken picture.
"""
import html
import pathlib
import re
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: "Yu Gothic UI", "Meiryo", "Segoe UI", sans-serif; max-width: 52em; margin: 2em auto;
       padding: 0 1em; line-height: 1.6; color: #222; }}
img {{ max-width: 100%; border: 1px solid #ccc; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #ccc; padding: 0.3em 0.6em; vertical-align: top; }}
code {{ background: #f2f2f2; padding: 0 0.2em; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""

LINKS = {"../images/": "images/", "../ja/README.md": "guide-ja.html", "../en/README.md": "guide-en.html"}


def main(source: pathlib.Path, target: pathlib.Path) -> int:
    text = source.read_text(encoding="utf-8")
    missing = [p for p in re.findall(r"!\[[^\]]*\]\(([^)\s]+)\)", text) if not (source.parent / p).is_file()]
    if missing:
        print(f"guide_html: {source} shows pictures that do not exist: {', '.join(missing)}", file=sys.stderr)
        return 1
    for old, new in LINKS.items():
        text = text.replace(f"]({old}", f"]({new}")
    title = next((line[2:].strip() for line in text.splitlines() if line.startswith("# ")), "ZELM-3K")
    body = markdown.markdown(text, extensions=["tables"])
    lang = source.parent.name
    target.write_text(PAGE.format(lang=lang, title=html.escape(title), body=body), encoding="utf-8")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])))

"""Parses the sample drawing's picture (printed by the program given) and checks its structure."""
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
HIGHLIGHT = "101"                      # kSampleHighlight
TEXT = "Tom & \"Jerry\" <1> 'x'"       # kSampleText

picture = subprocess.run([sys.argv[1]], check=True, capture_output=True).stdout
root = ET.fromstring(picture)
assert root.tag == SVG + "svg", root.tag
assert float(root.get("width")) > 0 and float(root.get("height")) > 0
view = [float(n) for n in root.get("viewBox").split()]
assert len(view) == 4 and view[2] > 0 and view[3] > 0, view

groups = {g.get("class"): g for g in root.findall(SVG + "g")}
assert set(groups) == {"entities", "highlighted"}, groups
assert list(root)[-1] is groups["highlighted"], "highlighted entities must be drawn last"
assert groups["highlighted"].get("color") == "#e00000"
handles = {name: [g.get("data-handle") for g in group.findall(SVG + "g")] for name, group in groups.items()}
assert handles["highlighted"] == [HIGHLIGHT], handles
assert HIGHLIGHT not in handles["entities"], handles
assert len(handles["entities"]) >= 10, handles

texts = [t.text for t in root.iter(SVG + "text")]
assert TEXT in texts, texts
assert "\u56f3\u9762\ufffd" in texts, texts
print("ok:", len(handles["entities"]) + 1, "entities drawn")

#!/usr/bin/env python3
"""What software centres and phone shells read from the desktop entry and the metainfo, checked
beyond what the validators know: translations kept in step, screenshots that exist at the size
they claim, releases that match the version.

Usage: metainfo_check.py SOURCE_DIR
"""
import configparser
import re
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

LANG = "{http://www.w3.org/XML/1998/namespace}lang"
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def lang(element):
    return element.get(LANG, "")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def check_metainfo(root_dir):
    tree = ET.parse(root_dir / "resources/org.orvell.Kestrova.metainfo.xml")
    component = tree.getroot()

    # A software centre cuts a longer summary off, in every language.
    summaries = {lang(s): (s.text or "").strip() for s in component.findall("summary")}
    check(set(summaries) == {"", "ru"}, f"summary in English and Russian: {sorted(summaries)}")
    for code, text in summaries.items():
        check(0 < len(text) <= 35, f"summary [{code or 'en'}] of {len(text)} characters: {text!r}")

    # Each paragraph has its Russian twin right after it, so neither language loses one.
    paragraphs = list(component.find("description"))
    langs = [lang(p) for p in paragraphs]
    check(len(langs) >= 2 and langs == ["", "ru"] * (len(langs) // 2),
          f"description paragraphs alternate English and Russian: {langs}")

    screenshots = component.findall("screenshots/screenshot")
    check(len(screenshots) >= 2, f"{len(screenshots)} screenshots")
    shapes = set()
    for shot in screenshots:
        captions = [lang(c) for c in shot.findall("caption")]
        images = shot.findall("image")
        url = images[0].text.strip() if images else "(none)"
        check(sorted(captions) == ["", "ru"],
              f"{url}: captions {captions}, one English and one Russian")
        check(len(images) == 1, f"{url}: one image")
        if not images:
            continue
        # The address is where the README's screenshots are published.
        name = url.rsplit("/", 1)[-1]
        local = root_dir / "docs/screenshots" / name
        check(local.is_file(), f"{url} is docs/screenshots/{name}")
        if not local.is_file():
            continue
        size = png_size(local)
        claimed = (int(images[0].get("width", 0)), int(images[0].get("height", 0)))
        check(size == claimed, f"{name} is {size}, the metainfo says {claimed}")
        if size:
            shapes.add("portrait" if size[1] > size[0] else "landscape")
    check(shapes == {"landscape", "portrait"}, f"screenshots in both shapes: {sorted(shapes)}")

    # The newest release is the one being built, and the Debian package says the same.
    cmake = (root_dir / "CMakeLists.txt").read_text()
    project = re.search(r"project\(kestrova VERSION ([0-9.]+)", cmake).group(1)
    changelog = (root_dir / "debian/changelog").read_text()
    debian = re.match(r"kestrova \(([0-9.]+)-[^)]*\)", changelog).group(1)
    releases = component.findall("releases/release")
    versions = [r.get("version") for r in releases]
    check(versions[:1] == [project] == [debian],
          f"newest release {versions[:1]}, project {project}, debian/changelog {debian}")
    check("1.1.0" in versions, f"release notes for 1.1.0 among {versions}")
    for release in releases:
        notes = release.find("description")
        check(notes is not None and len(notes) > 0, f"release {release.get('version')} has notes")

    # Compose counts the languages from this domain's .qm, which must be the program's own.
    domains = [t.text for t in component.findall("translation") if t.get("type") == "qt"]
    check(domains == ["kestrova"], f"translation domain {domains}")


def check_desktop_entry(root_dir):
    entry = configparser.RawConfigParser(strict=True, interpolation=None)
    entry.optionxform = str
    entry.read(root_dir / "resources/org.orvell.Kestrova.desktop", encoding="utf-8")
    main = entry["Desktop Entry"]
    check("Mobile" in main.get("X-Purism-FormFactor", "").split(";"),
          "Phosh lists it for phones (X-Purism-FormFactor has Mobile)")
    check("handset" in main.get("X-KDE-FormFactor", "").split(";"),
          "Plasma Mobile lists it for phones (X-KDE-FormFactor has handset)")
    # Every text a user reads, in Russian too; the name is a name.
    wanted = [("Desktop Entry", k) for k in ("GenericName", "Comment", "Keywords",
                                             "X-Geoclue-Reason")]
    wanted += [(s, "Name") for s in entry.sections() if s.startswith("Desktop Action ")]
    for section, key in wanted:
        values = entry[section]
        check(bool(values.get(key)) and bool(values.get(key + "[ru]")),
              f"[{section}] {key} in English and Russian")


def main():
    root_dir = Path(sys.argv[1])
    check_metainfo(root_dir)
    check_desktop_entry(root_dir)
    if failures:
        print(f"{len(failures)} failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

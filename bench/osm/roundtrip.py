#!/usr/bin/env python3
"""The OpenStreetMap round trip at country scale.

Writes the bundled Turkey sources as OpenStreetMap in round-trip form (tarvik-osm-export
--round-trip: shape points every SPACING km laid to the roads' lengths, dual carriageways,
roundabouts and slip roads), imports that file with tarvik-mkdata, and routes the 81 provincial
capitals pairwise (3,240 pairs) by distance on it and on the data set compiled from the GeoJSON
sources. Prints the share of pairs whose distances agree within 2 %, the import's time and peak
memory (/usr/bin/time -v), and the worst pairs.

    bench/osm/roundtrip.py [--build build] [--spacing 0.2] [--work DIR]
"""
import argparse
import atexit
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def capitals():
    """The 81 provincial capitals, as the bundled data's test lists them (ISO 8859-1 escapes)."""
    text = open(os.path.join(ROOT, "tests/mkdata/turkey_data_test.cpp"), encoding="latin-1").read()
    block = text[text.index("const char* const capitals[]"):]
    block = block[: block.index("};")]
    names = []
    for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', block):
        raw = re.sub(r"\\x([0-9A-Fa-f]{2})", lambda m: chr(int(m.group(1), 16)), literal)
        names.append(raw)
    # Adjacent literals ("\xC7" "\x61nakkale") were one name in C; the test writes none that way
    # except by hex escapes inside one literal, so each literal is a name.
    assert len(names) == 81, len(names)
    return names


def timed(cmd):
    """Runs cmd under /usr/bin/time -v; returns (seconds, peak KB, stdout)."""
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), r.stdout, r.stderr))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", r.stderr).group(1)
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    return seconds, peak, r.stdout


def matrix_km(tool, data, names):
    """km between every pair of names (tarvik-route --matrix --type=distance, CSV), by row."""
    r = subprocess.run([tool, "--matrix", "--type=distance", data] + names, capture_output=True)
    if r.returncode != 0:
        sys.exit("tarvik-route --matrix failed on %s: %s" % (data, r.stderr.decode("utf-8", "replace")))
    rows = []
    for line in r.stdout.decode("utf-8").strip().splitlines()[1:]:
        fields = line.split(",")
        rows.append([None if v == "-" else float(v) for v in fields[2::2]])
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--spacing", default="0.2")
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    work = args.work
    if not work:
        # A scratch folder of its own, removed at exit however the run ends.
        work = tempfile.mkdtemp(prefix="tarvik-roundtrip-")
        atexit.register(shutil.rmtree, work, True)
    os.makedirs(work, exist_ok=True)
    src = os.path.join(ROOT, "data/tr/src")
    sources = [os.path.join(src, n) for n in ("places.geojson", "roads.geojson", "boundaries.geojson")]

    # Both data sets route by distance.
    settings = json.load(open(os.path.join(src, "settings.json")))
    settings["routeType"] = 1
    settings_path = os.path.join(work, "settings.json")
    json.dump(settings, open(settings_path, "w"))

    osm = os.path.join(work, "tr-roundtrip.osm.pbf")
    t_export, m_export, out = timed([os.path.join(bin_dir, "tarvik-osm-export"), "--round-trip", "--spacing",
                                     args.spacing, "--out", osm] + sources)
    print(out.strip())
    geo_dir, osm_dir = os.path.join(work, "geojson"), os.path.join(work, "osm")
    mkdata = os.path.join(bin_dir, "tarvik-mkdata")
    timed([mkdata, "--settings", settings_path, "--out", geo_dir] + sources)
    t_import, m_import, out = timed([mkdata, "--settings", settings_path, "--out", osm_dir, osm])
    print(out.strip())
    print("file: %s, %.1f MB" % (osm, os.path.getsize(osm) / 1e6))
    print("export: %.2f s, peak %d KB; import: %.2f s, peak %d KB" % (t_export, m_export, t_import, m_import))

    tool = os.path.join(bin_dir, "tarvik-route")
    names = capitals()
    geo = matrix_km(tool, geo_dir, names)
    rt = matrix_km(tool, osm_dir, names)
    results = [((names[i], names[j]), geo[i][j], rt[i][j])
               for i in range(len(names)) for j in range(i + 1, len(names))]
    pairs = [p for p, _, _ in results]
    within = missing = 0
    worst = []
    for (a, b), g, o in results:
        if g is None or o is None:
            missing += 1
            worst.append((float("inf"), a, b, g, o))
            continue
        rel = abs(o - g) / g
        within += rel <= 0.02
        worst.append((rel, a, b, g, o))
    worst.sort(reverse=True)
    n = len(pairs)
    print("pairs: %d; within 2 %%: %d (%.1f %%); no route on one side: %d" % (n, within, 100.0 * within / n, missing))
    for rel, a, b, g, o in worst[:10]:
        print("  %-16s %-16s geojson %s km, osm %s km (%.1f %%)" % (a, b, g, o, 100 * rel))
    return 0 if within >= 0.95 * n else 1


if __name__ == "__main__":
    sys.exit(main())

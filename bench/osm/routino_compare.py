#!/usr/bin/env python3
"""Tarvik against Routino on the same OpenStreetMap file.

Imports one .osm.pbf with tarvik-mkdata and with Routino's planetsplitter (timed side by side,
/usr/bin/time -v), then routes random pairs of places by distance with both: tarvik-route
--type=distance from LAT,LON to LAT,LON, and routino-router --shortest (motorcar, every highway
kind allowed and no preference between them, every property at 50 % (the motorcar profile sets a
road in a foot or cycle route's relation at 45 %, which it avoids), so that both look for the
shortest road). Prints
how many pairs agree within 3 %, the import times and peaks, and the query times.

    bench/osm/routino_compare.py [--build build] [--file FILE.osm.pbf | --round-trip] [--pairs 200]
                                 [--seed 15] [--work DIR]

Without --file it writes the bundled Turkey sources with tarvik-osm-export (plain, one way per
link; --round-trip: dual carriageways, roundabouts, a shape point every 200 m).
"""
import argparse
import atexit
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROUTINO = "/usr/share/routino"


def timed(cmd, cwd=None):
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, capture_output=True, text=True, cwd=cwd)
    if r.returncode != 0:
        sys.exit("failed: %s\n%s%s" % (" ".join(cmd), r.stdout[-2000:], r.stderr[-2000:]))
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    wall = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", r.stderr).group(1)
    seconds = 0.0
    for part in wall.split(":"):
        seconds = seconds * 60 + float(part)
    return seconds, peak, r.stdout


def tarvik_km(tool, data, a, b):
    r = subprocess.run([tool, "--type=distance", "--links", data, "%.6f,%.6f" % (a[1], a[0]),
                        "%.6f,%.6f" % (b[1], b[0])], capture_output=True)
    if r.returncode != 0:
        return None
    return int(r.stdout.decode("latin-1").strip().splitlines()[-1].split()[1]) / 10.0


ROUTINO_OPTIONS = ["--profile=motorcar", "--shortest", "--output-text", "--output-stdout", "--quiet",
                   "--property-paved=50", "--property-multilane=50", "--property-bridge=50",
                   "--property-tunnel=50", "--property-footroute=50", "--property-bicycleroute=50"] + ["--highway-%s=100" % h for h in (
                       "motorway", "trunk", "primary", "secondary", "tertiary", "unclassified",
                       "residential", "service", "track", "ferry")]


def routino_km(db, a, b):
    r = subprocess.run(["routino-router", "--dir=" + db, "--profiles=%s/profiles.xml" % ROUTINO,
                        "--translations=%s/translations.xml" % ROUTINO] + ROUTINO_OPTIONS +
                       ["--lon1=%.6f" % a[0], "--lat1=%.6f" % a[1], "--lon2=%.6f" % b[0], "--lat2=%.6f" % b[1]],
                       capture_output=True, text=True)
    lines = [l for l in r.stdout.splitlines() if l.strip() and not l.startswith("#")]
    if r.returncode != 0 or not lines:
        return None
    fields = lines[-1].split("\t")
    return float(fields[4].split()[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--file", default=None)
    ap.add_argument("--round-trip", action="store_true")
    ap.add_argument("--pairs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=15)
    ap.add_argument("--work", default=None)
    args = ap.parse_args()
    bin_dir = os.path.join(args.build, "bin")
    work = args.work
    if not work:
        # A scratch folder of its own, removed at exit however the run ends.
        work = tempfile.mkdtemp(prefix="tarvik-routino-")
        atexit.register(shutil.rmtree, work, True)
    os.makedirs(work, exist_ok=True)
    src = os.path.join(ROOT, "data/tr/src")
    sources = [os.path.join(src, n) for n in ("places.geojson", "roads.geojson", "boundaries.geojson")]
    osm = args.file
    if not osm:
        osm = os.path.join(work, "tr-roundtrip.osm.pbf" if args.round_trip else "tr.osm.pbf")
        cmd = [os.path.join(bin_dir, "tarvik-osm-export"), "--out", osm] + sources
        if args.round_trip:
            cmd.insert(1, "--round-trip")
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    print("file: %s (%.1f MB)" % (osm, os.path.getsize(osm) / 1e6))

    settings = json.load(open(os.path.join(src, "settings.json")))
    settings["routeType"] = 1
    settings_path = os.path.join(work, "settings.json")
    json.dump(settings, open(settings_path, "w"))
    data = os.path.join(work, "tarvik")
    db = os.path.join(work, "routino")
    os.makedirs(db, exist_ok=True)
    t_tarvik, m_tarvik, _ = timed([os.path.join(bin_dir, "tarvik-mkdata"), "--settings", settings_path,
                                   "--out", data, osm])
    t_routino, m_routino, _ = timed(["planetsplitter", "--dir=" + db, "--tagging=%s/tagging.xml" % ROUTINO, osm])
    print("import: tarvik-mkdata %.2f s, peak %d KB; planetsplitter %.2f s, peak %d KB; ratio %.2f"
          % (t_tarvik, m_tarvik, t_routino, m_routino, t_tarvik / t_routino if t_routino else 0))

    places = [f for f in json.load(open(sources[0]))["features"] if "brand" not in f["properties"]]
    rng = random.Random(args.seed)
    pairs = []
    while len(pairs) < args.pairs:
        a, b = rng.sample(places, 2)
        pairs.append((a["geometry"]["coordinates"], b["geometry"]["coordinates"],
                      a["properties"]["name"], b["properties"]["name"]))
    tool = os.path.join(bin_dir, "tarvik-route")
    within = missing = 0
    rows = []
    tarvik_s = routino_s = 0.0
    for a, b, na, nb in pairs:
        t0 = time.monotonic()
        t = tarvik_km(tool, data, a, b)
        t1 = time.monotonic()
        r = routino_km(db, a, b)
        t2 = time.monotonic()
        tarvik_s += t1 - t0
        routino_s += t2 - t1
        if t is None or r is None or r <= 0:
            missing += 1
            rows.append((float("inf"), na, nb, t, r))
            continue
        rel = abs(t - r) / r
        within += rel <= 0.03
        rows.append((rel, na, nb, t, r))
    rows.sort(key=lambda x: -x[0])
    n = len(pairs)
    print("pairs: %d; within 3 %%: %d (%.1f %%); no route on one side: %d" % (n, within, 100.0 * within / n, missing))
    print("queries (a process each): tarvik-route %.2f s, routino-router %.2f s for %d routes"
          % (tarvik_s, routino_s, n))
    for rel, na, nb, t, r in rows[:10]:
        print("  %-18s %-18s tarvik %s km, routino %s km (%.1f %%)" % (na, nb, t, r, 100 * rel))
    return 0 if within >= 0.9 * n else 1


if __name__ == "__main__":
    sys.exit(main())

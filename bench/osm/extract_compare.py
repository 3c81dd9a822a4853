#!/usr/bin/env python3
"""Tarvik beside Routino on the real OpenStreetMap extracts that Debian ships.

Each extract is built with `tarvik-mkdata --profile=city` alone and with Routino's planetsplitter;
then random pairs of points on the extract's roads (as osmium-tool exports its ways, each point a
few metres off its road) are routed by distance with both tools: tarvik-route --type=distance
--format=json from LAT,LON to LAT,LON (its snapped ends and their snap distances from the JSON),
routino-router --shortest (motorcar; its snapped ends are its waypoints). For each pair it compares
both tools' snapped ends and the distances. Tarvik's links keep 0.1 km lengths, so a route of n
links may differ by up to 0.05 km a link: a pair agrees when the distances differ by no more than
that bound (and, stricter, by no more than 0.1 km).

    bench/osm/extract_compare.py [--build build] [--pairs 200] [--seed 24] [--work DIR] [EXTRACT...]

Prints a line per extract: pairs routed, agreeing within the rounding and within 0.1 km, the
median and worst distance between the two tools' snapped ends, tarvik's median and worst snap
distance; exits 1 when fewer than 90 % agree within the rounding on an extract.
"""
import argparse
import atexit
import json
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ROUTINO = "/usr/share/routino"
EXTRACTS = [
    "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/West-Oakland.osm.bz2",
    "/usr/share/doc/python-osmnx-doc/examples/tests/input_data/planet_10.068,48.135_10.071,48.137.osm",
    "/usr/share/sumo/tools/game/racing/spreewaldring.osm",
]
# The highway kinds that both tools route a car on in a town.
ROADS = {"motorway", "motorway_link", "trunk", "trunk_link", "primary", "primary_link", "secondary",
         "secondary_link", "tertiary", "tertiary_link", "unclassified", "residential", "service",
         "living_street", "track"}
ROUTINO_OPTIONS = ["--profile=motorcar", "--shortest", "--output-text", "--output-stdout", "--quiet",
                   "--property-paved=50", "--property-multilane=50", "--property-bridge=50",
                   "--property-tunnel=50"] + ["--highway-%s=100" % h for h in (
                       "motorway", "trunk", "primary", "secondary", "tertiary", "unclassified",
                       "residential", "service", "track")]


def metres(a, b):
    la1, la2 = math.radians(a[1]), math.radians(b[1])
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin(math.radians(b[0] - a[0]) / 2) ** 2
    return 2 * 6371000 * math.asin(min(1.0, math.sqrt(h)))


def tarvik(tool, data, a, b):
    """(km, links, start snap [lon, lat], end snap, start snap metres, end snap metres) or None."""
    where = ["%.7f,%.7f" % (a[1], a[0]), "%.7f,%.7f" % (b[1], b[0])]
    r = subprocess.run([tool, "--type=distance", "--format=json", data] + where, capture_output=True, text=True)
    if r.returncode != 0:
        return None
    j = json.loads(r.stdout)
    route = j["routes"][0]
    links = subprocess.run([tool, "--type=distance", "--links", data] + where, capture_output=True, text=True)
    count = max(0, len(links.stdout.strip().splitlines()) - 2)
    snap = lambda p: ([p["snap"]["lon"], p["snap"]["lat"]], p["snap"]["distance_m"]) if "snap" in p else (
        [p["lon"], p["lat"]], 0.0)
    (sa, ma), (sb, mb) = snap(j["from"]), snap(j["to"])
    return route["distance_km"], count + 2, sa, sb, ma, mb


def routino(db, a, b):
    """(km, start [lon, lat], end [lon, lat]) or None."""
    r = subprocess.run(["routino-router", "--dir=" + db, "--profiles=%s/profiles.xml" % ROUTINO,
                        "--translations=%s/translations.xml" % ROUTINO] + ROUTINO_OPTIONS +
                       ["--lon1=%.7f" % a[0], "--lat1=%.7f" % a[1], "--lon2=%.7f" % b[0], "--lat2=%.7f" % b[1]],
                       capture_output=True, text=True)
    rows = [l.split("\t") for l in r.stdout.splitlines() if l.strip() and not l.startswith("#")]
    if r.returncode != 0 or not rows:
        return None
    km = sum(float(row[2].split()[0]) for row in rows)
    return km, [float(rows[0][1]), float(rows[0][0])], [float(rows[-1][1]), float(rows[-1][0])]


def road_points(ways_geojson, rng, count):
    """Random points on the roads, each moved up to 10 m off its road."""
    segments = []
    for f in json.load(open(ways_geojson))["features"]:
        if f["properties"].get("highway") not in ROADS or f["properties"].get("access") in ("private", "no"):
            continue
        c = f["geometry"]["coordinates"]
        segments += [(c[i - 1], c[i], metres(c[i - 1], c[i])) for i in range(1, len(c))]
    total = sum(s[2] for s in segments)
    points = []
    for _ in range(count):
        at = rng.uniform(0, total)
        for p, q, m in segments:
            if at <= m:
                t = at / m if m > 0 else 0
                off = rng.uniform(-10, 10) / 111320.0
                points.append([p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]) + off])
                break
            at -= m
    return points


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--pairs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=24)
    ap.add_argument("--work", default=None)
    ap.add_argument("extracts", nargs="*", default=EXTRACTS)
    args = ap.parse_args()
    work = args.work
    if not work:
        work = tempfile.mkdtemp(prefix="tarvik-extracts-")
        atexit.register(shutil.rmtree, work, True)
    bin_dir = os.path.join(args.build, "bin")
    tool = os.path.join(bin_dir, "tarvik-route")
    status = 0
    for n, extract in enumerate(args.extracts):
        if not os.path.exists(extract):
            print("%s: missing (scripts/deps.sh osm)" % extract)
            continue
        name = os.path.basename(extract)
        data, db, ways = (os.path.join(work, "%d-%s" % (n, k)) for k in ("tarvik", "routino", "ways.geojson"))
        os.makedirs(db, exist_ok=True)
        built = subprocess.run([os.path.join(bin_dir, "tarvik-mkdata"), "--profile=city", "--out", data, extract],
                               capture_output=True, text=True)
        if built.returncode != 0:
            print("%s: tarvik-mkdata refused it: %s" % (name, built.stderr.strip()))
            status = 1
            continue
        rounding = [l for l in built.stdout.splitlines() if "lengths:" in l]
        subprocess.run(["planetsplitter", "--dir=" + db, "--tagging=%s/tagging.xml" % ROUTINO, extract],
                       check=True, capture_output=True)
        subprocess.run(["osmium", "export", extract, "-f", "geojson", "--geometry-types=linestring", "-O", "-o", ways],
                       check=True, capture_output=True)
        rng = random.Random(args.seed)
        points = road_points(ways, rng, 2 * args.pairs)
        routed = within_rounding = within_tenth = 0
        end_gaps, snaps, worst = [], [], []
        for i in range(args.pairs):
            a, b = points[2 * i], points[2 * i + 1]
            t, r = tarvik(tool, data, a, b), routino(db, a, b)
            if t is None or r is None:
                worst.append((float("inf"), a, b, t and t[0], r and r[0]))
                continue
            routed += 1
            km, links, sa, sb, ma, mb = t
            end_gaps += [metres(sa, r[1]), metres(sb, r[2])]
            snaps += [ma, mb]
            diff = abs(km - r[0])
            within_rounding += diff <= 0.05 * links + 1e-9
            within_tenth += diff <= 0.1 + 1e-9
            worst.append((diff, a, b, km, r[0]))
        worst.sort(key=lambda x: -x[0])
        share = 100.0 * within_rounding / args.pairs
        print("%s: %d of %d pairs routed by both; distances within the rounding (0.05 km a link) %d (%.1f %%), "
              "within 0.1 km %d (%.1f %%); snapped ends apart median %.1f m, worst %.1f m; tarvik snap distance "
              "median %.1f m, worst %.1f m" % (name, routed, args.pairs, within_rounding, share, within_tenth,
                                              100.0 * within_tenth / args.pairs, median(end_gaps),
                                              max(end_gaps or [0]), median(snaps), max(snaps or [0])))
        for line in rounding:
            print("  " + line.replace("tarvik-mkdata: ", "tarvik-mkdata "))
        for diff, a, b, km, rkm in worst[:3]:
            print("  worst: %.6f,%.6f -> %.6f,%.6f tarvik %s km, routino %s km" % (a[1], a[0], b[1], b[0], km, rkm))
        if share < 90:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())

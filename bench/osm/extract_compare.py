#!/usr/bin/env python3
"""Tarvik beside Routino on the real OpenStreetMap extracts that Debian ships.

Each extract is built with `tarvik-mkdata --profile=city` alone and with Routino's planetsplitter
(--prune-none: Routino's pruning of short segments, straight nodes and isolated groups under 500 m
would change lengths and, on the osmnx sample, remove every road; Tarvik keeps the largest strongly
connected piece). Random pairs of points on the extract's roads (as osmium-tool exports its ways,
each point a few metres off its road) are routed by distance with both tools:
  - tarvik-route --type=distance --avoid=track --format=json from LAT,LON to LAT,LON (its snapped
    ends from the JSON, its route line from the geometry; tracks avoided, as Routino's car does
    not drive on them);
  - routino-router --shortest (motorcar, every highway at 100 %, every property at 50 %: the
    shortest route of the same roads; --turns=0, as Tarvik's network has no turn restrictions and
    may turn round at a node, where Routino's car would go round a block; its snapped ends are its
    waypoints).

Tarvik stores link lengths in tenths of a km (at least 0.1 km), so its distance differs from the
roads' by the rounding of its links. What is compared, per pair routed by both:
  - ends: the distance between the two tools' snapped start points and end points;
  - same route: Tarvik's route line (the shapes, the roads' own geometry) against Routino's
    distance, which may differ by the two end gaps and 5 m (the 1e-5 degree coordinates of the
    line, Routino's metre figures);
  - within the rounding: Tarvik's stated distance against Routino's, which may differ by Tarvik's
    own rounding on that route (its stated distance against its line) and the same allowance;
    and, as before, 0.05 km for each link of the route plus its end pieces (a bound a link
    shorter than 0.05 km, stored as 0.1 km, breaks).
A pair that is no same route is told as one of: snapped onto other roads (an end gap over 5 m;
the tool that snapped farther from the asked point lacks the other's road: Tarvik keeps only the
largest strongly connected piece); Routino's own route shorter from a node of its route (Routino
asked again from a node of the route it gave to the end, or from the start to that node, finds a
shorter way than the rest of that route); Routino turning round (a U-turn on its route where
Tarvik's is shorter); Routino longer; Tarvik longer, with Tarvik asked again through the point of
Routino's way farthest from its own: as long in Tarvik's stored lengths (a tie its search breaks
either way: a street cut into short links by junctions and places, each stored as at least 0.1 km,
may weigh as much as a detour of links of their true length), longer in them, or shorter (a fault
of Tarvik's).
A pair that Routino does not route is told as Routino finding no route obeying one-way roads,
or, where it would start or end on another road without them, on a one-way road Tarvik does not
keep (a carriageway that leaves the extract), or finding none even ignoring one-way roads.

    bench/osm/extract_compare.py [--build build] [--pairs 200] [--seed 24] [--work DIR] [--show N]
                                 [EXTRACT...]

Prints per extract the pairs routed by both, the shares of the criteria above (also among the
pairs where both snapped onto one road and Routino's route is its own shortest), the snapped
ends' distance apart (median, worst), Tarvik's rounding (median, worst) and the worst pairs of
each kind (--show) with both tools' snapped ends and routes; exits 1 when fewer than 90 % of the
pairs routed by both agree within the rounding on an extract.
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
# The highway kinds that both tools route a car on in a town (Routino's tagging gives a track to
# walkers, riders and cyclists only: Tarvik is asked to avoid tracks).
ROADS = {"motorway", "motorway_link", "trunk", "trunk_link", "primary", "primary_link", "secondary",
         "secondary_link", "tertiary", "tertiary_link", "unclassified", "residential", "service",
         "living_street"}
TARVIK_OPTIONS = ["--type=distance", "--avoid=track"]
ROUTINO_OPTIONS = ["--profile=motorcar", "--shortest", "--output-text-all", "--output-stdout", "--quiet",
                   "--property-paved=50", "--property-multilane=50", "--property-bridge=50",
                   "--property-tunnel=50", "--turns=0"] + ["--highway-%s=100" % h for h in (
                       "motorway", "trunk", "primary", "secondary", "tertiary", "unclassified",
                       "residential", "service")]


def metres(a, b):
    la1, la2 = math.radians(a[1]), math.radians(b[1])
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin(math.radians(b[0] - a[0]) / 2) ** 2
    return 2 * 6371000 * math.asin(min(1.0, math.sqrt(h)))


def line_km(line):
    return sum(metres(line[i - 1], line[i]) for i in range(1, len(line))) / 1000.0


def tarvik(tool, data, a, b):
    """dict(km, links, line_km, line, start, end [lon, lat], start_m, end_m) or None."""
    where = ["%.7f,%.7f" % (a[1], a[0]), "%.7f,%.7f" % (b[1], b[0])]
    r = subprocess.run([tool] + TARVIK_OPTIONS + ["--format=json", data] + where, capture_output=True, text=True)
    if r.returncode != 0:
        return None
    j = json.loads(r.stdout)
    route = j["routes"][0]
    links = subprocess.run([tool] + TARVIK_OPTIONS + ["--links", data] + where, capture_output=True, text=True)
    count = max(0, len(links.stdout.strip().splitlines()) - 2)
    snap = lambda p: ([p["snap"]["lon"], p["snap"]["lat"]], p["snap"]["distance_m"]) if "snap" in p else (
        [p["lon"], p["lat"]], 0.0)
    (sa, ma), (sb, mb) = snap(j["from"]), snap(j["to"])
    line = route["geometry"]["coordinates"]
    return dict(km=route["distance_km"], links=count + 2, line_km=line_km(line), line=line, start=sa, end=sb,
                start_m=ma, end_m=mb)


def routino(db, a, b, extra=()):
    """dict(km, start, end [lon, lat], line, uturns, nodes [(point, km from the start)]) or None."""
    r = subprocess.run(["routino-router", "--dir=" + db, "--profiles=%s/profiles.xml" % ROUTINO,
                        "--translations=%s/translations.xml" % ROUTINO] + ROUTINO_OPTIONS + list(extra) +
                       ["--lon1=%.7f" % a[0], "--lat1=%.7f" % a[1], "--lon2=%.7f" % b[0], "--lat2=%.7f" % b[1]],
                       capture_output=True, text=True)
    rows = [l.split("\t") for l in r.stdout.splitlines() if l.strip() and not l.startswith("#")]
    if r.returncode != 0 or not rows:
        return None
    line = [[float(row[1]), float(row[0])] for row in rows]
    along, nodes = 0.0, []
    for k, row in enumerate(rows):
        along += float(row[4])
        if 0 < k < len(rows) - 1 and int(row[2].rstrip("*")) >= 0:
            nodes.append((line[k], along))
    return dict(km=along, start=line[0], end=line[-1], line=line, nodes=nodes,
                uturns=sum(1 for row in rows if row[3].strip() == "U-turn"))


def routino_detour(db, a, b, r):
    """How much shorter Routino's own route is when asked again from a node of the route it gave
    to the end (or from the start to that node) than the rest of that route; 0 when it is not."""
    best = 0.0
    for node, along in r["nodes"]:
        rest = routino(db, node, b)
        if rest:
            best = max(best, r["km"] - (along + rest["km"]))
        before = routino(db, a, node)
        if before:
            best = max(best, r["km"] - (before["km"] + r["km"] - along))
    return best


def off_line(p, line):
    """Metres from p to the nearest point of line (a plane about p)."""
    k = math.cos(math.radians(p[1])) * 111320.0
    best = float("inf")
    for i in range(1, len(line)):
        ax, ay = (line[i - 1][0] - p[0]) * k, (line[i - 1][1] - p[1]) * 110540.0
        bx, by = (line[i][0] - p[0]) * k, (line[i][1] - p[1]) * 110540.0
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, -(ax * dx + ay * dy) / (dx * dx + dy * dy))) if dx or dy else 0.0
        best = min(best, math.hypot(ax + t * dx, ay + t * dy))
    return best


def tarvik_through(tool, data, a, via, b):
    """Tarvik's stated distance and line length from a through via to b, or None."""
    where = ["%.7f,%.7f" % (p[1], p[0]) for p in (a, via, b)]
    r = subprocess.run([tool] + TARVIK_OPTIONS + ["--format=json", data] + where, capture_output=True, text=True)
    if r.returncode != 0:
        return None
    route = json.loads(r.stdout)["routes"][0]
    return route["distance_km"], line_km(route["geometry"]["coordinates"])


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


def shown(line):
    return " ".join("%.5f,%.5f" % (p[1], p[0]) for p in line)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--pairs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=24)
    ap.add_argument("--work", default=None)
    ap.add_argument("--show", type=int, default=3, help="the worst pairs shown per extract")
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
        shutil.rmtree(db, True)
        os.makedirs(db)
        shutil.rmtree(data, True)
        built = subprocess.run([os.path.join(bin_dir, "tarvik-mkdata"), "--profile=city", "--out", data, extract],
                               capture_output=True, text=True)
        if built.returncode != 0:
            print("%s: tarvik-mkdata refused it: %s" % (name, built.stderr.strip()))
            status = 1
            continue
        rounding = [l for l in built.stdout.splitlines() if "lengths:" in l]
        subprocess.run(["planetsplitter", "--dir=" + db, "--tagging=%s/tagging.xml" % ROUTINO, "--prune-none",
                        extract], check=True, capture_output=True)
        subprocess.run(["osmium", "export", extract, "-f", "geojson", "--geometry-types=linestring", "-O", "-o", ways],
                       check=True, capture_output=True)
        rng = random.Random(args.seed)
        points = road_points(ways, rng, 2 * args.pairs)
        routed = same = within = within_links = 0
        only = {"tarvik": 0, "routino": 0, "neither": 0}
        kinds = {}
        end_gaps, roundings, pairs, judged = [], [], [], []
        for i in range(args.pairs):
            a, b = points[2 * i], points[2 * i + 1]
            t, r = tarvik(tool, data, a, b), routino(db, a, b)
            if t is None or r is None:
                only["tarvik" if t else "routino" if r else "neither"] += 1
                if t and not r:
                    # Without one-way roads: where Routino would start and end.
                    free = routino(db, a, b, ["--oneway=0"])
                    why = "Routino finds no route" + ("" if free else ", even ignoring one-way roads")
                    if free and max(metres(t["start"], free["start"]), metres(t["end"], free["end"])) > 5:
                        why += " (its end on a one-way road that Tarvik does not keep)"
                    elif free:
                        why += " obeying one-way roads"
                    kinds[why] = kinds.get(why, 0) + 1
                continue
            routed += 1
            ga, gb = metres(t["start"], r["start"]), metres(t["end"], r["end"])
            end_gaps += [ga, gb]
            allowance = (ga + gb) / 1000.0 + 0.005
            roundings.append((t["km"] - t["line_km"], t["links"], a, b))
            route_gap = t["line_km"] - r["km"]
            is_same = abs(route_gap) <= allowance
            same += is_same
            agrees = abs(t["km"] - r["km"]) <= abs(t["km"] - t["line_km"]) + allowance + 1e-9
            within += agrees
            within_links += abs(t["km"] - r["km"]) <= 0.05 * t["links"] + 1e-9
            if not is_same:
                if max(ga, gb) > 5:
                    # Whose road: the tool that snapped farther from the asked point lacks the other's.
                    far_t = max(t["start_m"] - metres(a, r["start"]), t["end_m"] - metres(b, r["end"]))
                    kind = "snapped onto other roads (%s)" % (
                        "a road Tarvik does not keep" if far_t > 0 else "a road Routino does not take")
                elif route_gap < 0 and routino_detour(db, a, b, r) > allowance:
                    kind = "Routino's own route shorter from a node of its route"
                elif route_gap < 0:
                    kind = "Routino turning round" if r["uturns"] else "Routino longer"
                else:
                    # Tarvik through the point of Routino's way farthest from its own.
                    via = max(r["line"][1:-1] or r["line"], key=lambda p: off_line(p, t["line"]))
                    through = tarvik_through(tool, data, a, via, b)
                    if through and abs(through[0] - t["km"]) < 1e-9:
                        kind = "Tarvik longer (Routino's way as long in Tarvik's stored lengths: a tie)"
                    elif through and through[0] > t["km"]:
                        kind = "Tarvik longer (Routino's way longer in Tarvik's stored lengths)"
                    else:
                        kind = "Tarvik longer (Routino's way shorter in Tarvik's own lengths)"
                kinds[kind] = kinds.get(kind, 0) + 1
                pairs.append((abs(route_gap), kind, a, b, t, r, ga, gb))
            judged.append((None if is_same else kind, agrees))
        pairs.sort(key=lambda x: -x[0])
        share = lambda k: 100.0 * k / routed if routed else 0.0
        print("%s: %d of %d pairs routed by both (only Tarvik %d, only Routino %d, neither %d)" %
              (name, routed, args.pairs, only["tarvik"], only["routino"], only["neither"]))
        print("  same route (Tarvik's line against Routino's distance) %d (%.1f %%); within the rounding %d (%.1f %%);"
              " within 0.05 km a link %d (%.1f %%)" % (same, share(same), within, share(within), within_links,
                                                       share(within_links)))
        worst_rounding = max(roundings or [(0, 0, a, b)], key=lambda x: abs(x[0]))
        print("  snapped ends apart median %.1f m, worst %.1f m; Tarvik's rounding (stated - line) median %+.3f km, "
              "worst %+.3f km (%d links with the end pieces, %.6f,%.6f -> %.6f,%.6f)" % (
                  median(end_gaps), max(end_gaps or [0]), median([x[0] for x in roundings]), worst_rounding[0],
                  worst_rounding[1], worst_rounding[2][1], worst_rounding[2][0], worst_rounding[3][1],
                  worst_rounding[3][0]))
        apart = lambda kind: kind and (kind.startswith("snapped onto other roads") or
                                       kind.startswith("Routino's own route shorter"))
        comparable = sum(1 for kind, _ in judged if not apart(kind))
        comparable_within = sum(1 for kind, agrees in judged if not apart(kind) and agrees)
        print("  where both snapped onto one road and Routino's route is its own shortest: %d pairs, within the "
              "rounding %d (%.1f %%)" % (comparable, comparable_within,
                                         100.0 * comparable_within / comparable if comparable else 0.0))
        if kinds:
            print("  the others: " + ", ".join("%s %d" % kv for kv in sorted(kinds.items())))
        for line in rounding:
            print("  " + line.replace("tarvik-mkdata: ", "tarvik-mkdata "))
        shown_kinds = {}
        for gap, kind, a, b, t, r, ga, gb in pairs:
            shown_kinds[kind] = shown_kinds.get(kind, 0) + 1
            if shown_kinds[kind] > args.show:
                continue
            print("  %s: %.6f,%.6f -> %.6f,%.6f: Tarvik %.1f km (line %.3f), Routino %.3f km; ends apart %.1f m, "
                  "%.1f m" % (kind, a[1], a[0], b[1], b[0], t["km"], t["line_km"], r["km"], ga, gb))
            print("    Tarvik:  " + shown(t["line"]))
            print("    Routino: " + shown(r["line"]))
        if share(within) < 90:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())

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
  - routino-router --shortest (motorcar, every highway at 100 %, every property at 50 %, the
    route relations' footroute and bicycleroute too, which the motorcar profile sets at 45 % and
    so avoids a road in a cycle route's relation: the shortest route of the same roads; --turns=0,
    as Tarvik's network has no turn restrictions and may turn round at a node, where Routino's car
    would go round a block; its snapped ends are its waypoints).
Routino does not always return its own shortest route: where the searches from the start and from
the end meet at one junction (a point on a road beside a junction that the route passes), it may
drive past the end, or round a block, to reach it from the other side, though asked from that
junction it goes the short way. Its shortest is therefore taken as the shortest of its answer and
of its answers from the start to a node of that route joined to its answers from there on (each
piece a route Routino gives), until none is shorter; the figures are given beside both.

Tarvik stores link lengths in tenths of a km (at least 0.1 km), so its distance differs from the
roads' by the rounding of its links. What is compared, per pair routed by both:
  - ends: the distance between the two tools' snapped start points and end points;
  - same route: Tarvik's route line (the shapes, the roads' own geometry) against Routino's
    distance, measured along Routino's line of nodes in the same way (its text output's segment
    distances are cut to whole metres), which may differ by the two end gaps and 5 m (the 1e-5
    degree coordinates of Tarvik's line, the shapes' 1 m simplification);
  - within the rounding: Tarvik's stated distance against Routino's, which may differ by Tarvik's
    own rounding on that route (its stated distance against its line) and the same allowance;
    and, as before, 0.05 km for each link of the route plus its end pieces (a bound a link
    shorter than 0.05 km, stored as 0.1 km, breaks).
A pair that is no same route is told as one of: snapped onto other roads (an end gap over 5 m;
the tool that snapped farther from the asked point lacks the other's road: Tarvik keeps only the
largest strongly connected piece); Routino's answer not its own shortest (as above); Routino
turning round (a U-turn on its route where Tarvik's is shorter); Routino longer; Tarvik longer,
with Tarvik asked again through the point of Routino's way farthest from its own: as long in
Tarvik's stored lengths (a tie its search breaks either way: a street cut into short links, each
stored as at least 0.1 km, may weigh as much as a detour of links of their true length), longer in
them, or shorter (a fault of Tarvik's).
A pair that Routino does not route is told as Routino finding no route obeying one-way roads,
or, where it would start or end on another road without them, on a one-way road Tarvik does not
keep (a carriageway that leaves the extract), or finding none even ignoring one-way roads.

Two samples per extract, each of --pairs pairs: the pairs of random points on the roads, and the
pairs of random points on roads both tools keep (a point is drawn again where either tool snaps it
farther than the road it was drawn on: Tarvik leaves out the one-way carriageways that leave the
extract, Routino's car the roads its tagging closes to it); the drawn and redrawn points are
counted, no pair of either sample is left out of its figures.

    bench/osm/extract_compare.py [--build build] [--pairs 200] [--seed 24] [--work DIR] [--show N]
                                 [EXTRACT...]

Prints per extract and sample the pairs routed by both, the shares of the criteria above (also
among the pairs where both snapped onto one road), the snapped ends' distance apart (median,
worst), Tarvik's rounding (median, worst) and the worst pairs of each kind (--show) with both
tools' snapped ends and routes; exits 1 when fewer than 90 % of the pairs on roads both keep agree
within the rounding with Routino's shortest on an extract.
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
                   "--property-tunnel=50", "--property-footroute=50", "--property-bicycleroute=50",
                   "--turns=0"] + ["--highway-%s=100" % h for h in (
                       "motorway", "trunk", "primary", "secondary", "tertiary", "unclassified",
                       "residential", "service", "ferry")]


# A route this much shorter than another is shorter (a metre: the waypoints' own snapping aside).
SHORTER = 0.001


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
    # Measured along its line as Tarvik's is: the text's segment distances are cut to whole metres
    # (8 m short on a route of 18 segments).
    along, nodes = 0.0, []
    for k, row in enumerate(rows):
        along += metres(line[k - 1], line[k]) / 1000.0 if k else 0.0
        if 0 < k < len(rows) - 1 and int(row[2].rstrip("*")) >= 0:
            nodes.append((line[k], along))
    return dict(km=along, start=line[0], end=line[-1], line=line, nodes=nodes,
                uturns=sum(1 for row in rows if row[3].strip() == "U-turn"))


def joined(first, then):
    """Routino's route `first` followed by its route `then` from the node where `first` ends."""
    return dict(km=first["km"] + then["km"], start=first["start"], end=then["end"],
                line=first["line"] + then["line"][1:], uturns=first["uturns"] + then["uturns"],
                nodes=first["nodes"] + [(first["end"], first["km"])] +
                [(p, first["km"] + along) for p, along in then["nodes"]])


def routino_shortest(db, a, b, r):
    """Routino's shortest route from a to b as Routino finds it: its answer r, or, where shorter (by
    a metre or more), its route from a to a node of r joined to its route from that node on to b,
    again until no node of the route gives a shorter one (at most a few rounds)."""
    best = r
    for _ in range(4):
        better = None
        for node, _along in best["nodes"]:
            before, rest = routino(db, a, node), routino(db, node, b)
            if before and rest and before["km"] + rest["km"] < (better or best)["km"] - SHORTER:
                better = joined(before, rest)
        if not better:
            break
        best = better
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


def road_segments(ways_geojson):
    """The segments of the roads both tools may route a car on: (from, to, metres)."""
    segments = []
    for f in json.load(open(ways_geojson))["features"]:
        if f["properties"].get("highway") not in ROADS or f["properties"].get("access") in ("private", "no"):
            continue
        c = f["geometry"]["coordinates"]
        segments += [(c[i - 1], c[i], metres(c[i - 1], c[i])) for i in range(1, len(c))]
    return segments


def road_point(segments, total, rng):
    """A random point on the roads moved up to 10 m off its road: (point, metres off it)."""
    at = rng.uniform(0, total)
    for p, q, m in segments:
        if at <= m:
            t = at / m if m > 0 else 0
            off = rng.uniform(-10, 10)
            on = [p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])]
            point = [on[0], on[1] + off / 111320.0]
            return point, metres(point, on)
        at -= m
    return list(segments[-1][1]), 0.0


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else float("nan")


def shown(line):
    return " ".join("%.5f,%.5f" % (p[1], p[0]) for p in line)


def judge(tool, data, db, a, b):
    """One pair: what each tool gives and how they compare (None for a tool that gives no route)."""
    t, r = tarvik(tool, data, a, b), routino(db, a, b)
    out = dict(a=a, b=b, t=t, r=r)
    if t is None or r is None:
        if t and not r:
            # Without one-way roads: where Routino would start and end.
            free = routino(db, a, b, ["--oneway=0"])
            why = "Routino finds no route" + ("" if free else ", even ignoring one-way roads")
            if free and max(metres(t["start"], free["start"]), metres(t["end"], free["end"])) > 5:
                why += " (its end on a one-way road that Tarvik does not keep)"
            elif free:
                why += " obeying one-way roads"
            out["kind"] = why
        return out
    best = routino_shortest(db, a, b, r)
    ga, gb = metres(t["start"], r["start"]), metres(t["end"], r["end"])
    allowance = (ga + gb) / 1000.0 + 0.005
    rounding = abs(t["km"] - t["line_km"])
    agrees = lambda routino_km: abs(t["km"] - routino_km) <= rounding + allowance + 1e-9
    route_gap = t["line_km"] - best["km"]
    out.update(best=best, ga=ga, gb=gb, route_gap=route_gap, same=abs(route_gap) <= allowance,
               within=agrees(best["km"]), within_answer=agrees(r["km"]),
               within_links=abs(t["km"] - best["km"]) <= 0.05 * t["links"] + 1e-9, kind=None)
    if out["same"]:
        return out
    if max(ga, gb) > 5:
        # Whose road: the tool that snapped farther from the asked point lacks the other's.
        far_t = max(t["start_m"] - metres(a, r["start"]), t["end_m"] - metres(b, r["end"]))
        out["kind"] = "snapped onto other roads (%s)" % (
            "a road Tarvik does not keep" if far_t > 0 else "a road Routino does not take")
    elif route_gap < 0:
        out["kind"] = "Routino turning round" if best["uturns"] else "Routino longer"
    else:
        # Tarvik through the point of Routino's way farthest from its own.
        via = max(best["line"][1:-1] or best["line"], key=lambda p: off_line(p, t["line"]))
        through = tarvik_through(tool, data, a, via, b)
        if through and abs(through[0] - t["km"]) < 1e-9:
            out["kind"] = "Tarvik longer (Routino's way as long in Tarvik's stored lengths: a tie)"
        elif through and through[0] > t["km"]:
            out["kind"] = "Tarvik longer (Routino's way longer in Tarvik's stored lengths)"
        else:
            out["kind"] = "Tarvik longer (Routino's way shorter in Tarvik's own lengths)"
    return out


def report(title, judged, show):
    """Prints the figures of one sample; the share within the rounding of Routino's shortest."""
    both = [j for j in judged if j["t"] and j["r"]]
    count = lambda key: sum(1 for j in both if j[key])
    share = lambda k: 100.0 * k / len(both) if both else 0.0
    only_t = sum(1 for j in judged if j["t"] and not j["r"])
    only_r = sum(1 for j in judged if j["r"] and not j["t"])
    print("  %s: %d routed by both (only Tarvik %d, only Routino %d, neither %d)" % (
        title, len(both), only_t, only_r, len(judged) - len(both) - only_t - only_r))
    same, within, answer, links = count("same"), count("within"), count("within_answer"), count("within_links")
    answered = sum(1 for j in both if j["best"]["km"] < j["r"]["km"] - SHORTER)
    print("    same route (Tarvik's line against Routino's distance) %d (%.1f %%); within the rounding %d (%.1f %%; "
          "beside Routino's answers as given %d, %.1f %%); within 0.05 km a link %d (%.1f %%); Routino's answer "
          "not its own shortest %d" % (same, share(same), within, share(within), answer, share(answer), links,
                                        share(links), answered))
    gaps = [g for j in both for g in (j["ga"], j["gb"])]
    roundings = [(j["t"]["km"] - j["t"]["line_km"], j) for j in both]
    if both:
        worst = max(roundings, key=lambda x: abs(x[0]))
        print("    snapped ends apart median %.1f m, worst %.1f m; Tarvik's rounding (stated - line) median %+.3f km, "
              "worst %+.3f km (%d links with the end pieces, %.6f,%.6f -> %.6f,%.6f)" % (
                  median(gaps), max(gaps), median([x[0] for x in roundings]), worst[0], worst[1]["t"]["links"],
                  worst[1]["a"][1], worst[1]["a"][0], worst[1]["b"][1], worst[1]["b"][0]))
    one_road = [j for j in both if max(j["ga"], j["gb"]) <= 5]
    one_within = sum(1 for j in one_road if j["within"])
    print("    where both snapped onto one road: %d pairs, within the rounding %d (%.1f %%)" % (
        len(one_road), one_within, 100.0 * one_within / len(one_road) if one_road else 0.0))
    kinds = {}
    for j in judged:
        if j.get("kind"):
            kinds[j["kind"]] = kinds.get(j["kind"], 0) + 1
    if kinds:
        print("    the others: " + ", ".join("%s %d" % kv for kv in sorted(kinds.items())))
    shown_kinds = {}
    for j in sorted((j for j in both if j["kind"]), key=lambda j: -abs(j["route_gap"])):
        shown_kinds[j["kind"]] = shown_kinds.get(j["kind"], 0) + 1
        if shown_kinds[j["kind"]] > show:
            continue
        t, r, a, b = j["t"], j["best"], j["a"], j["b"]
        print("    %s: %.6f,%.6f -> %.6f,%.6f: Tarvik %.1f km (line %.3f), Routino %.3f km (answer %.3f); ends apart "
              "%.1f m, %.1f m" % (j["kind"], a[1], a[0], b[1], b[0], t["km"], t["line_km"], r["km"], j["r"]["km"],
                                  j["ga"], j["gb"]))
        print("      Tarvik:  " + shown(t["line"]))
        print("      Routino: " + shown(r["line"]))
    return share(within)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--pairs", type=int, default=200)
    ap.add_argument("--seed", type=int, default=24)
    ap.add_argument("--work", default=None)
    ap.add_argument("--show", type=int, default=3, help="the worst pairs shown per kind and sample")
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
        subprocess.run(["planetsplitter", "--dir=" + db, "--tagging=%s/tagging.xml" % ROUTINO, "--prune-none",
                        extract], check=True, capture_output=True)
        subprocess.run(["osmium", "export", extract, "-f", "geojson", "--geometry-types=linestring", "-O", "-o", ways],
                       check=True, capture_output=True)
        segments = road_segments(ways)
        total = sum(s[2] for s in segments)
        print("%s:" % name)
        for line in built.stdout.splitlines():
            if "lengths:" in line or "nodes " in line:
                print("  " + line.replace("tarvik-mkdata: ", "tarvik-mkdata "))
        # All pairs: the points as drawn.
        rng = random.Random(args.seed)
        points = [road_point(segments, total, rng)[0] for _ in range(2 * args.pairs)]
        judged = [judge(tool, data, db, points[2 * i], points[2 * i + 1]) for i in range(args.pairs)]
        report("%d random pairs" % args.pairs, judged, args.show)
        # Pairs on roads both keep: a point that either tool snaps farther than its own road (and a
        # metre and a half for the simplified shapes) is drawn again.
        rng = random.Random(args.seed + 1)
        anchor = points[0]
        kept, drawn = [], 0
        while len(kept) < 2 * args.pairs and drawn < 50 * args.pairs:
            point, off = road_point(segments, total, rng)
            drawn += 1
            t = tarvik(tool, data, point, anchor)
            r = routino(db, point, anchor, ["--oneway=0"])
            if t and r and t["start_m"] <= off + 1.5 and metres(point, r["start"]) <= off + 1.5:
                kept.append(point)
        judged = [judge(tool, data, db, kept[2 * i], kept[2 * i + 1]) for i in range(len(kept) // 2)]
        share = report("%d pairs on roads both keep (%d points drawn, %d on a road one of them leaves out)" % (
            len(judged), drawn, drawn - len(kept)), judged, args.show)
        if share < 90:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())

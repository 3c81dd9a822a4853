# Alternative quality over random pairs of towns: how many pairs get one and two alternatives,
# and for the accepted alternatives their stretch (time over the main route's) and sharing (distance
# on earlier routes over their length). Run by hand:
#   python3 tools/route/alternative_quality.py BUILD/bin/tarvik-route BUILD/data/tr data/tr/src/places.geojson
import json, random, subprocess, sys, statistics
tool, data, places = sys.argv[1], sys.argv[2], sys.argv[3]
names = [f["properties"]["name"] for f in json.load(open(places))["features"]
         if not f["properties"]["name"].startswith(("Orvel", "+"))]
rng = random.Random(1991)
pairs = got1 = got2 = 0; stretch = []; share = []; skipped = 0
while pairs < 200:
    a, b = rng.sample(names, 2)
    r = subprocess.run([tool, "--links", "--alternatives", data, a, b], capture_output=True, text=True)
    if r.returncode != 0:
        skipped += 1; continue
    blocks = r.stdout.split("\n", 1)[1].strip("\n").split("\n\n")
    routes = []
    for blk in blocks:
        lines = blk.split("\n")
        links = [tuple(map(int, l.split())) for l in lines[:-1]]
        mins, dist = map(int, lines[-1].split())
        routes.append((links, mins, dist))
    pairs += 1
    if len(routes) > 1: got1 += 1
    if len(routes) > 2: got2 += 1
    used = set(); main_min = routes[0][1]
    for k, (links, mins, dist) in enumerate(routes):
        if k > 0:
            shared = sum(l[3] for l in links if l[0] in used)
            stretch.append(mins / main_min if main_min else 1.0)
            share.append(shared / dist if dist else 0.0)
        used |= {l[0] for l in links}
print(f"pairs {pairs} (skipped {skipped}); one alternative or more: {got1}; two: {got2}")
if stretch:
    print(f"stretch median {statistics.median(stretch):.3f} worst {max(stretch):.3f}; "
          f"sharing median {statistics.median(share):.3f} worst {max(share):.3f}; "
          f"over 1.25 stretch: {sum(s > 1.25 for s in stretch)}, over 0.8 sharing: {sum(s > 0.8 for s in share)} of {len(stretch)}")

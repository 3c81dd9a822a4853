#!/usr/bin/env python3
"""The benchmark's queries from the data set's sources: N random place pairs (a fixed seed) as
request paths, one a line, and the table of the most populous place of each province.

  queries.py PLACES.geojson pairs N SEED QUERY   -> /route/v1/driving/lon,lat;lon,lat?QUERY lines
  queries.py PLACES.geojson capitals             -> one /table/v1/driving/... line
  queries.py PLACES.geojson capitals beside      -> the same beside each place (about 1.2 km north-east),
                                                    so that each coordinate snaps between two nodes
"""
import json
import random
import sys


def places(path):
    with open(path, encoding="utf-8") as f:
        features = json.load(f)["features"]
    out = []
    for feature in features:
        p = feature["properties"]
        if p.get("name", "").startswith("+"):
            continue
        lon, lat = feature["geometry"]["coordinates"][:2]
        out.append((p.get("name"), p.get("province"), p.get("population", 0), lon, lat))
    return out


def main():
    all_places = places(sys.argv[1])
    if sys.argv[2] == "pairs":
        count, seed = int(sys.argv[3]), int(sys.argv[4])
        query = sys.argv[5] if len(sys.argv) > 5 else ""
        rng = random.Random(seed)
        for _ in range(count):
            a, b = rng.sample(all_places, 2)
            line = f"/route/v1/driving/{a[3]:.5f},{a[4]:.5f};{b[3]:.5f},{b[4]:.5f}"
            print(line + ("?" + query if query else ""))
    elif sys.argv[2] == "capitals":
        best = {}
        for p in all_places:
            if p[1] and (p[1] not in best or p[2] > best[p[1]][2]):
                best[p[1]] = p
        chosen = [best[k] for k in sorted(best)]
        dlon, dlat = (0.011, 0.006) if sys.argv[3:] == ["beside"] else (0, 0)
        print("/table/v1/driving/" + ";".join(f"{p[3] + dlon:.5f},{p[4] + dlat:.5f}" for p in chosen), file=sys.stdout)
        print(f"{len(chosen)} provinces", file=sys.stderr)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""tarvik-server's routes against OSRM's on the same roads: N random place pairs (a fixed seed)
asked of both (/route/v1, overview=false); a pair agrees when distance and duration are both
within the tolerance. Prints the share that agrees and every pair that does not, with both
answers and how far each snapped its ends, so that the cause can be read off.

  osrm_agreement.py PLACES.geojson TARVIK_URL OSRM_URL [N] [TOLERANCE]
"""
import json
import random
import sys
import urllib.request

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from queries import places  # noqa: E402


def route(base, a, b):
    url = f"{base}/route/v1/driving/{a[3]:.5f},{a[4]:.5f};{b[3]:.5f},{b[4]:.5f}?overview=false"
    try:
        with urllib.request.urlopen(url, timeout=30) as r:
            j = json.load(r)
    except urllib.error.HTTPError as e:
        j = json.load(e)
    if j.get("code") != "Ok":
        return None, j.get("code")
    snap = max(w["distance"] for w in j["waypoints"])
    return (j["routes"][0]["distance"], j["routes"][0]["duration"], snap), "Ok"


def main():
    all_places = places(sys.argv[1])
    ours, theirs = sys.argv[2], sys.argv[3]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 200
    tolerance = float(sys.argv[5]) if len(sys.argv) > 5 else 0.03
    rng = random.Random(2)
    agree, differ = 0, []
    for _ in range(count):
        a, b = rng.sample(all_places, 2)
        t, tc = route(ours, a, b)
        o, oc = route(theirs, a, b)
        if t is None or o is None:
            differ.append((a, b, t, o, f"tarvik {tc}, osrm {oc}"))
            continue
        dd = t[0] / o[0] - 1 if o[0] else 0
        dt = t[1] / o[1] - 1 if o[1] else 0
        if abs(dd) <= tolerance and abs(dt) <= tolerance:
            agree += 1
        else:
            differ.append((a, b, t, o, f"distance {dd:+.1%}, duration {dt:+.1%}"))
    print(f"{agree} of {count} pairs agree within {tolerance:.0%} ({agree / count:.1%})")
    for a, b, t, o, why in differ:
        fmt = lambda r: "-" if r is None else f"{r[0] / 1000:.1f} km {r[1] / 60:.0f} min (snap {r[2]:.0f} m)"
        print(f"  {a[0]} - {b[0]}: {why}; tarvik {fmt(t)}, osrm {fmt(o)}")


if __name__ == "__main__":
    main()

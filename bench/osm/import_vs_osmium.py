#!/usr/bin/env python3
"""The OpenStreetMap import against `osmium cat` of the same file, from 0.3 to 6 M nodes.

Writes the bundled Turkey sources as OpenStreetMap in round-trip form (tarvik-osm-export
--round-trip) at several shape-point spacings, so that the same network comes in files of
0.3 to 6 M nodes, then times on each file, side by side and on the same cores:

  - tarvik-mkdata importing it into a data directory (every stage: reading, generalising,
    building the network, writing the files);
  - osmium cat reading it and writing it again as PBF (libosmium's own read and write, the floor
    of a program that reads every object of the file).

Each is run REPETITIONS times and the fastest run counts. Prints per file the nodes, both times,
their ratio, the import's time per million nodes (flat when the time grows linearly) and the
programs' peak resident memory (the largest of the runs).

    bench/osm/import_vs_osmium.py [--build build] [--spacings 0.4,0.2,0.1,0.05,0.02]
                                  [--cores 2,3] [--repetitions 3] [--work DIR] [--table]
                                  [--before OTHER_BUILD]

--before also times another build's tarvik-mkdata on the same files, in the same rounds (a
before/after comparison of a change, both beside osmium cat).

--table prints the rows in the form of bench/ratios.sh's table (measure, time, peer, peer time,
ratio), for that script to add.
"""
import argparse
import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(cmd, cores):
    """Runs cmd pinned to cores; returns its wall time in seconds and its peak resident memory in
    KB (taskset becomes the program, so the child's own maximum is the program's); exits when it
    fails."""
    full = (["taskset", "-c", cores] if cores else []) + cmd
    with tempfile.TemporaryFile() as err:
        t0 = time.perf_counter()
        p = subprocess.Popen(full, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(p.pid, 0)
        t = time.perf_counter() - t0
        p.returncode = os.waitstatus_to_exitcode(status)
        if p.returncode != 0:
            err.seek(0)
            sys.exit("failed: %s\n%s" % (" ".join(cmd), err.read().decode("utf-8", "replace")[-2000:]))
    return t, usage.ru_maxrss


def fmt(seconds):
    return "%.3g s" % seconds if seconds >= 1 else "%.3g ms" % (seconds * 1e3)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--spacings", default="0.4,0.2,0.1,0.05,0.02")
    ap.add_argument("--cores", default="2,3")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--work", default=None)
    ap.add_argument("--table", action="store_true")
    ap.add_argument("--before", default=None)
    args = ap.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    for tool in ("tarvik-mkdata", "tarvik-osm-export"):
        if not os.access(os.path.join(bin_dir, tool), os.X_OK):
            sys.exit("import_vs_osmium: %s/%s is missing (build the tools first)" % (bin_dir, tool))
    if not shutil.which("osmium"):
        sys.exit("import_vs_osmium: osmium is missing (scripts/deps.sh osm installs osmium-tool)")
    work = args.work
    if not work:
        # A scratch folder of its own, removed at exit however the run ends.
        work = tempfile.mkdtemp(prefix="tarvik-import-bench-")
        atexit.register(shutil.rmtree, work, True)
    os.makedirs(work, exist_ok=True)
    src = os.path.join(ROOT, "data/tr/src")
    sources = [os.path.join(src, n) for n in ("places.geojson", "roads.geojson", "boundaries.geojson")]

    rows = []
    for spacing in args.spacings.split(","):
        osm = os.path.join(work, "tr-%s.osm.pbf" % spacing)
        r = subprocess.run([os.path.join(bin_dir, "tarvik-osm-export"), "--round-trip", "--spacing", spacing, "--out",
                            osm] + sources, capture_output=True, text=True)
        if r.returncode != 0:
            sys.exit("tarvik-osm-export failed: " + r.stderr)
        nodes = int(re.search(r"(\d+) nodes", r.stdout + r.stderr).group(1))
        out_dir = os.path.join(work, "data-%s" % spacing)
        copy = os.path.join(work, "copy.osm.pbf")
        t_import = t_cat = t_before = None
        m_import = m_cat = m_before = 0  # the largest peak memory of the runs, KB
        # Alternately, so that both sides see the same state of the machine.
        for _ in range(args.repetitions):
            t, m = run([os.path.join(bin_dir, "tarvik-mkdata"), "--out", out_dir, osm], args.cores)
            t_import, m_import = t if t_import is None else min(t_import, t), max(m_import, m)
            t, m = run(["osmium", "cat", "--overwrite", "-o", copy, osm], args.cores)
            t_cat, m_cat = t if t_cat is None else min(t_cat, t), max(m_cat, m)
            if args.before:
                shutil.rmtree(out_dir, True)
                t, m = run([os.path.join(os.path.abspath(args.before), "bin", "tarvik-mkdata"), "--out", out_dir, osm],
                           args.cores)
                t_before, m_before = t if t_before is None else min(t_before, t), max(m_before, m)
            shutil.rmtree(out_dir, True)
        rows.append((spacing, nodes, t_import, t_cat, t_before, (m_import, m_cat, m_before)))

    if args.table:
        for spacing, nodes, t_import, t_cat, _, _ in rows:
            print("OSM import, %.2f M nodes (spacing %s km)\t%s\tosmium cat\t%s\t%.2fx" %
                  (nodes / 1e6, spacing, fmt(t_import), fmt(t_cat), t_import / t_cat))
        first, last = rows[0], rows[-1]
        growth = (last[2] / last[1]) / (first[2] / first[1])
        print("OSM import growth, %.0fx the nodes\t%s\t%.2f M nodes x %.0f\t%s\t%.2fx" %
              (last[1] / first[1], fmt(last[2]), first[1] / 1e6, last[1] / first[1], fmt(first[2] * last[1] / first[1]),
               growth))
        return 0
    print("cores %s, %d repetitions each, fastest; ratio = tarvik-mkdata / osmium cat" % (args.cores, args.repetitions))
    before = " before | ratio before |" if args.before else ""
    print("| spacing | nodes | tarvik-mkdata | osmium cat | ratio | import per M nodes | peak memory, MB"
          " (import / osmium cat%s) |%s" % (" / before" if args.before else "", before))
    print("|---|---|---|---|---|---|---|" + ("---|---|" if args.before else ""))
    for spacing, nodes, t_import, t_cat, t_before, memory in rows:
        extra = " %s | %.2fx |" % (fmt(t_before), t_before / t_cat) if args.before else ""
        peaks = " / ".join("%.0f" % (kb / 1024) for kb in (memory if args.before else memory[:2]))
        print("| %s km | %.2f M | %s | %s | %.2fx | %s | %s |%s" % (spacing, nodes / 1e6, fmt(t_import), fmt(t_cat),
                                                                 t_import / t_cat, fmt(t_import / nodes * 1e6),
                                                                 peaks, extra))
    return 0


if __name__ == "__main__":
    sys.exit(main())

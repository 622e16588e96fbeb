#!/usr/bin/env python3
"""The page's speed in headless Chromium, against the native build.

  bench.py --web BUILD-WEB --native NATIVE-BUILD

- the share of one core the browser (all its processes) uses while
  novapeek waits in its fifteen-second delay (4 s to 19 s), measured from
  7 s to 17 s after the page started;
- vaultrun's frame rate at the default processor while it turns on the
  spot: pictures handed over per wall second in the page, and per machine
  second in the native headless run with the same keys (the rate the
  native window shows when the host keeps up)."""
import argparse
import glob
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
from run_browser_tests import Browser, Server  # noqa: E402

VAULTRUN_KEYS = "3000 tap SPACE; 3500 tap SPACE; 4000 down LEFT"
FROM_MS, TO_MS = 8000, 18000
TICKS = os.sysconf("SC_CLK_TCK")


def tree_cpu_seconds(root):
    """User and system time of a process and all its descendants."""
    children = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        pid = int(stat.split("/")[2])
        children.setdefault(int(fields[1]), []).append((pid, int(fields[11]) + int(fields[12])))
    total, todo = 0, [root]
    while todo:
        for pid, ticks in children.get(todo.pop(), []):
            total += ticks
            todo.append(pid)
    return total / TICKS


def novapeek_core_share(server, work):
    browser = Browser(f"{server.base}/?program=novapeek", os.path.join(work, "p1"))
    try:
        time.sleep(7)
        c0, t0 = tree_cpu_seconds(browser.process.pid), time.monotonic()
        time.sleep(10)
        c1, t1 = tree_cpu_seconds(browser.process.pid), time.monotonic()
    finally:
        browser.close()
    return (c1 - c0) / (t1 - t0)


def page_frame_rate(server, work):
    page = urllib.parse.urlencode({"program": "vaultrun", "script": VAULTRUN_KEYS,
                                   "real-time": 1})
    query = urllib.parse.urlencode({"page": page, "from": FROM_MS, "to": TO_MS})
    browser = Browser(f"{server.base}/web-bench/frames.html?{query}", os.path.join(work, "p2"))
    try:
        line = server.wait_result(0, 60)
    finally:
        browser.close()
    words = line.split()
    return int(words[1]) / float(words[3])


def native_frame_rate(native, work):
    shots = os.path.join(work, "shots")
    subprocess.run([os.path.join(native, "bin", "vaultrun"), "--frontend=headless",
                    f"--keys={VAULTRUN_KEYS}", "--shots=all", f"--until={TO_MS}",
                    f"--shot-dir={shots}"], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    times = [int(os.path.basename(p)[5:14]) for p in glob.glob(os.path.join(shots, "shot-*.png"))]
    frames = sum(FROM_MS <= t < TO_MS for t in times)
    return frames / ((TO_MS - FROM_MS) / 1000)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--native", required=True)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dospc-web-bench-")
    server = Server(os.path.abspath(args.web), work, os.path.join(work, "results.txt"),
                    extra={"/web-bench/": os.path.dirname(os.path.abspath(__file__))})
    try:
        share = novapeek_core_share(server, work)
        page_fps = page_frame_rate(server, work)
    finally:
        server.close()
    native_fps = native_frame_rate(args.native, work)
    print(f"novapeek waiting in its delay: {share * 100:.1f} % of one core (whole browser)")
    print(f"vaultrun turning, 486 at 66 MHz: page {page_fps:.1f} frames/s, "
          f"native {native_fps:.1f} frames/s")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The page in headless Chromium against the native build.

  run_browser_tests.py --web BUILD-WEB --native NATIVE-BUILD [--only NAME]

Each program runs in the page on a virtual clock with an input script; the
picture it shows at a machine time must equal, pixel for pixel, the
native headless run's picture at that time with the same script (the page
compares and posts its verdict to the test server). Then the key and sound
page drives the page in a frame. Prints one line per check and closes
with 'N passed, N failed'."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))

# name, host command, its arguments, input script, shot time (ms)
RUNS = [
    ("novapeek moves its window", "novapeek", [],
     "60000 type JJJJJJJJJJIIIIIIIIIIII; 61000 type xd", 63500),
    ("ghostjump walks and jumps", "ghostjump", [],
     "1000 down LEFT; 1400 up LEFT; 1500 tap LCTRL", 1800),
    ("vaultrun walks into the maze", "vaultrun", [],
     "3000 tap SPACE; 3500 tap SPACE; 4000 down UP; 5000 up UP; 5100 down LEFT", 5600),
    ("unchain runs novapeek unchained", "unchain", ["NOVAPEEK.EXE"], "", 4000),
]
PAGE_TIMEOUT_S = 180


def native_shot(native, command, args, script, shot_ms, out_dir):
    cmd = [os.path.join(native, "bin", command), "--frontend=headless", f"--keys={script}",
           f"--shot={shot_ms}", f"--until={shot_ms + 50}", f"--shot-dir={out_dir}", *args]
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    shot = os.path.join(out_dir, f"shot-{shot_ms:09d}.png")
    return shot if os.path.exists(shot) else None


class Browser:
    """One headless Chromium on a page; ended by its own process id."""

    def __init__(self, url, profile):
        self.process = subprocess.Popen(
            ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu",
             "--autoplay-policy=no-user-gesture-required", f"--user-data-dir={profile}",
             "--window-size=1024,768", url],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


class Server:
    def __init__(self, web, expect_dir, results, extra=None):
        self.results = results
        served = {"/expect/": expect_dir, "/tests/": HERE, **(extra or {})}
        command = [sys.executable, os.path.join(web, "serve.py"), "--port", "0", "--root", web,
                   "--results", results]
        for prefix, directory in served.items():
            command += ["--extra", f"{prefix}={directory}"]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        self.base = line.split()[-1].rstrip("/")

    def wait_result(self, seen, timeout):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if os.path.exists(self.results):
                with open(self.results, encoding="utf-8") as f:
                    lines = f.read().splitlines()
                if len(lines) > seen:
                    return lines[seen]
            time.sleep(0.2)
        return "FAIL no verdict within %d s" % timeout

    def close(self):
        self.process.terminate()
        self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--only")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="dospc-web-")
    results = os.path.join(work, "results.txt")
    server = Server(os.path.abspath(args.web), work, results)
    passed = failed = seen = 0

    def verdict(name, url):
        nonlocal passed, failed, seen
        browser = Browser(url, os.path.join(work, f"profile-{seen}"))
        try:
            line = server.wait_result(seen, PAGE_TIMEOUT_S)
        finally:
            browser.close()
        seen += 1
        ok = line.startswith("PASS")
        passed, failed = passed + ok, failed + (not ok)
        print(f"{'ok  ' if ok else 'FAIL'} {name}: {line}", flush=True)

    try:
        for index, (name, command, cmd_args, script, shot_ms) in enumerate(RUNS):
            if args.only and args.only not in name:
                continue
            case_dir = os.path.join(work, f"case{index}")
            os.makedirs(case_dir)
            shot = native_shot(args.native, command, cmd_args, script, shot_ms, case_dir)
            if shot is None:
                failed += 1
                print(f"FAIL {name}: the native run made no picture", flush=True)
                continue
            picture = f"case{index}.png"
            shutil.copy(shot, os.path.join(work, picture))
            query = urllib.parse.urlencode({"program": command, "script": script,
                                            "shot": shot_ms, "expect": "/expect/" + picture})
            verdict(name, f"{server.base}/?{query}")
        if not args.only or args.only in "keys and sound":
            verdict("keys and sound", f"{server.base}/tests/keys_audio_test.html")
    finally:
        server.close()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

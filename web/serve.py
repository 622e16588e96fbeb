#!/usr/bin/env python3
"""Serves the page on 127.0.0.1 with the cross-origin isolation headers
the page's shared memory needs (the machine runs on a worker thread).

  serve.py [--port N] [--root DIR] [--extra /PREFIX/=DIR] [--results FILE]

--extra serves another directory under a prefix (the tests' expected
pictures); --results appends each report the page posts to /result as a
line of FILE (the tests read it)."""
import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extra = {}
    results = None

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def translate_path(self, path):
        for prefix, directory in self.extra.items():
            if path.startswith(prefix):
                name = os.path.basename(path[len(prefix):].split("?")[0])
                return os.path.join(directory, name)
        return super().translate_path(path)

    def do_POST(self):
        if self.path != "/result" or self.results is None:
            self.send_error(404)
            return
        length = min(int(self.headers.get("Content-Length", 0)), 4096)
        text = self.rfile.read(length).decode("utf-8", "replace").replace("\n", " ")
        with open(self.results, "a", encoding="utf-8") as out:
            out.write(text + "\n")
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        if self.results is None:
            super().log_message(*args)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--root", default=os.path.dirname(os.path.abspath(__file__)))
    parser.add_argument("--extra", action="append", default=[])
    parser.add_argument("--results")
    args = parser.parse_args()
    for item in args.extra:
        prefix, _, directory = item.partition("=")
        Handler.extra[prefix] = directory
    Handler.results = args.results
    handler = functools.partial(Handler, directory=args.root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print(f"serving {args.root} on http://127.0.0.1:{server.server_port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        sys.exit(0)


if __name__ == "__main__":
    main()

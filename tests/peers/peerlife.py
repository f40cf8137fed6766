"""How a loopback peer says it is ready and when it ends (shared by the peers).

READY goes to stdout and, with --ready-file, into that file. Without --stop-file the peer runs until
stdin closes; with it, until that file appears. In either case it ends when the process that
started it is gone or after --lifetime seconds. The ready file is removed when the peer ends.
Under Wine a test starts the peer as a Unix process whose pipes do not reach it: the files do.
"""
import os
import sys
import threading
import time


def add_arguments(parser):
    parser.add_argument("--ready-file")
    parser.add_argument("--stop-file")
    parser.add_argument("--lifetime", type=float, default=900)


def announce_and_wait(args):
    try:
        print("READY", flush=True)
    except OSError:
        pass
    if args.ready_file:
        with open(args.ready_file + ".part", "w") as f:
            f.write("READY\n")
        os.replace(args.ready_file + ".part", args.ready_file)
    ended = threading.Event()
    if not args.stop_file:
        def read_stdin():
            try:
                sys.stdin.read()
            finally:
                ended.set()
        threading.Thread(target=read_stdin, daemon=True).start()
    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    try:
        while not ended.wait(0.1):
            if args.stop_file and os.path.exists(args.stop_file):
                break
            if os.getppid() != parent or time.monotonic() > deadline:
                break
    finally:
        if args.ready_file:
            try:
                os.remove(args.ready_file)
            except OSError:
                pass

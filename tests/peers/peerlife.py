"""How a loopback peer says it is ready and when it ends (shared by the peers).

The peer writes its --ready-file once it listens and runs until its --stop-file appears, the process
that started it is gone, or --lifetime seconds have passed; the ready file is removed as it ends.
A peer that ends with an error before it is ready writes the error to the ready file's name with
".failed" added, so the test stops waiting. Files rather than pipes: under Wine a test starts the
peer as a Unix process that its pipes do not reach. Import this module before any other, so that
a missing module of the peer is reported too.
"""
import os
import sys
import time
import traceback


def _failed_file():
    argv = sys.argv
    for i, arg in enumerate(argv[:-1]):
        if arg == "--ready-file":
            return argv[i + 1] + ".failed"
    return None


def _report_failure(kind, value, tb):
    path = _failed_file()
    if path:
        try:
            with open(path + ".part", "w") as f:
                f.write("".join(traceback.format_exception(kind, value, tb)))
            os.replace(path + ".part", path)
        except OSError:
            pass
    sys.__excepthook__(kind, value, tb)


sys.excepthook = _report_failure


def add_arguments(parser):
    parser.add_argument("--ready-file", required=True)
    parser.add_argument("--stop-file", required=True)
    parser.add_argument("--lifetime", type=float, default=900)


def announce_and_wait(args):
    with open(args.ready_file + ".part", "w") as f:
        f.write("READY\n")
    os.replace(args.ready_file + ".part", args.ready_file)
    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    try:
        while not os.path.exists(args.stop_file):
            if os.getppid() != parent or time.monotonic() > deadline:
                break
            time.sleep(0.1)
    finally:
        try:
            os.remove(args.ready_file)
        except OSError:
            pass

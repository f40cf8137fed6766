"""How a loopback peer says it is ready and when it ends (shared by the peers).

The peer writes its --ready-file once it listens and runs until its --stop-file appears, the process
that started it is gone, or --lifetime seconds have passed; the ready file is removed as it ends.
Files rather than pipes: under Wine a test starts the peer as a Unix process that its pipes do not
reach.
"""
import os
import time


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

#!/usr/bin/env python3
"""Loopback SMTP peer for the mail tests (aiosmtpd).

Every accepted message is written to OUT/msg-N.eml with its envelope in OUT/msg-N.json; every
AUTH attempt adds a line "MECHANISM LOGIN OK|FAIL" to OUT/auth.log. Says it is ready and ends as
every peer does (peerlife.py).
"""
import peerlife  # first: reports a failing start
import argparse
import json
import os
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult



def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--mode", choices=["implicit", "starttls", "plain"], required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--out", required=True)
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    p.add_argument("--refuse", action="append", default=[])
    p.add_argument("--no-login", action="store_true", help="offer AUTH PLAIN only")
    p.add_argument("--no-auth", action="store_true", help="offer no AUTH at all, accept anyone")
    peerlife.add_arguments(p)
    args = p.parse_args()

    os.makedirs(args.out, exist_ok=True)
    lock = threading.Lock()
    counter = [0]

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = auth_data.login.decode("utf-8", "replace")
        ok = auth_data.login == args.user.encode() and auth_data.password == args.password.encode()
        with lock, open(os.path.join(args.out, "auth.log"), "a") as f:
            f.write("%s %s %s\n" % (mechanism, login, "OK" if ok else "FAIL"))
        # handled=False lets aiosmtpd answer 535 itself; handled=True would leave the client waiting
        return AuthResult(success=ok, handled=False)

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address in args.refuse:
                return "550 5.1.1 <%s>: Recipient address rejected" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            with lock:
                counter[0] += 1
                n = counter[0]
            base = os.path.join(args.out, "msg-%d" % n)
            with open(base + ".eml", "wb") as f:
                f.write(envelope.content)
            with open(base + ".json", "w") as f:
                json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                           "tls": server.transport.get_extra_info("ssl_object") is not None}, f)
            return "250 2.0.0 Message accepted"

    kwargs = dict(hostname="127.0.0.1", port=args.port, authenticator=authenticator,
                  auth_required=True, decode_data=False, data_size_limit=64 * 1024 * 1024)
    if args.no_auth:
        kwargs.update(auth_required=False, auth_exclude_mechanism=["LOGIN", "PLAIN"])
    elif args.no_login:
        kwargs["auth_exclude_mechanism"] = ["LOGIN"]
    if args.mode != "plain":
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.cert, args.key)
        if args.mode == "implicit":
            kwargs.update(ssl_context=ctx, auth_require_tls=False)
        else:
            kwargs.update(tls_context=ctx, require_starttls=True, auth_require_tls=True)
    else:
        # offers AUTH in the clear on purpose: the client must never use it
        kwargs.update(auth_require_tls=False)

    controller = Controller(Handler(), **kwargs)
    controller.start()
    try:
        peerlife.announce_and_wait(args)
    finally:
        controller.stop()


if __name__ == "__main__":
    main()

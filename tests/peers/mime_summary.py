#!/usr/bin/env python3
"""Decodes a received message with Python's own e-mail parser and prints a JSON summary, so the
mail tests check the wire form against an independent MIME implementation."""
import email
import hashlib
import json
import sys
from email import policy


def part_summary(part):
    disposition = part.get("content-disposition")
    filename = None
    if disposition is not None:
        filename = part["content-disposition"].params.get("filename")
    payload = part.get_payload(decode=True) or b""
    entry = {
        "type": part.get_content_type(),
        "charset": part.get_content_charset(),
        "cte": str(part.get("content-transfer-encoding", "")),
        "disposition": part.get_content_disposition(),
        "filename": filename,
        "size": len(payload),
        "sha256": hashlib.sha256(payload).hexdigest(),
        "defects": [type(d).__name__ for d in part.defects],
    }
    if part.get_content_maintype() == "text":
        entry["text"] = part.get_content()
    return entry


def main():
    raw = open(sys.argv[1], "rb").read()
    msg = email.message_from_bytes(raw, policy=policy.default)
    head = raw.split(b"\r\n\r\n", 1)[0]
    sender = msg["from"].addresses[0] if msg["from"] else None
    out = {
        "bare_lf": b"\n" in raw.replace(b"\r\n", b""),
        "max_line": max(len(line) for line in raw.split(b"\r\n")),
        "max_header_line": max(len(line) for line in head.split(b"\r\n")),
        "headers": list(msg.keys()),
        "raw_headers": head.decode("ascii", "replace"),
        "subject": str(msg["subject"]),
        "from_name": sender.display_name if sender else None,
        "from_addr": sender.addr_spec if sender else None,
        "to": str(msg["to"]),
        "x_mailer": msg["x-mailer"],
        "date": str(msg["date"]),
        "message_id": msg["message-id"],
        "type": msg.get_content_type(),
        "preamble": msg.preamble,
        "defects": [type(d).__name__ for d in msg.defects],
        "parts": [part_summary(p) for p in msg.iter_parts()] if msg.is_multipart() else [],
    }
    if not msg.is_multipart():
        out["single"] = part_summary(msg)
    print(json.dumps(out))


if __name__ == "__main__":
    main()

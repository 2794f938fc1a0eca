#!/usr/bin/python3
"""Reads one mail message from stdin with Python's own e-mail parser, as a
decoding mail reader would, and writes what it finds as JSON: every header
decoded (or the parser's refusal of it), also as the encoded-word decoder
email.header reads it ("words"), and the addresses of From, To, Cc and Bcc.
An independent reader of what the mail layer sends.
"""
import email.header
import email.parser
import email.policy
import json
import sys


def main():
    data = sys.stdin.buffer.read()
    message = email.parser.BytesParser(policy=email.policy.default).parsebytes(data)
    raw = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(data)
    headers = []
    addresses = {}
    for name in message.keys():
        try:
            value = message[name]
            words = str(email.header.make_header(email.header.decode_header(raw[name])))
            headers.append({"name": name, "value": str(value), "words": words})
            if name.lower() in ("from", "to", "cc", "bcc"):
                addresses.setdefault(name.lower(), []).extend(
                    {"name": a.display_name, "address": a.addr_spec} for a in value.addresses)
        except Exception as e:  # the parser refuses what it decoded
            headers.append({"name": name, "error": str(e)})
    json.dump({"headers": headers, "addresses": addresses}, sys.stdout)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""A real SMTP server for the delivery tests: records each accepted message,
read back with Python's own MIME parser, as JSON in a folder.

Prints "port N" once it listens. Options: --starttls CERT KEY offers STARTTLS,
--login USER PASSWORD requires that login, --refuse ADDRESS refuses a
recipient, --port N listens there, --hang accepts connections and never
answers."""

import argparse
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder, refused):
        self.folder = folder
        self.refused = refused
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refused:
            return "550 5.1.1 <%s>: mailbox unavailable" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        message = email.message_from_bytes(envelope.content, policy=email.policy.default)
        body = message.get_body(preferencelist=("plain",))
        record = {
            "from": envelope.mail_from,
            "to": envelope.rcpt_tos,
            "header_to": str(message["To"]),
            "subject": str(message["Subject"]),
            "body": body.get_content() if body else "",
            "attachments": [
                {
                    "name": part.get_filename(),
                    "type": part.get_content_type(),
                    "content": part.get_payload(decode=True).hex(),
                }
                for part in message.iter_attachments()
            ],
        }
        self.count += 1
        path = os.path.join(self.folder, "%03d.json" % self.count)
        with open(path + ".tmp", "w", encoding="utf-8") as out:
            json.dump(record, out, ensure_ascii=False)
        os.rename(path + ".tmp", path)
        return "250 Message accepted"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--login", nargs=2, metavar=("USER", "PASSWORD"))
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--hang", action="store_true")
    parser.add_argument("--port", type=int, default=0)
    arguments = parser.parse_args()

    loop = asyncio.new_event_loop()
    if arguments.hang:
        async def silent(reader, writer):
            await asyncio.sleep(3600)
        server = loop.run_until_complete(asyncio.start_server(silent, "127.0.0.1", arguments.port))
    else:
        recorder = Recorder(arguments.folder, set(arguments.refuse))
        options = {}
        if arguments.starttls:
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(*arguments.starttls)
            options.update(tls_context=context, require_starttls=True)
        if arguments.login:
            user, password = (value.encode() for value in arguments.login)

            def check(server, session, envelope, mechanism, data):
                ok = isinstance(data, LoginPassword) and data.login == user and data.password == password
                return AuthResult(success=ok, handled=False)

            options.update(authenticator=check, auth_required=True,
                           auth_require_tls=bool(arguments.starttls))
        server = loop.run_until_complete(
            loop.create_server(lambda: SMTP(recorder, hostname="localhost", **options),
                               "127.0.0.1", arguments.port, reuse_address=True))
    print("port %d" % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())

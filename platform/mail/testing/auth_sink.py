#!/usr/bin/python3
"""A throw-away SMTP sink for tests, on aiosmtpd's controller.

It offers STARTTLS with the given certificate and a login only after it,
writes every login its authenticator receives (mechanism, login, password,
whether the session was encrypted) to the login file, and keeps each message
with its envelope in a maildir. With --refuse every login is refused. With
--no-tls it offers no STARTTLS and the login on the plain connection, as a
careless server does. With --refuse-recipient ADDRESS that recipient is
refused with 550. Runs until SIGTERM.
"""
import argparse
import signal
import ssl
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult, LoginPassword


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--login-file", required=True)
    parser.add_argument("--refuse", action="store_true")
    parser.add_argument("--no-tls", action="store_true")
    parser.add_argument("--refuse-recipient")
    args = parser.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        accepted = isinstance(auth_data, LoginPassword) and not args.refuse
        with open(args.login_file, "a", encoding="utf-8") as log:
            if isinstance(auth_data, LoginPassword):
                log.write("mechanism=%s\n" % mechanism)
                log.write("login=%s\n" % auth_data.login.decode("utf-8", "replace"))
                log.write("password=%s\n" % auth_data.password.decode("utf-8", "replace"))
            log.write("tls=%s\n" % (session.ssl is not None))
        # handled=False leaves the reply (235 or 535) to the server.
        return AuthResult(success=accepted, handled=False)

    class Handler(Mailbox):
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address == args.refuse_recipient:
                return "550 5.1.1 <%s>: Recipient address rejected: User unknown in local recipient table" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

    context = None
    if not args.no_tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    controller = Controller(Handler(args.maildir), hostname="127.0.0.1", port=args.port,
                            tls_context=context, require_starttls=not args.no_tls,
                            authenticator=authenticator, auth_require_tls=not args.no_tls)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    controller.start()
    while not stop.wait(0.2):
        pass
    controller.stop()


if __name__ == "__main__":
    main()

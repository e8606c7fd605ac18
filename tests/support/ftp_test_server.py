"""A real FTP server on 127.0.0.1 for the tests (pyftpdlib): one user with write access to one
folder, the commands it received written to a file (PASS without its argument, and "(stalled)"
where an upload stalled), and on demand a server that stops reading in the middle of an
upload, one that refuses every login with a reply quoting the password among control
characters and bytes that are not UTF-8, or one that refuses it with a reply read from a file.

Prints "PORT <n>" once it listens; ends at SIGTERM.
"""
import argparse
import asynchat
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

# The refusal of --hostile-replies, "{0}" standing for the password: an escape sequence that
# turns a terminal red, two bytes that are not UTF-8, a bare CR, a C1 control (CSI) and DEL.
HOSTILE_REFUSAL = "530 Refus\u00e9 \x1b[31m{0}\udcff\udcfe\r{0} \u009b2J\x7f fin"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--commands", required=True)
    parser.add_argument("--stall-after", type=int, default=-1,
                        help="stop reading an upload after this many bytes, and never answer")
    parser.add_argument("--stall-control-too", action="store_true",
                        help="when the upload stalls, stop reading the commands as well")
    parser.add_argument("--hostile-replies", action="store_true",
                        help="refuse every login with HOSTILE_REFUSAL")
    parser.add_argument("--refusal-file",
                        help="refuse every login with the line this file holds when it comes")
    args = parser.parse_args()
    # Errors only: the test reads what matters from the command file.
    logging.basicConfig(level=logging.ERROR)

    commands = open(args.commands, "a", buffering=1)

    class Stalling(DTPHandler):
        def handle_read(self):
            super().handle_read()
            if 0 <= args.stall_after <= self.tot_bytes_received:
                # Neither reads nor closes: the client's data and its wait for the reply hang.
                self.del_channel()
                commands.write("(stalled)\n")
                if args.stall_control_too:
                    # Nor does QUIT get an answer.
                    self.cmd_channel.del_channel()

        handle_read_event = handle_read

    class Handler(FTPHandler):
        dtp_handler = Stalling

        def pre_process_command(self, line, cmd, arg):
            commands.write(("PASS" if cmd == "PASS" else line) + "\n")
            return super().pre_process_command(line, cmd, arg)

        def push(self, s):
            # Replies may carry any byte: the ones that are not UTF-8 stand as surrogates.
            asynchat.async_chat.push(self, s.encode("utf8", "surrogateescape"))

        def ftp_PASS(self, line):
            if args.refusal_file:
                with open(args.refusal_file, "rb") as refusal:
                    text = refusal.read().decode("utf8", "surrogateescape")
                return self.respond(text)
            if not args.hostile_replies:
                return super().ftp_PASS(line)
            self.respond(HOSTILE_REFUSAL.format(args.password))

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Plays a receiver's control port for the message parser's socket test.

Connects to 127.0.0.1:<port> and sends two RTSP replies in pieces, with
pauses so that they arrive in separate reads: the first reply's header lines
and body are cut in the middle, the second reply follows the first one's
body in the same piece. Then waits until the client closes the connection.
"""
import socket
import sys
import time

PIECES = [
    b"RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Le",
    b"ngth: 11\r\nSession: 12",
    b"34\r\n\r\nhello",
    b" worldRTSP/1.0 200 OK\r\nCSeq: 2\r\nContent-Length: 3\r\n\r\nbye",
]


def main():
    port = int(sys.argv[1])
    with socket.create_connection(("127.0.0.1", port), timeout=10) as conn:
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        for piece in PIECES:
            conn.sendall(piece)
            time.sleep(0.05)
        while conn.recv(1024):
            pass


if __name__ == "__main__":
    main()

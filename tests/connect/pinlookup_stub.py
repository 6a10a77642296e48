#!/usr/bin/env python3
"""Plays the PIN lookup service for the PIN lookup client's test.

Listens on 127.0.0.1 on a free port, prints the port on its first output
line, and answers POSTs of the form "tv_pin_code=<pin>" (content type
application/x-www-form-urlencoded) by PIN:

  111111  {"status":"OK","ipAddress":"127.0.0.5"}   (a receiver listens there)
  222222  {"status":"OK","ipAddress":"\"127.0.0.6\""} (nothing listens there)
  333333  {"status":"OK","ipAddress":""}
  444444  {"status":"FAIL","ipAddress":"127.0.0.5"}
  555555  not JSON
  666666  the OK answer of 111111, but 3 seconds late
  anything else, or a malformed request: 400
"""
import http.server
import json
import sys
import time
import urllib.parse

ANSWERS = {
    "111111": json.dumps({"status": "OK", "ipAddress": "127.0.0.5"}),
    "222222": json.dumps({"status": "OK", "ipAddress": '"127.0.0.6"'}),
    "333333": json.dumps({"status": "OK", "ipAddress": ""}),
    "444444": json.dumps({"status": "FAIL", "ipAddress": "127.0.0.5"}),
    "555555": "<html>busy</html>",
    "666666": json.dumps({"status": "OK", "ipAddress": "127.0.0.5"}),
}


class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("utf-8")
        form = urllib.parse.parse_qs(body, keep_blank_values=True)
        pin = form.get("tv_pin_code", [""])[0]
        if (self.headers.get("Content-Type") != "application/x-www-form-urlencoded"
                or list(form) != ["tv_pin_code"] or pin not in ANSWERS):
            self.send_error(400)
            return
        if pin == "666666":
            time.sleep(3)
        answer = ANSWERS[pin].encode("utf-8")
        try:
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())

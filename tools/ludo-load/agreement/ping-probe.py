#!/usr/bin/env python3
"""A second, independent client for checking ludo-load's figures: one guest signed in through the
backend, one realtime connection with a WebSocket written here on plain sockets, and keep-alive
pings one after the other for a while. Prints the round trips' p50 and p99 in microseconds.

usage: ping-probe.py HOST PORT SECONDS [PER_SECOND]
"""
import base64
import json
import os
import socket
import struct
import sys
import time
import urllib.request


def post(host, port, path, body, ticket=None):
    req = urllib.request.Request(f"http://{host}:{port}{path}", data=json.dumps(body).encode(), method="POST",
                                 headers={"Content-Type": "application/json"})
    if ticket:
        req.add_header("X-Authorization", ticket)
    with urllib.request.urlopen(req, timeout=10) as r:
        return json.loads(r.read())


def sign_in(host, port):
    device = "probe-" + os.urandom(12).hex()
    login = post(host, port, "/Client/LoginWithCustomID", {"CustomId": device, "CreateAccount": True})
    ticket = login["data"]["SessionTicket"]
    token = post(host, port, "/Client/GetPhotonAuthenticationToken", {"PhotonApplicationId": "probe"}, ticket)
    return token["data"]["PhotonCustomAuthenticationToken"]


class Ws:
    def __init__(self, host, port, path):
        self.s = socket.create_connection((host, port))
        self.s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        key = base64.b64encode(os.urandom(16)).decode()
        self.s.sendall((f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\n"
                        f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            head += self.s.recv(4096)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise SystemExit("probe: the server refused the WebSocket: " + head.decode(errors="replace"))
        self.buf = head.split(b"\r\n\r\n", 1)[1]

    def send(self, text):
        self.s.sendall(self.frame(text))

    def frame(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else bytes([0x80 | 126]) + struct.pack(">H", n))
        return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data))

    def _need(self, n):
        while len(self.buf) < n:
            chunk = self.s.recv(65536)
            if not chunk:
                raise SystemExit("probe: the server closed the connection")
            self.buf += chunk

    def recv(self):
        return json.loads(self.recv_raw())

    def recv_raw(self):
        self._need(2)
        n = self.buf[1] & 0x7F
        at = 2
        if n == 126:
            self._need(4)
            n = struct.unpack(">H", self.buf[2:4])[0]
            at = 4
        elif n == 127:
            self._need(10)
            n = struct.unpack(">Q", self.buf[2:10])[0]
            at = 10
        self._need(at + n)
        payload = self.buf[at:at + n]
        self.buf = self.buf[at + n:]
        return payload


def main():
    host, port, seconds = sys.argv[1], int(sys.argv[2]), float(sys.argv[3])
    per_second = float(sys.argv[4]) if len(sys.argv) > 4 else 200
    ws = Ws(host, port, "/realtime")
    ws.send(json.dumps({"op": "auth", "Token": sign_in(host, port)}))
    while ws.recv().get("op") != "authOk":
        pass
    rtts = []
    end = time.monotonic() + seconds
    gap = 1.0 / per_second
    # The probe's own time stays out of what it measures: one frame made once, and the answer
    # found by its bytes while timing (it is decoded after).
    frame = ws.frame(json.dumps({"op": "ping", "t": 1}))
    answers = []
    while time.monotonic() < end:
        t0 = time.perf_counter_ns()
        ws.s.sendall(frame)
        answers.append(ws.recv_raw())
        rtts.append((time.perf_counter_ns() - t0) // 1000)
        time.sleep(gap)
    if any(json.loads(a).get("op") != "pong" for a in answers):
        raise SystemExit("probe: an answer that is no pong")
    rtts.sort()
    pick = lambda p: rtts[int(p * (len(rtts) - 1))] if rtts else 0
    print(json.dumps({"probe_pings": len(rtts), "probe_ping_p50_us": pick(0.5), "probe_ping_p99_us": pick(0.99)}))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Keeps the documents true against the code and the real programs.

    DocsTest.py examples <runnable folder> <source folder>
        runs every Python example of docs/protocol.md against the program it names, started
        from a temporary copy of the runnable folder, and compares what it prints with the
        output the document shows after it;
    DocsTest.py settings <source folder>
        checks that every Option.ini key the code reads is in docs/settings.md, and that every
        key there is read;
    DocsTest.py openapi <runnable folder> <source folder>
        checks docs/web-door.openapi.json against the police program's web door: every path the
        door serves is described, and each documented answer is what the door gives to the
        request the document names for it.

Exit status 0 when everything holds; each failure is printed with what was expected.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

PROGRAMS = {"police": ("ZRD700KPolice", "PolicePortNo", "PoliceWebPortNo"),
            "doorlock": ("ZRD700KDoorlock", "DoorlockPortNo", "DoorlockWebPortNo"),
            "member": ("ZRD700KMember", "MemberPortNo", "MemberWebPortNo")}
failures = []


def check(what, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + what + ("" if condition else "\n" + detail))
    if not condition:
        failures.append(what)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Program:
    """One program from a temporary copy of the runnable folder, on ports of its own."""

    def __init__(self, dist, mode, web=False, options=""):
        self.name, port_key, web_key = PROGRAMS[mode]
        self.folder = tempfile.mkdtemp(prefix="zrd-docs-")
        for entry in os.listdir(dist):
            source = os.path.join(dist, entry)
            if os.path.isfile(source):
                shutil.copy2(source, self.folder, follow_symlinks=False)
        # A port another program takes between the pick and the bind: the program says so on
        # its standard error, and it is started again on other ports.
        for _ in range(5):
            self.port = free_port()
            self.web_port = free_port() if web else 0
            with open(os.path.join(self.folder, "Option.ini"), "w") as ini:
                ini.write("[SysOption]\r\n%s=%d\r\n%s=%d\r\n%s" % (port_key, self.port, web_key, self.web_port, options))
            self.process = subprocess.Popen([os.path.join(self.folder, self.name)], cwd=self.folder,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=subprocess.PIPE, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
            errors = ""
            while True:
                line = self.process.stderr.readline().decode("utf-8", "replace")
                if not line:
                    break
                errors += line
                if " listens on " in line:
                    return
                if "could not listen" in line:
                    break
            self.stop()
        raise RuntimeError(self.name + " did not start: " + errors)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=30)

    def close(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def blocks(text):
    """The document's fenced blocks in order: (language, marker of the comment before it, body)."""
    pattern = re.compile(r"(?:<!-- (\w+): ([^>]*?) -->\n)?```(\w*)\n(.*?)```", re.S)
    return [(m.group(3), (m.group(1), m.group(2)), m.group(4)) for m in pattern.finditer(text)]


def examples(dist, source):
    """Each block marked <!-- example: MODE --> is run against MODE's program; the next block is its output."""
    text = open(os.path.join(source, "docs", "protocol.md"), encoding="utf-8").read()
    found = blocks(text)
    work = tempfile.mkdtemp(prefix="zrd-examples-")
    ran = 0
    try:
        for index, (language, (kind, value), body) in enumerate(found):
            if kind == "file":
                with open(os.path.join(work, value), "w", encoding="utf-8") as f:
                    f.write(body)
            if kind != "example" or language != "python":
                continue
            expected = found[index + 1][2]
            program = Program(dist, value)
            try:
                # The examples name the default ports; the program here listens on its own.
                code = re.sub(r"^PORT = \d+$", "PORT = %d" % program.port, body, flags=re.M)
                run = subprocess.run([sys.executable, "-c", code], cwd=work, capture_output=True, text=True, timeout=60)
                check("the %s example %d prints what the reference shows" % (value, index), run.stdout == expected,
                      "expected:\n" + expected + "printed:\n" + run.stdout + run.stderr)
                ran += 1
            finally:
                program.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    check("the reference holds examples for every program",
          {v for _, (k, v), _ in found if k == "example"} >= set(PROGRAMS), str(found))
    print(ran, "examples run")


def keys_read(source):
    """[Section] Key for every Option.ini key the host reads, from the settings classes' Load."""
    read = set()
    call = re.compile(r"ini\.Read(?:String|Integer|Bool)\((\w+), (\"\w+\"|\w+)")
    for folder, _, names in os.walk(os.path.join(source, "host")):
        for name in names:
            if not name.endswith(".cpp"):
                continue
            code = open(os.path.join(folder, name), encoding="utf-8").read()
            constants = dict(re.findall(r"constexpr const char\* (\w+) = \"(\w+)\";", code))
            for section, key in call.findall(code):
                read.add((constants[section], key.strip('"') if key.startswith('"') else constants[key]))
    return read


def settings(source):
    text = open(os.path.join(source, "docs", "settings.md"), encoding="utf-8").read()
    documented = set(re.findall(r"^\| `\[(\w+)\]` \| `(\w+)` \|", text, re.M))
    read = keys_read(source)
    check("the code reads keys", len(read) > 0)
    check("every key the code reads is in docs/settings.md", read <= documented, str(sorted(read - documented)))
    check("every key in docs/settings.md is read by the code", documented <= read, str(sorted(documented - read)))


def served_paths(source):
    code = open(os.path.join(source, "host", "web", "WebHttpSession.cpp"), encoding="utf-8").read()
    return set(re.findall(r'path == "(/[^"]*)"', code))


def openapi(dist, source):
    document = json.load(open(os.path.join(source, "docs", "web-door.openapi.json"), encoding="utf-8"))
    check("the document is OpenAPI 3.1", document.get("openapi", "").startswith("3.1"))
    paths = document["paths"]
    served = served_paths(source)
    check("the door serves paths", len(served) > 0)
    check("every path the door serves is described", served <= set(paths), str(sorted(served - set(paths))))
    # The police program unless an answer names another; each started once, when first needed.
    programs = {}
    tried = 0
    try:
        for path, item in paths.items():
            for method, operation in item.items():
                for status, answer in operation["responses"].items():
                    attempt = answer.get("x-try")
                    # An answer no request from outside can bring about (the system out of
                    # descriptors) says why instead; the door's own tests cover it.
                    if attempt is None and answer.get("x-not-tried"):
                        print("not tried: %s %s %s: %s" % (method.upper(), path, status, answer["x-not-tried"]))
                        continue
                    check("%s %s %s names the request that gets it" % (method.upper(), path, status), attempt is not None)
                    if attempt is None:
                        continue
                    mode = attempt.get("program", "police")
                    if mode not in programs:
                        programs[mode] = Program(dist, mode, web=True, options="WebOrigins=http://pms.example.com\r\n")
                    got, kind = ask_door(programs[mode].web_port, method, path, attempt)
                    tried += 1
                    check("%s %s answers %s to the documented request" % (method.upper(), path, status),
                          str(got) == status, "answered %s" % got)
                    media = list(answer.get("content", {}))
                    check("%s %s %s has the documented type" % (method.upper(), path, status),
                          kind == (media[0] if media else None), "type %s, documented %s" % (kind, media))
    finally:
        for program in programs.values():
            program.close()
    print(tried, "answers tried")


def ask_door(port, method, path, attempt):
    """Sends the documented request, after the ones it needs first; its status and media type."""
    for before in attempt.get("before", []):
        raw_request(port, before["method"], before["path"], [], before.get("body"))
    return raw_request(port, method, path, attempt.get("headers", []), attempt.get("body"))


def raw_request(port, method, path, headers, body):
    """One request as the document writes it: header fields as [name, value] pairs, Host and
    Content-Length added unless named."""
    data = (body or "").encode("utf-8")
    names = {name.lower() for name, _ in headers}
    fields = list(headers)
    if "host" not in names:
        fields.append(["Host", "127.0.0.1:%d" % port])
    if "connection" not in names:
        fields.append(["Connection", "close"])
    if "transfer-encoding" not in names:
        fields.append(["Content-Length", str(len(data))])
    head = "%s %s HTTP/1.1\r\n" % (method.upper(), path) + "".join("%s: %s\r\n" % (n, v) for n, v in fields)
    with socket.create_connection(("127.0.0.1", port), timeout=30) as s:
        s.sendall(head.encode("latin-1") + b"\r\n" + data)
        # The status line and header fields are all that is judged (a WebSocket stays open).
        reply = b""
        while b"\r\n\r\n" not in reply and (chunk := s.recv(65536)):
            reply += chunk
    status_line, _, rest = reply.partition(b"\r\n")
    kind = re.search(rb"(?im)^content-type: *([^\r;]+)", rest)
    return int(status_line.split()[1]), kind.group(1).decode() if kind else None


def media_type(header):
    return header.split(";")[0].strip() if header else None


def main():
    command = sys.argv[1]
    if command == "examples":
        examples(sys.argv[2], sys.argv[3])
    elif command == "settings":
        settings(sys.argv[2])
    elif command == "openapi":
        openapi(sys.argv[2], sys.argv[3])
    else:
        raise SystemExit("unknown command " + command)
    print("all held" if not failures else "%d failed" % len(failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

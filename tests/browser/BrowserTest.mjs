// The web door in a real browser: Debian's chromium, headless, started here with a fresh profile
// and driven over its DevTools pipe. The police program runs from a temporary copy of the
// runnable folder with the sample card on the virtual reader, its web door open to one other
// loopback origin that this script serves.
//
//   node BrowserTest.mjs <runnable folder> <chromium> <protocol reference>
//
// (1) the door's own page reads the card and shows the guest's name; (2) a page of the listed
// origin reads the card with fetch and with a WebSocket; (3) the same page from an origin that is
// not listed gets nothing, and no device call happens; (4) a page that puts the door's own page
// into a frame gets no page in it; (5) the protocol reference's browser example, run in a page of
// the listed origin against the door lock program, prints what the reference shows. Exit status 0
// when all hold.
import { spawn } from "node:child_process";
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [dist, chromium, reference] = process.argv.slice(2);
const deadline = (ms) => new Promise((_, reject) => setTimeout(() => reject(new Error("timed out")), ms));
const failures = [];
function check(what, condition, detail = "") {
  console.log((condition ? "ok   " : "FAIL ") + what + (condition ? "" : " " + detail));
  if (!condition) failures.push(what);
}

// A free port, as the system picks it, other than those picked before (the system may hand out
// a port it has just handed out).
const picked = new Set();
async function freePort() {
  for (;;) {
    const port = await new Promise((resolve) => {
      const server = createServer();
      server.listen(0, "127.0.0.1", () => {
        const { port } = server.address();
        server.close(() => resolve(port));
      });
    });
    if (!picked.has(port)) {
      picked.add(port);
      return port;
    }
  }
}

// The page another origin serves: reads the card through the door with fetch and with a
// WebSocket and writes what it got into #fetch and #ws.
function clientPage(doorPort) {
  return `<!DOCTYPE html><html><body><p id="fetch">pending</p><p id="ws">pending</p><script>
const door = "127.0.0.1:${doorPort}";
fetch("http://" + door + "/request", { method: "POST", body: "<GetGuest/>" })
  .then((r) => r.text()).then((t) => { document.getElementById("fetch").textContent = "reply:" + t; })
  .catch((e) => { document.getElementById("fetch").textContent = "failed"; });
const socket = new WebSocket("ws://" + door + "/ws");
socket.onopen = () => socket.send("<GetGuest/>");
socket.onmessage = (m) => { document.getElementById("ws").textContent = "reply:" + m.data; socket.close(); };
socket.onerror = () => { document.getElementById("ws").textContent = "failed"; };
</script></body></html>`;
}

// A page that shows the door's own page in a frame of its own, as a clickjacking page would.
function framingPage(doorPort) {
  return `<!DOCTYPE html><html><body><iframe src="http://127.0.0.1:${doorPort}/"></iframe></body></html>`;
}

// Chromium over --remote-debugging-pipe: JSON messages ended by a 0 byte on fds 3 (in) and 4 (out).
class Browser {
  constructor(profile) {
    this.process = spawn(chromium, [
      "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank",
    ], { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
    this.nextId = 1;
    this.waiting = new Map();
    this.pending = Buffer.alloc(0);
    this.process.stdio[4].on("data", (chunk) => {
      this.pending = Buffer.concat([this.pending, chunk]);
      let end;
      while ((end = this.pending.indexOf(0)) >= 0) {
        const message = JSON.parse(this.pending.subarray(0, end).toString("utf8"));
        this.pending = this.pending.subarray(end + 1);
        const waiter = this.waiting.get(message.id);
        if (waiter) {
          this.waiting.delete(message.id);
          message.error ? waiter.reject(new Error(JSON.stringify(message.error))) : waiter.resolve(message.result);
        }
      }
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    this.process.stdio[3].write(JSON.stringify(message) + "\0");
    return Promise.race([new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject })), deadline(30000)]);
  }

  // Opens url in a new tab; returns its session.
  async open(url) {
    const { targetId } = await this.send("Target.createTarget", { url });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    return sessionId;
  }

  // Evaluates expression in the tab until it gives a truthy value (at most 20 s); gives it.
  async waitFor(sessionId, expression) {
    const until = Date.now() + 20000;
    while (Date.now() < until) {
      const { result } = await this.send("Runtime.evaluate", { expression, returnByValue: true }, sessionId);
      if (result && result.value) return result.value;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return null;
  }

  close() { this.process.kill("SIGKILL"); }
}

async function main() {
  const folder = mkdtempSync(join(tmpdir(), "zrd-browser-"));
  const profile = mkdtempSync(join(tmpdir(), "zrd-chromium-"));
  let host = null;
  let doorlock = null;
  let browser = null;
  const servers = [];
  try {
    for (const name of readdirSync(dist))
      if (name === "ZRD700KPolice" || name === "ZRD700KDoorlock" || name === "Client.mdb" || name === "card.txt" || name === "libVexlo.so" ||
          name.startsWith("libZRD_700K.so"))
        copyFileSync(join(dist, name), join(folder, name));
    const [tcpPort, doorPort, listedPort, otherPort] = [await freePort(), await freePort(), await freePort(), await freePort()];
    const listed = "http://127.0.0.1:" + listedPort;
    writeFileSync(join(folder, "Option.ini"), "[SysOption]\r\nPolicePortNo=" + tcpPort + "\r\nPoliceWebPortNo=" + doorPort +
                  "\r\nWebOrigins=" + listed + "\r\n");
    for (const port of [listedPort, otherPort]) {
      const server = createServer((request, response) => {
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end(request.url === "/frame" ? framingPage(doorPort) : clientPage(doorPort));
      });
      await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
      servers.push(server);
    }
    host = spawn(join(folder, "ZRD700KPolice"), [], { cwd: folder, stdio: ["ignore", "ignore", "pipe"],
                                                       env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
    let errors = "";
    host.stderr.on("data", (chunk) => { errors += chunk; });
    const until = Date.now() + 30000;
    while (!errors.includes("http://127.0.0.1:" + doorPort + "/") && Date.now() < until)
      await new Promise((resolve) => setTimeout(resolve, 50));
    check("the police program opens its web door", errors.includes("http://127.0.0.1:" + doorPort + "/"), errors);

    browser = new Browser(profile);
    const name = "张伟";  // the sample card's guest

    // (1) The door's own page.
    let tab = await browser.open("http://127.0.0.1:" + doorPort + "/");
    await browser.waitFor(tab, "document.body && document.body.dataset.ready === '1'");
    await browser.send("Runtime.evaluate", { expression: "document.querySelector('button.request').click()" }, tab);
    const shown = await browser.waitFor(tab, "document.getElementById('guest-name').textContent");
    check("the shipped page shows the guest's name", shown === name, String(shown));

    // (2) A page of the listed origin.
    tab = await browser.open(listed + "/");
    const listedFetch = await browser.waitFor(tab, "document.getElementById('fetch').textContent !== 'pending' && document.getElementById('fetch').textContent");
    const listedSocket = await browser.waitFor(tab, "document.getElementById('ws').textContent !== 'pending' && document.getElementById('ws').textContent");
    check("a listed origin reads the card with fetch", String(listedFetch).includes("<Name>" + name + "</Name>"), String(listedFetch));
    check("a listed origin reads the card with a WebSocket", String(listedSocket).includes("<Name>" + name + "</Name>"), String(listedSocket));

    // (3) The same page from an origin that is not listed.
    const logBefore = readLog(folder);
    tab = await browser.open("http://127.0.0.1:" + otherPort + "/");
    const otherFetch = await browser.waitFor(tab, "document.getElementById('fetch').textContent !== 'pending' && document.getElementById('fetch').textContent");
    const otherSocket = await browser.waitFor(tab, "document.getElementById('ws').textContent !== 'pending' && document.getElementById('ws').textContent");
    check("an unlisted origin's fetch fails", otherFetch === "failed", String(otherFetch));
    check("an unlisted origin's WebSocket does not open", otherSocket === "failed", String(otherSocket));
    const logAfter = readLog(folder).slice(logBefore.length);
    check("no device call for the unlisted origin", !logAfter.includes("收到消息"), logAfter);
    check("the log names the unlisted origin", logAfter.includes("拒绝网页来源: http://127.0.0.1:" + otherPort), logAfter);

    // (4) The door's page inside another site's frame: the browser refuses to show it.
    tab = await browser.open("http://127.0.0.1:" + otherPort + "/frame");
    await browser.waitFor(tab, "document.readyState === 'complete'");
    let frame = null;
    for (const until = Date.now() + 20000; Date.now() < until; await new Promise((r) => setTimeout(r, 100))) {
      const { frameTree } = await browser.send("Page.getFrameTree", {}, tab);
      frame = frameTree.childFrames && frameTree.childFrames[0] && frameTree.childFrames[0].frame;
      if (frame && (frame.unreachableUrl || frame.url !== "about:blank")) break;
    }
    const framed = frame && !frame.unreachableUrl && frame.url.startsWith("http://127.0.0.1:" + doorPort);
    check("the door's page is not shown in another site's frame", frame && !framed, JSON.stringify(frame));

    // (5) The reference's browser example, on the door lock program, from the listed origin's page.
    const [doorlockTcp, doorlockWeb] = [await freePort(), await freePort()];
    writeFileSync(join(folder, "Option.ini"), "[SysOption]\r\nDoorlockPortNo=" + doorlockTcp + "\r\nDoorlockWebPortNo=" +
                  doorlockWeb + "\r\nWebOrigins=" + listed + "\r\n");
    doorlock = await startProgram(folder, "ZRD700KDoorlock", "http://127.0.0.1:" + doorlockWeb + "/");
    const { code, expected } = browserExample(readFileSync(reference, "utf8"));
    const example = code.replace(/http:\/\/127\.0\.0\.1:\d+/, "http://127.0.0.1:" + doorlockWeb);
    tab = await browser.open(listed + "/");
    await browser.waitFor(tab, "document.readyState === 'complete'");
    const { result } = await browser.send("Runtime.evaluate", {
      expression: "(async () => { const lines = []; const console = { log: (...a) => lines.push(a.join(' ')) };\n" +
                  example + "\nreturn lines.join('\\n') + '\\n'; })()",
      awaitPromise: true, returnByValue: true }, tab);
    check("the reference's browser example prints what it shows", result.value === expected,
          "printed:\n" + JSON.stringify(result) + "\nexpected:\n" + expected);
  } finally {
    if (browser) browser.close();
    for (const program of [host, doorlock]) {
      if (!program) continue;
      program.kill("SIGTERM");
      await Promise.race([new Promise((resolve) => program.on("exit", resolve)), new Promise((r) => setTimeout(r, 15000))]);
    }
    for (const server of servers) server.close();
    rmSync(folder, { recursive: true, force: true });
    rmSync(profile, { recursive: true, force: true });
  }
}

// Starts a program of the folder and waits until it names its web door on standard error.
async function startProgram(folder, name, door) {
  const program = spawn(join(folder, name), [], { cwd: folder, stdio: ["ignore", "ignore", "pipe"],
                                                 env: { ...process.env, QT_QPA_PLATFORM: "offscreen" } });
  let errors = "";
  program.stderr.on("data", (chunk) => { errors += chunk; });
  const until = Date.now() + 30000;
  while (!errors.includes(door) && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 50));
  check(name + " opens its web door", errors.includes(door), errors);
  return program;
}

// The block after "<!-- example: browser -->" and the text block that follows it.
function browserExample(text) {
  const found = /<!-- example: browser -->\n```js\n([\s\S]*?)```[\s\S]*?```text\n([\s\S]*?)```/.exec(text);
  if (!found) throw new Error("the reference has no browser example");
  return { code: found[1], expected: found[2] };
}

// The log's text; its Chinese words are GBK, which TextDecoder reads.
function readLog(folder) {
  const log = readdirSync(folder).find((name) => name.endsWith(".LOG"));
  return log ? new TextDecoder("gbk").decode(readFileSync(join(folder, log))) : "";
}

main().then(() => {
  console.log(failures.length === 0 ? "all held" : failures.length + " failed");
  process.exit(failures.length === 0 ? 0 : 1);
}, (error) => {
  console.log("FAIL " + error.stack);
  process.exit(1);
});

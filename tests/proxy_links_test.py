#!/usr/bin/python3
"""The links a room's clients are sent behind a proxy: the scheme and host a trusted proxy
says (X-Forwarded-Proto/-Host, or Forwarded), never what anyone else says, a host that is not
plain never, and --public-url outright; and through the shipped HAProxy configuration, what a
client says of proxies is dropped.

Usage: proxy_links_test.py TAPATAN GROUP, GROUP one of: trusted, front, tls (HAProxy
terminating TLS with a certificate the test makes).
"""
import shutil
import ssl
import subprocess
import sys
import tempfile

import websockets

import server_inputs_test as common
from server_inputs_test import check, RawClient

TAPATAN = common.TAPATAN


def link_of(port, headers):
    raw = RawClient(port, {"Host": f"127.0.0.1:{port}", **headers})
    raw.send("hello 1 new")
    links = [line for text in raw.text_until("link") for line in text.split("\n") if line.startswith("link ")]
    raw.sock.close()
    return links[0] if links else ""


async def trusted():
    proxy = common.Server("--trust-proxy", "127.0.0.1")
    own = f"127.0.0.1:{proxy.port}"
    for headers, url, join in [
        ({"X-Forwarded-Proto": "https", "X-Forwarded-Host": "example.org"}, "https://example.org/", "wss://example.org/"),
        ({"X-Forwarded-Proto": "http", "X-Forwarded-Host": "example.org:8080"}, "http://example.org:8080/", "example.org:8080/"),
        ({"Forwarded": 'for=1.2.3.4;proto=https;host="f.example"'}, "https://f.example/", "wss://f.example/"),
        # The last entry is the nearest proxy's own.
        ({"X-Forwarded-Host": "forged.example, example.org", "X-Forwarded-Proto": "http, https"},
         "https://example.org/", "wss://example.org/"),
        # A host checked as strictly as Host: not plain, not taken.
        ({"X-Forwarded-Host": "a b", "X-Forwarded-Proto": "gopher"}, f"http://{own}/", f"{own}/"),
        ({"X-Forwarded-Host": "x\x1b[31m"}, f"http://{own}/", f"{own}/")]:
        words = link_of(proxy.port, headers).split(" ")
        check(len(words) == 3 and words[1].startswith(url) and words[2].startswith(join),
              f"from the trusted proxy, {headers}: {words}")
        # The operator's line names the same.
        code = words[2].rsplit("/", 1)[-1].strip()
        check(proxy.wait_event(f"room {code} open ") and any(
            event.startswith(f"room {code} open ") and event.endswith(f" {join}{code}") for event in proxy.events),
              f"the room's open line names the proxy's address, {headers}: {proxy.events[-3:]}")
    proxy.stop()
    # From anyone but the trusted proxy the headers say nothing.
    other = common.Server("--trust-proxy", "127.0.0.2")
    words = link_of(other.port, {"X-Forwarded-Proto": "https", "X-Forwarded-Host": "example.org"}).split(" ")
    check(words[1:2] == [f"http://127.0.0.1:{other.port}/{words[1].rsplit('/', 1)[-1]}"], f"untrusted: {words}")
    other.stop()
    public = common.Server("--public-url", "https://example.org/", "--trust-proxy", "127.0.0.1")
    words = link_of(public.port, {"X-Forwarded-Host": "elsewhere.example"}).split(" ")
    check(words[1].startswith("https://example.org/") and words[2].startswith("wss://example.org/"),
          f"--public-url names the links: {words}")
    code = words[2].rsplit("/", 1)[-1].strip()
    check(public.wait_event(f"room {code} open ") and
          any(event in (f"room {code} open {url} wss://example.org/{code}" for url in (f"https://example.org/{code}", "-"))
              for event in public.events),
          f"--public-url names the room's open line: {public.events}")
    public.stop()
    for bad in ["example.org", "ftp://example.org", "https://exa mple.org", "https://example.org/a"]:
        run = subprocess.run([TAPATAN, "--serve", "127.0.0.1:0", "--state", "none", "--public-url", bad],
                             capture_output=True, text=True, timeout=10)
        check(run.returncode != 0 and "--public-url" in run.stderr, f"--public-url {bad}: {run.returncode} {run.stderr!r}")


async def front():
    """Through scripts/cluster's HAProxy: a client's own X-Forwarded-* are dropped, and the
    links name the front as the client dialled it."""
    from cluster_test import Cluster
    cluster = Cluster(2)
    words = link_of(cluster.port, {"X-Forwarded-Proto": "https", "X-Forwarded-Host": "evil.example",
                                   "Forwarded": "proto=https;host=evil.example"}).split(" ")
    check(len(words) == 3 and words[1].startswith(f"http://127.0.0.1:{cluster.port}/"),
          f"the client's forwarded headers are dropped: {words}")
    cluster.stop()


async def tls():
    """HAProxy terminating TLS with a certificate the test makes: the links say https and
    wss at the front's own address."""
    from cluster_test import Cluster
    folder = tempfile.mkdtemp(prefix="tapatan-tls-")
    pem = f"{folder}/front.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{folder}/key.pem",
                    "-out", f"{folder}/cert.pem", "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
    with open(pem, "w") as out:
        out.write(open(f"{folder}/cert.pem").read() + open(f"{folder}/key.pem").read())
    cluster = Cluster(2, cert=pem)
    context = ssl.create_default_context(cafile=f"{folder}/cert.pem")
    context.check_hostname = False
    ws = await websockets.connect(f"wss://127.0.0.1:{cluster.port}/ws", ssl=context,
                                  origin=f"https://127.0.0.1:{cluster.port}")
    await ws.send("hello 1 new")
    message = await ws.recv()
    links = [line for line in message.split("\n") if line.startswith("link ")]
    code = message.split()[2]
    want = f"link https://127.0.0.1:{cluster.port}/{code} wss://127.0.0.1:{cluster.port}/{code}"
    check(links == [want], f"the links behind TLS at the proxy: {links}, not {want}")
    await ws.close()
    cluster.stop()
    shutil.rmtree(folder)


GROUPS = {"trusted": trusted, "front": front, "tls": tls}

if __name__ == "__main__":
    needed = {"trusted": [], "front": ["haproxy", "redis-server"], "tls": ["haproxy", "redis-server", "openssl"]}
    missing = [name for name in needed[sys.argv[2]] if not shutil.which(name)]
    if missing:
        print("skipped: missing " + ", ".join(missing))
        sys.exit(77)
    common.run_group(GROUPS)

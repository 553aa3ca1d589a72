#!/usr/bin/env python3
"""mirror_check.py: a generated site served on loopback, mirrored with wget in each way its users
mirror, converted with zolvane-cli --extended, and held against wget's own converted copy: every
link of every page must lead to the same file. The converted copies are then opened from disk in
headless Chromium, and every failed load is counted.

Usage: mirror_check.py ZOLVANE_CLI WORK_DIR PORT
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import urllib.parse
import urllib.request

CLI, WORK, PORT = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
HOST = "127.0.0.1:%d" % PORT
SITE = os.path.join(WORK, "site")


def write(path, text):
    full = os.path.join(SITE, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "wb") as f:
        f.write(text.encode("utf-8") if isinstance(text, str) else text)


# The links every page holds: query-string assets (%7C, %20, '/', &amp;), shortlinks, links
# without their final slash, a page whose URL is also a folder, names with ':', blanks and
# non-ASCII letters, a redirect.
NAV = [
    "/", "/?p=9", "/?p=9&amp;replytocom=32#respond", "/posts/first-post", "/posts/first-post/",
    "/docs", "/docs/child", "/wiki/Category:Birds", "/caf%C3%A9%20menu/", "/index.php?title=Manual/Setup",
    "/old", "/posts/", "/posts/second-post/#comments",
]
ASSETS = [
    ("stylesheet", "/style.css?ver=6.1.17"),
    ("stylesheet", "/css/admin.css?ver=6.1.17"),
    ("stylesheet", "/load.php?modules=site%7Cskin&amp;only=styles"),
    ("stylesheet", "/fonts.css?family=Open%20Sans"),
]


def page(title, canonical, script="/app.js?ver=1"):
    links = "\n".join('<li><a href="%s">%s</a></li>' % (u, u) for u in NAV)
    sheets = "\n".join('<link rel="%s" href="%s">' % a for a in ASSETS)
    return ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title>\n%s\n"
            "<link rel=\"canonical\" href=\"http://%s%s\">\n"
            "<script src=\"%s\"></script></head><body><h1 id=\"top\">%s</h1>\n"
            "<img src=\"/img/logo.png?v=2\" alt=\"\"> <img src=\"/img/caf%%C3%%A9%%20logo.png\" alt=\"\">\n"
            "<ul>%s</ul><p id=\"comments\">c</p><p id=\"respond\">r</p></body></html>\n"
            % (title, sheets, HOST, canonical, script, title, links))


def make_site():
    shutil.rmtree(SITE, ignore_errors=True)
    # Relative links with a query: a script beside the page, one a folder up.
    write("index.html", page("Home", "/", "app.js?ver=2"))
    write("shortlinks/p9.html", page("Post 9", "/posts/second-post/"))
    write("posts/first-post/index.html", page("First", "/posts/first-post/"))
    # Only at its one URL: a page also saved under another folder's name (through a redirect, or
    # without its final slash) resolves a relative link elsewhere on disk than on the server.
    write("posts/second-post/index.html", page("Second", "/posts/second-post/", "../posts.js?ver=3"))
    write("posts/index.html", page("Posts", "/posts/"))
    write("docs.html", page("Docs", "/docs"))
    write("docs/child.html", page("Child", "/docs/child"))
    write("wiki/Category:Birds.html", page("Birds", "/wiki/Category:Birds"))
    write("caf\u00e9 menu/index.html", page("Menu", "/caf%C3%A9%20menu/"))
    write("manual-setup.html", page("Setup", "/index.php?title=Manual/Setup"))
    write("style.css", "body{background:url(/img/logo.png?v=2)}\n")
    write("load.css", "h1{color:red}\n")
    write("fonts.css", "p{font-family:serif}\n")
    write("app.js", "var x = 1;\n")
    write("posts/posts.js", "var y = 2;\n")
    # A style sheet's picture through a relative url() with a query, as a CMS's admin pages have it.
    write("css/admin.css", "h1{background:url(../img/logo.svg?ver=20131107) no-repeat}\n")
    write("img/logo.svg", '<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>\n')
    png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                        "1f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082")
    write("img/logo.png", png)
    write("img/caf\u00e9 logo.png", png)


def start_nginx():
    prefix = os.path.join(WORK, "nginx")
    shutil.rmtree(prefix, ignore_errors=True)
    os.makedirs(os.path.join(prefix, "temp"))
    # One process, with no workers to outlive it when it is stopped.
    conf = """master_process off;
pid %(p)s/nginx.pid;
error_log %(p)s/error.log;
events { worker_connections 64; }
http {
  types { text/html html; text/css css; application/javascript js; image/png png; image/svg+xml svg; }
  default_type application/octet-stream;
  access_log off;
  client_body_temp_path %(p)s/temp/body; proxy_temp_path %(p)s/temp/proxy;
  fastcgi_temp_path %(p)s/temp/fastcgi; uwsgi_temp_path %(p)s/temp/uwsgi; scgi_temp_path %(p)s/temp/scgi;
  server {
    listen %(host)s;
    root %(root)s;
    location = / {
      if ($arg_p) { rewrite ^ /shortlinks/p$arg_p.html last; }
      try_files /index.html =404;
    }
    location = /old { return 301 /posts/first-post/; }
    location = /load.php { default_type text/css; try_files /load.css =404; }
    location = /index.php { default_type text/html; try_files /manual-setup.html =404; }
    location / { try_files $uri $uri.html $uri/index.html =404; }
  }
}
""" % {"p": prefix, "host": HOST, "root": SITE}
    with open(os.path.join(prefix, "nginx.conf"), "w") as f:
        f.write(conf)
    proc = subprocess.Popen(["nginx", "-p", prefix, "-c", os.path.join(prefix, "nginx.conf"), "-e",
                             os.path.join(prefix, "error.log"), "-g", "daemon off;"])
    for _ in range(100):
        try:
            urllib.request.urlopen("http://%s/" % HOST, timeout=1).read()
            return proc
        except OSError:
            if proc.poll() is not None:
                break
            time.sleep(0.1)
    proc.kill()
    sys.exit("mirror_check: the private web server did not come up on " + HOST)


def mirror(name, options):
    out = os.path.join(WORK, name)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run(["wget", "-q", "--mirror", "--page-requisites", "-nH", "-e", "robots=off", "-P", out] + options +
                   ["http://%s/" % HOST], check=False)
    return out


def pages_of(root):
    found = []
    for folder, _, files in os.walk(root):
        for f in files:
            if re.search(r"\.html?", f, re.I) and not f.endswith(".bak"):
                found.append(os.path.relpath(os.path.join(folder, f), root))
    return sorted(found)


LINK = re.compile(r'\b(?:href|src)\s*=\s*"([^"]*)"', re.I)


CANONICAL = re.compile(r'<link\s[^>]*rel="canonical"[^>]*>', re.I)


def links_of(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        text = f.read()
    # The canonical link stays absolute in our copy, as it must to mean anything.
    text = CANONICAL.sub("", text)
    return [v.replace("&amp;", "&") for v in LINK.findall(text)]


def file_of(page, link):
    """The file a browser opens for link from page (both below the copy's root), or None."""
    if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", link) or link.startswith("//"):
        return None
    path = link.split("#")[0].split("?")[0]
    base = os.path.dirname(page)
    joined = os.path.normpath(os.path.join(base, urllib.parse.unquote(path))) if path else page
    return joined


def canonical_of(path):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        found = re.search(r'rel="canonical" href="([^"]*)"', f.read())
    return found.group(1).rstrip("/") if found else None


def same_bytes(a, b):
    with open(a, "rb") as f, open(b, "rb") as g:
        return f.read() == g.read()


def compare(converted, plain_copy, oracle):
    """The links of converted that lead elsewhere than wget's; and how many lead to another copy
    of the same response (a URL fetched twice, once through a redirect, is saved twice: which name
    wget links to depends on the order of its crawl)."""
    problems = []
    twins = 0
    for p in pages_of(oracle):
        mine, theirs = os.path.join(converted, p), os.path.join(oracle, p)
        if not os.path.exists(mine):
            problems.append("%s: no such page in the converted copy" % p)
            continue
        a, b = links_of(mine), links_of(theirs)
        if len(a) != len(b):
            problems.append("%s: %d links, wget's copy %d" % (p, len(a), len(b)))
            continue
        for x, y in zip(a, b):
            want = file_of(p, y)
            # wget writes the '?' of a saved name as it is, which a browser takes for a query: the
            # file it meant is the one with the query in its name.
            if "?" in y.split("#")[0]:
                meant = os.path.normpath(os.path.join(os.path.dirname(p), urllib.parse.unquote(y.split("#")[0])))
                if os.path.isfile(os.path.join(oracle, meant)):
                    want = meant
            if want is None or not os.path.isfile(os.path.join(oracle, want)):
                continue  # wget left it to the server: nothing on disk to lead to
            got = file_of(p, x)
            if got == want and os.path.isfile(os.path.join(converted, got)):
                continue
            if got and os.path.isfile(os.path.join(plain_copy, got)) and \
                    same_bytes(os.path.join(plain_copy, got), os.path.join(plain_copy, want)):
                twins += 1
                continue
            # A page saved without a suffix opens as text: the page with one that names the same
            # canonical URL is taken instead.
            if got and re.search(r"\.html?$", got) and not re.search(r"\.html?$", want) and \
                    canonical_of(os.path.join(plain_copy, got)) == canonical_of(os.path.join(plain_copy, want)):
                twins += 1
                continue
            problems.append("%s: %r leads to %r, wget's %r to %r" % (p, x, got, y, want))
    return problems, twins


def failed_loads(root):
    """Opens every page from file:// in headless Chromium; the loads that failed."""
    import websocket
    profile = os.path.join(WORK, "chromium-profile")
    shutil.rmtree(profile, ignore_errors=True)
    debug_port = PORT + 1
    browser = subprocess.Popen(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                "--user-data-dir=" + profile, "--remote-debugging-port=%d" % debug_port,
                                "--proxy-server=127.0.0.1:9", "about:blank"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        target = None
        for _ in range(200):
            try:
                targets = json.load(urllib.request.urlopen("http://127.0.0.1:%d/json" % debug_port, timeout=1))
                target = next(t for t in targets if t.get("type") == "page")
                break
            except (OSError, StopIteration, ValueError):
                time.sleep(0.1)
        if not target:
            sys.exit("mirror_check: headless Chromium did not come up")
        ws = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=30)
        ids = [0]

        def send(method, **params):
            ids[0] += 1
            ws.send(json.dumps({"id": ids[0], "method": method, "params": params}))
            return ids[0]

        # The first page is navigated only once the browser reports its requests: else its first
        # loads go unseen.
        for method in ("Network.enable", "Page.enable"):
            number = send(method)
            while json.loads(ws.recv()).get("id") != number:
                pass
        failures = []
        for p in pages_of(root):
            url = "file://" + urllib.parse.quote(os.path.join(root, p))
            requests = {}
            send("Page.navigate", url=url)
            deadline = time.time() + 20
            while time.time() < deadline:
                message = json.loads(ws.recv())
                method = message.get("method")
                params = message.get("params", {})
                if method == "Network.requestWillBeSent":
                    requests[params["requestId"]] = params["request"]["url"]
                elif method == "Network.loadingFailed" and not params.get("canceled"):
                    failures.append("%s: %s (%s)" % (p, requests.get(params["requestId"], "?"),
                                                     params.get("errorText")))
                elif method == "Page.loadEventFired":
                    break
        ws.close()
        return failures
    finally:
        browser.terminate()
        browser.wait()


def main():
    os.makedirs(WORK, exist_ok=True)
    make_site()
    server = start_nginx()
    failures = 0
    try:
        ways = []
        for adjust in (True, False):
            for windows in (False, True):
                options = (["--adjust-extension"] if adjust else []) + \
                          (["--restrict-file-names=windows"] if windows else [])
                name = "%s-%s" % ("adjusted" if adjust else "plain", "windows" if windows else "unix")
                plain = mirror(name, options)
                oracle = mirror(name + "-wget", options + ["--convert-links"])
                ways.append((name, plain, oracle))
    finally:
        server.send_signal(signal.SIGTERM)
        server.wait()
    for name, plain, oracle in ways:
        untouched = plain + "-unconverted"
        shutil.rmtree(untouched, ignore_errors=True)
        shutil.copytree(plain, untouched)
        run = subprocess.run([CLI, "--base-url", HOST, "--web-root", plain, "--extended", "--no-backups", "-q",
                              "--on-error", "stop"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print("%s: zolvane-cli exited %d: %s" % (name, run.returncode, run.stdout.strip()))
            failures += 1
            continue
        problems, twins = compare(plain, untouched, oracle)
        loads = failed_loads(plain)
        print("%s: %d pages, %d links that lead elsewhere than in wget's copy (%d to another copy of the same "
              "response or its page with a suffix), %d failed loads" % (name, len(pages_of(oracle)), len(problems), twins, len(loads)))
        for line in problems + loads:
            print("  " + line)
        failures += len(problems) + len(loads)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()

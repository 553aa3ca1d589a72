#!/usr/bin/python3
"""file_loads.py TREE: opens every page of TREE from file:// in headless Chromium
with no network, through its DevTools protocol, and counts the loads that fail: files of the tree
that are not there, and requests that leave the disk for the site's hosts (links left absolute).
Prints one line per page with a failure, then the totals; exits 1 when any load failed.
The page is laid out in a window tall enough that pictures loaded lazily are asked for too."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

import websocket

PORT = int(os.environ.get("ZOLVANE_DEVTOOLS_PORT", "9231"))
PAGE_WAIT_SECONDS = 8
# After the load event: the least time given to loads that scripts begin late, and the most time
# any load still running is waited for.
SETTLE_SECONDS = 1
LATE_LOADS_SECONDS = 4
# Tall enough that a page's lazily loaded pictures lie in view and are fetched.
VIEW_WIDTH, VIEW_HEIGHT = 1280, 30000


def devtools(path, method="GET"):
    """The browser's answer to an HTTP request of its DevTools (JSON, or None for a plain text)."""
    request = urllib.request.Request("http://127.0.0.1:%d%s" % (PORT, path), method=method)
    with urllib.request.urlopen(request, timeout=10) as answer:
        text = answer.read().decode()
    try:
        return json.loads(text)
    except ValueError:
        return None


def start_browser(profile):
    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if not browser:
        sys.exit("file_loads: no chromium")
    arguments = [browser, "--headless=new", "--disable-gpu", "--no-first-run", "--user-data-dir=" + profile,
                 "--remote-debugging-port=%d" % PORT, "--host-resolver-rules=MAP * ~NOTFOUND",
                 "--proxy-server=127.0.0.1:9", "--allow-file-access-from-files", "about:blank"]
    if os.geteuid() == 0:
        arguments.insert(1, "--no-sandbox")
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        try:
            devtools("/json/version")
            return process
        except OSError:
            time.sleep(0.1)
    process.kill()
    sys.exit("file_loads: chromium's DevTools did not come up")


def page_loads(url):
    """The failed loads of one page: (url, reason, initiator) triples, the initiator being what asked
    for the load as the browser says it ("parser" for markup and style sheets, "script" for a request
    a script made at run time). Loads the browser cancelled itself are not failures."""
    target = devtools("/json/new?about:blank", method="PUT")
    socket = websocket.create_connection(target["webSocketDebuggerUrl"], timeout=PAGE_WAIT_SECONDS)
    failed, requested, pending, number = [], {}, set(), 0

    def call(method, params=None):
        """Sends a command and waits for its answer: the page is navigated only once the browser
        reports its requests, else the first loads of the page go unseen."""
        nonlocal number
        number += 1
        socket.send(json.dumps({"id": number, "method": method, "params": params or {}}))
        while json.loads(socket.recv()).get("id") != number:
            pass

    call("Network.enable")
    # Each page asks for every load itself: none is answered from what another page left behind.
    call("Network.setCacheDisabled", {"cacheDisabled": True})
    call("Page.enable")
    call("Emulation.setDeviceMetricsOverride", {"width": VIEW_WIDTH, "height": VIEW_HEIGHT,
                                                "deviceScaleFactor": 1, "mobile": False})
    number += 1
    socket.send(json.dumps({"id": number, "method": "Page.navigate", "params": {"url": url}}))
    deadline = time.time() + PAGE_WAIT_SECONDS
    loaded, settled = False, deadline
    while True:
        # Once the page has loaded, it is done when every load it began has ended and a moment has
        # passed for the loads its scripts begin late; never later than the deadline.
        now = time.time()
        if now >= deadline or (loaded and not pending and now >= settled):
            break
        socket.settimeout(max(0.05, (settled if loaded and not pending else deadline) - now))
        try:
            message = json.loads(socket.recv())
        except websocket.WebSocketTimeoutException:
            continue
        method = message.get("method")
        params = message.get("params", {})
        if method == "Network.requestWillBeSent":
            requested[params["requestId"]] = (params["request"]["url"],
                                               params.get("initiator", {}).get("type", "other"))
            pending.add(params["requestId"])
        elif method == "Network.loadingFinished":
            pending.discard(params["requestId"])
        elif method == "Network.loadingFailed":
            pending.discard(params["requestId"])
            if not params.get("canceled"):
                asked, initiator = requested.get(params["requestId"], ("?", "other"))
                failed.append((asked, params.get("errorText", ""), initiator))
        elif method in ("Page.loadEventFired", "Page.frameStoppedLoading") and not loaded:
            loaded = True
            settled = time.time() + SETTLE_SECONDS
            deadline = min(deadline, time.time() + LATE_LOADS_SECONDS)
    socket.close()
    devtools("/json/close/" + target["id"])
    if not loaded:
        failed.append((url, "the page did not finish loading", "other"))
    return failed


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tree = os.path.abspath(sys.argv[1])
    pages = sorted(os.path.join(folder, name) for folder, _, names in os.walk(tree) for name in names
                   if name.endswith((".html", ".htm")))
    profile = tempfile.mkdtemp(prefix="zolvane-file-loads-")
    browser = start_browser(profile)
    total_failed = pages_whole = 0
    try:
        for page in pages:
            url = "file://" + urllib.parse.quote(page)
            failed = page_loads(url)
            total_failed += len(failed)
            if failed:
                print("%s: %d failed: %s" % (os.path.relpath(page, tree), len(failed),
                                             "; ".join("%s (%s)" % item[:2] for item in failed[:5])))
            else:
                pages_whole += 1
    finally:
        browser.kill()
        browser.wait()
        shutil.rmtree(profile, ignore_errors=True)
    print("Pages whose every load works: %d of %d; failed loads: %d" % (pages_whole, len(pages), total_failed))
    return 1 if total_failed else 0


if __name__ == "__main__":
    sys.exit(main())

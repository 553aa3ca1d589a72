#!/usr/bin/python3
"""cms_check.py ZOLVANE_CLI WORK HOST ALIAS...: the measuring half of cms-check.sh.

WORK/mirror/HOST holds one crawl of the site made with wget --convert-links --backup-converted, and
WORK/wget.log its log. The crawl gives two copies: wget's own converted copy (the oracle) and, from
its backups, the copy as the server sent it, which zolvane-cli converts three ways (the classic
pass; --extended with the aliases; the same redirected into a tree with --copy-other-files). Every
page of every copy is opened from file:// in headless Chromium with no network, and each copy's
`<a href>` are followed on disk to the file they open.

For each copy the table gives the pages whose every site resource loads (the site's resources
named in markup and style sheets), the loads of those that fail, and the `<a href>` that lead
nowhere or open another file than the one the crawl saved for their URL. Loads that a script asks
for at run time from its own data, and loads of other hosts, lie outside what link conversion
reaches: they are listed apart and not counted against the copy. Exits 1 when a copy of zolvane-cli
--extended (in place or redirected) has a fault counted, or a run of zolvane-cli failed."""
import concurrent.futures
import filecmp
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

import file_loads

BROWSER_TABS = 4


def url_key(url):
    """A URL as the crawl's map looks it up: host in lower case, path and query percent-decoded,
    no fragment, the scheme left out (the site is served on one)."""
    parts = urllib.parse.urlsplit(url)
    return (parts.netloc.lower(), urllib.parse.unquote(parts.path or "/"), urllib.parse.unquote(parts.query))


def read_crawl(log_path, host):
    """From wget's log: the file saved for each URL it fetched (a redirect's URL gets the file saved
    at its end), and the URL each file was saved from. Files are named below the web root."""
    saved, url_of, redirects = {}, {}, {}
    chain, following = [], False
    prefix = host + "/"
    with open(log_path, encoding="utf-8", errors="surrogateescape") as log:
        for line in log:
            fetch = re.match(r"^--\d{4}-\d\d-\d\d \d\d:\d\d:\d\d--  (\S+)$", line.rstrip("\n"))
            if fetch:
                url = fetch.group(1)
                if following and chain:
                    redirects[url_key(chain[-1])] = url_key(url)
                    chain.append(url)
                else:
                    chain = [url]
                following = False
                continue
            if re.match(r"^Location: .* \[following\]$", line):
                following = True
                continue
            saving = re.match(r"^Saving to: '(.*)'$", line.rstrip("\n"))
            if saving and chain:
                name = saving.group(1)
                if name.startswith(prefix):
                    name = name[len(prefix):]
                for url in chain:
                    saved[url_key(url)] = name
                url_of[name] = chain[-1]
                chain = []
    # A redirect to a URL fetched before ends in that URL's file.
    for start, target in redirects.items():
        seen = set()
        while start not in saved and target not in seen and target in redirects and target not in saved:
            seen.add(target)
            target = redirects[target]
        if start not in saved and target in saved:
            saved[start] = saved[target]
    return saved, url_of


def backup_of(root, name, claimed):
    """The unconverted file wget kept for name with --backup-converted, or None when it converted
    nothing in it. Where wget added a suffix to the name, the backup's name stands in its place."""
    candidates = [name + ".orig"]
    if name.endswith(".html"):
        candidates.append(name[:-len(".html")] + ".orig")
    if name.endswith(".css"):
        candidates += [name[:-len(".css")] + ".orig", name[:-len(".css")] + "orig"]
    for candidate in candidates:
        if candidate not in claimed and os.path.isfile(os.path.join(root, candidate)):
            return candidate
    return None


def split_crawl(mirror, files, plain, oracle):
    """plain: the crawl as the server sent it; oracle: wget's converted copy; neither holds the
    backups."""
    claimed = {}
    for name in files:
        backup = backup_of(mirror, name, claimed)
        if backup:
            claimed[backup] = name
    for copy in (plain, oracle):
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(mirror, copy, symlinks=True)
        for backup in claimed:
            os.remove(os.path.join(copy, backup))
    for backup, name in claimed.items():
        shutil.copy2(os.path.join(mirror, backup), os.path.join(plain, name))
    left = [n for n in walk_files(plain) if n.endswith("orig") and n not in files]
    if left:
        print("cms-check: backups matched to no saved file (left in the copies): %s" % ", ".join(left[:5]))


def walk_files(root):
    return sorted(os.path.relpath(os.path.join(folder, name), root)
                  for folder, _, names in os.walk(root) for name in names)


def pages_of(root):
    return [name for name in walk_files(root) if name.endswith((".html", ".htm"))]


# The attributes whose URLs a browser loads as part of a page, and the link relations it loads.
LOADED = {("img", "src"), ("script", "src"), ("source", "src"), ("iframe", "src"), ("video", "src"),
          ("audio", "src"), ("video", "poster"), ("input", "src"), ("embed", "src")}
SRCSETS = {("img", "srcset"), ("source", "srcset")}
LOADED_RELS = {"stylesheet", "icon", "shortcut", "apple-touch-icon", "preload", "modulepreload"}


class Links(html.parser.HTMLParser):
    """The links of a page in order, character references decoded: the href of each <a>, and each
    URL the page loads (every srcset candidate, not only the one a browser picks)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors, self.resources = [], []

    def handle_starttag(self, tag, attrs):
        values = dict(attrs)
        if tag == "a" and values.get("href") is not None:
            self.anchors.append(values["href"])
        if tag == "link" and values.get("href") is not None and \
                LOADED_RELS & set((values.get("rel") or "").lower().split()):
            self.resources.append(values["href"])
        for name, value in attrs:
            if value is None:
                continue
            if (tag, name) in LOADED:
                self.resources.append(value)
            elif (tag, name) in SRCSETS:
                self.resources += [c.split()[0] for c in value.split(",") if c.strip()]


def links_of(path):
    parser = Links()
    with open(path, encoding="utf-8", errors="surrogateescape") as page:
        parser.feed(page.read())
    parser.close()
    return parser


class Site:
    def __init__(self, host, aliases, plain, saved, url_of):
        self.host, self.plain, self.saved, self.url_of = host.lower(), plain, saved, url_of
        self.aliases = {a.lower() for a in aliases}

    def is_site_host(self, netloc):
        return netloc.lower() == self.host or netloc.lower() in self.aliases

    def meant_file(self, page, href):
        """The file the crawl saved for the URL an unconverted link names, or None."""
        base = self.url_of.get(page)
        if base is None:
            return None
        url = urllib.parse.urljoin(base, href.strip())
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("http", "https") or not self.is_site_host(parts.netloc):
            return None
        netloc, path, query = url_key(url)
        return self.saved.get((self.host, path, query))

    def judge_link(self, root, page, href, meant):
        """What a converted link does from disk: "ok", "nowhere" (no such file, or a folder, which
        opens as a listing), "elsewhere" (another file than the one meant), "absolute" (left to
        the site's own address, so nowhere without a network) or "alias" (left to another of the
        site's names)."""
        parts = urllib.parse.urlsplit(href.strip())
        if parts.scheme or href.strip().startswith("//"):
            if parts.scheme == "file":
                opened = os.path.relpath(urllib.parse.unquote(parts.path), root)
            elif parts.netloc.lower() == self.host:
                return "absolute"
            elif self.is_site_host(parts.netloc):
                return "alias"
            else:
                return "nowhere"
        else:
            # A browser drops the query of a file:// link and opens the file its path names.
            path = href.strip().split("#")[0].split("?")[0]
            opened = os.path.normpath(os.path.join(os.path.dirname(page), urllib.parse.unquote(path))) \
                if path else page
        full = os.path.join(root, opened)
        if not os.path.isfile(full):
            return "nowhere"
        if opened == meant:
            return "ok"
        # A response saved twice (a URL fetched once through a redirect and once at its end).
        plain_opened, plain_meant = os.path.join(self.plain, opened), os.path.join(self.plain, meant)
        if os.path.isfile(plain_opened) and filecmp.cmp(plain_opened, plain_meant, shallow=False):
            return "ok"
        return "elsewhere"

    def load_kind(self, url, initiator):
        """"site" for a site resource named in markup or a style sheet, "script" for one a script
        asked for at run time, "other host" for another site's."""
        parts = urllib.parse.urlsplit(url)
        if parts.scheme in ("http", "https", "ws", "wss") and not self.is_site_host(parts.netloc):
            return "other host"
        return "script" if initiator == "script" else "site"


def check_links(site, root):
    """The converted links of root's pages against the unconverted ones, each followed on disk:
    for the anchors and for the resources, the counts by verdict and the first faults."""
    results = {"anchors": ({}, []), "resources": ({}, [])}
    for page in pages_of(site.plain):
        mine = os.path.join(root, page)
        for kind, (counts, faults) in results.items():
            if not os.path.isfile(mine):
                counts["page missing"] = counts.get("page missing", 0) + 1
                faults.append("%s: not in the copy" % page)
                continue
            before = getattr(links_of(os.path.join(site.plain, page)), kind)
            after = getattr(links_of(mine), kind)
            if len(before) != len(after):
                counts["mismatch"] = counts.get("mismatch", 0) + 1
                faults.append("%s: %d %s, %d before conversion" % (page, len(after), kind, len(before)))
                continue
            for old, new in zip(before, after):
                meant = site.meant_file(page, old)
                if meant is None:
                    continue  # nothing of the crawl to lead to
                verdict = site.judge_link(root, page, new, meant)
                counts[verdict] = counts.get(verdict, 0) + 1
                if verdict not in ("ok", "alias"):
                    faults.append("%s: %s (was %s, meant %s): %s" % (page, new, old, meant, verdict))
    return results


WRONG = ("nowhere", "elsewhere", "absolute", "page missing", "mismatch")


def check_loads(site, root):
    """Every page of root from file://: the pages whose site resources all load, and the failed
    loads by kind."""
    pages = pages_of(root)
    urls = ["file://" + urllib.parse.quote(os.path.join(root, page)) for page in pages]
    with concurrent.futures.ThreadPoolExecutor(BROWSER_TABS) as pool:
        results = list(pool.map(file_loads.page_loads, urls))
    whole, failed = 0, {"site": [], "script": [], "other host": []}
    for page, loads in zip(pages, results):
        kinds = [(site.load_kind(url, initiator), url, error) for url, error, initiator in loads]
        if not any(kind == "site" for kind, _, _ in kinds):
            whole += 1
        for kind, url, error in kinds:
            failed[kind].append((page, url, error))
    return len(pages), whole, failed


def convert(cli, name, web_root, options, work):
    run = subprocess.run([cli] + options + ["--web-root", web_root, "--no-backups", "--on-error", "skip"],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    with open(os.path.join(work, "summary-%s.txt" % name), "w") as summary:
        summary.write(run.stdout)
    print("%s: zolvane-cli exited %d; its summary is in summary-%s.txt" % (name, run.returncode, name))
    return run.returncode == 0


def distinct(items, limit=4):
    names = sorted({url for _, url, _ in items})
    return ", ".join(names[:limit]) + (", ..." if len(names) > limit else "")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    cli, work, host, aliases = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], sys.argv[4:]
    mirror = os.path.join(work, "mirror", host)
    saved, url_of = read_crawl(os.path.join(work, "wget.log"), host)
    if not saved:
        sys.exit("cms-check: wget's log names no saved file")
    copies = os.path.join(work, "copies")
    shutil.rmtree(copies, ignore_errors=True)
    os.makedirs(copies)
    plain = os.path.join(work, "plain")
    split_crawl(mirror, set(url_of), plain, os.path.join(copies, "wget"))
    site = Site(host, aliases, plain, saved, url_of)

    alias_options = [o for a in aliases for o in ("--alias", a)]
    ways = [
        ("wget --convert-links", "wget", None),
        ("zolvane-cli, classic pass", "classic", ["--base-url", host]),
        ("zolvane-cli --extended --alias " + " --alias ".join(aliases), "extended",
         ["--base-url", host, "--extended"] + alias_options),
        ("the same with --redirect --copy-other-files", "redirect",
         ["--base-url", host, "--extended"] + alias_options +
         ["--redirect", os.path.join(copies, "redirect"), "--copy-other-files"]),
    ]
    sound = True
    for _, name, options in ways:
        if options is None:
            continue
        if "--redirect" in options:
            source = os.path.join(work, "redirect-source")
            shutil.rmtree(source, ignore_errors=True)
            shutil.copytree(plain, source, symlinks=True)
            sound = convert(cli, name, source, options, work) and sound
        else:
            shutil.copytree(plain, os.path.join(copies, name), symlinks=True)
            sound = convert(cli, name, os.path.join(copies, name), options, work) and sound

    profile = tempfile.mkdtemp(prefix="zolvane-cms-check-")
    browser = file_loads.start_browser(profile)
    rows, apart, named = [], [], []
    try:
        for label, name, _ in ways:
            root = os.path.join(copies, name)
            pages, whole, failed = check_loads(site, root)
            links = check_links(site, root)
            counts, faults = links["anchors"]
            wrong = sum(counts.get(v, 0) for v in WRONG)
            rows.append("| %s | %d of %d | %d | %d |" % (label, whole, pages, len(failed["site"]), wrong))
            resource_counts, resource_faults = links["resources"]
            if name in ("extended", "redirect") and (len(failed["site"]) or wrong or resource_faults):
                sound = False
            named.append("%s: anchors followed %d, resources %d; resources that open no file or another "
                         "one: %d" % (name, sum(counts.values()), sum(resource_counts.values()),
                                      sum(resource_counts.get(v, 0) for v in WRONG)))
            apart.append("%s: a script's own requests %d (%s); other hosts %d (%s); links to another of the "
                         "site's names left as they are %d" %
                         (name, len(failed["script"]), distinct(failed["script"]), len(failed["other host"]),
                          distinct(failed["other host"]), counts.get("alias", 0)))
            with open(os.path.join(work, "faults-%s.txt" % name), "w") as report:
                for page, url, error in failed["site"]:
                    report.write("load %s: %s (%s)\n" % (page, url, error))
                for line in faults:
                    report.write("link %s\n" % line)
                for line in resource_faults:
                    report.write("resource %s\n" % line)
                for kind in ("script", "other host"):
                    for page, url, error in failed[kind]:
                        report.write("apart (%s) %s: %s (%s)\n" % (kind, page, url, error))
    finally:
        browser.kill()
        browser.wait()
        shutil.rmtree(profile, ignore_errors=True)

    print()
    print("| copy | pages whose every site resource loads | file:// loads that fail | "
          "`<a href>` that lead nowhere or land on another page |")
    print("|---|---|---|---|")
    for row in rows:
        print(row)
    print()
    print("Every link of every page followed on disk to the file the crawl saved for its URL (every "
          "srcset candidate, not only the one the browser picked):")
    for line in named:
        print("  " + line)
    print("Listed apart (not counted above):")
    for line in apart:
        print("  " + line)
    print("Each copy's faults are in %s/faults-NAME.txt." % work)
    return 0 if sound else 1


if __name__ == "__main__":
    sys.exit(main())

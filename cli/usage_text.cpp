// usage_text.cpp: the --help text and the --version line.
#include "cli/usage_text.h"

#include "zolvane_version.h"

namespace {

const char kUsage[] =
    "Usage: zolvane-cli --base-url HOST[/PATH] --web-root DIR [options]\n"
    "\n"
    "Rewrites the absolute and root-relative links of a web site copy on disk into links\n"
    "relative to each page.\n"
    "\n"
    "  --base-url HOST[/PATH]  the site's address without the scheme, e.g. www.example.com\n"
    "  --web-root DIR          the directory that stands for the root of the Base URL\n"
    "  --start DIR             where the walk begins: the web root (default) or below it\n"
    "  --filter PATTERN        which file names are converted (default \"*.htm*\")\n"
    "  --no-subdirs            leave the subdirectories of the starting directory alone\n"
    "  --no-backups            keep no \".bak\" copy of a changed file\n"
    "  --redirect DIR          write the results into a tree below DIR instead of replacing the pages\n"
    "  --copy-other-files      with --redirect: copy the files not converted (pictures, style sheets,\n"
    "                          scripts) into the tree too, so that it works on its own\n"
    "  --on-error ask|skip|stop  what to do with a file that cannot be processed (default ask;\n"
    "                          skip when standard input is not a terminal)\n"
    "  --log FILE              append a record of the run to FILE\n"
    "  --report FILE           after the run, write to FILE (CSV: page,line,link,problem) each link\n"
    "                          of the run's pages that leads to no file of the copy: missing, case\n"
    "                          (only another letter case exists), anchor, or absolute (left so)\n"
    "  -q, --quiet             show nothing but errors and questions\n"
    "  -v, --verbose           name each page with what happened to it: converted, unchanged,\n"
    "                          failed or skipped (without it only failed and skipped are named)\n"
    "  --no-beep               no bell at the end of a run that took more than 30 seconds\n"
    "  --extended              also convert https:// and //HOST links, links to the site's other\n"
    "                          addresses, single-quoted and unquoted values, srcset, refresh and the\n"
    "                          other link attributes of today's pages, and url() and @import in\n"
    "                          style attributes, <style> and .css files (taken whatever the filter)\n"
    "  --alias HOST[/PATH]     another address of the site, written like the Base URL (with\n"
    "                          --extended; may be given more than once)\n"
    "  --index-file NAME       end converted links to a folder in NAME (e.g. index.html) where that\n"
    "                          file exists, so that the copy works when opened from disk\n"
    "  --restore               give each page its .bak back where the page is still what that\n"
    "                          backup converts to with these options; pages edited since are\n"
    "                          left as they are and named (in place only, not with --redirect)\n"
    "  -n, --dry-run           a preview: the whole run, with its summary and exit status, but\n"
    "                          nothing is written: no page, backup, folder, working file or log\n"
    "  --diff                  a preview that also prints on standard output the unified diff\n"
    "                          (a/ and b/ paths) of every page that would change\n"
    "  -j, --jobs N            convert pages on N threads: 0, the default, one for each processor\n"
    "                          core; 1 one thread; at most 1024. The results, the log and the\n"
    "                          questions are the same whichever it is\n"
    "  -h, --help              show this text\n"
    "  -V, --version           show the program's version\n"
    "  --                      end of the options\n"
    "\n"
    "A value is the next argument, whatever it begins with, or follows '=' (--filter=*.html).\n"
    "Messages on standard error read \"zolvane-cli: PATH: what happened\"; the summary on\n"
    "standard output counts the pages converted, unchanged and failed, the backups written,\n"
    "and says where the results went.\n"
    "When a run has taken more than 30 seconds and standard error is a terminal, the terminal's\n"
    "bell rings at its end (not with --quiet or --no-beep).\n"
    "Ctrl+C pauses the run and asks whether to stop it; a second Ctrl+C answers yes and a third\n"
    "stops without asking. SIGTERM and SIGHUP stop the run like a confirmed stop.\n"
    "Exit status: 0 finished, 1 failed, 2 stopped, 3 no file matched, 4 finished with file errors,\n"
    "5 stopped automatically after an error, 64 a refused command line or input.\n"
    "\n"
    "Example: zolvane-cli --base-url www.example.com --web-root ~/mirror --redirect ~/converted\n";

const char kVersion[] = "zolvane-cli " ZOLVANE_VERSION " (" ZOLVANE_WIDTH_TEXT ")\n";

}  // namespace

const char* UsageText() { return kUsage; }
const char* VersionText() { return kVersion; }

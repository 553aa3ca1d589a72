// run_summary.cpp: the backups a run wrote and the summary printed after it.
#include "cli/run_summary.h"

#include <cinttypes>
#include <cstdio>

#include "platform/platform.h"

bool BackupWritten(const ResultsPlace& place, const std::string& page_full, long long url_count,
                   bool previous_kept) {
  if (!place.make_baks) return false;
  if (place.redirect_full.empty()) return url_count > 0;
  // A run that writes was told by the page's placement; looking for the .bak would wait on the
  // tree folder's lock, which the pages converted meanwhile take to write there.
  if (!place.dry_run) return previous_kept;
  const std::string& root = place.web_root_dir;
  if (page_full.size() <= root.size() || page_full.compare(0, root.size(), root) != 0) return false;
  std::string copy = place.redirect_full;
  if (!copy.empty() && copy.back() != kPlatSeparator) copy += kPlatSeparator;
  copy += page_full.substr(root.size());
  // A preview leaves the copy as it was: the real run would keep that copy as the backup.
  return PlatSameFile(copy.c_str(), copy.c_str());
}

std::string SummaryText(const RunFigures& figures, const RunTally& tally, const ResultsPlace& place) {
  char line[256];
  snprintf(line, sizeof line,
           "Files found: %" PRId32 ", files processed: %" PRId32 ", bytes processed: %" PRId64
           ", URLs converted: %" PRId64 "\n",
           figures.files_found, figures.files_processed, figures.bytes_processed, figures.urls_converted);
  std::string text = line;
  if (place.restore) {
    text += "Pages restored: " + std::to_string(figures.pages_restored) +
            ", left as they are: " + std::to_string(figures.pages_left) +
            ", failed: " + std::to_string(tally.pages_failed);
    if (tally.folders_failed > 0) text += ", directories not read: " + std::to_string(tally.folders_failed);
    text += "\n";
    text += place.dry_run ? "Results: none written (a preview); the restore would be in place in " + place.web_root_dir + "\n"
                          : "Results: in place in " + place.web_root_dir + "\n";
    return text;
  }
  text += "Pages converted: " + std::to_string(tally.pages_converted) +
          ", unchanged: " + std::to_string(tally.pages_unchanged) + ", failed: " + std::to_string(tally.pages_failed);
  if (tally.folders_failed > 0) text += ", directories not read: " + std::to_string(tally.folders_failed);
  text += (place.dry_run ? "; backups to write: " : "; backups written: ") + std::to_string(tally.backups);
  // A backup replaced is the text an earlier run kept gone: said, so that nobody finds it out later.
  if (figures.backups_replaced > 0) {
    text += ", of which " + std::to_string(figures.backups_replaced) +
            (place.dry_run ? " would replace" : " replaced") + " a backup of an earlier run";
  }
  text += "\n";
  if (!place.report_full.empty() || place.report_on_stdout) {
    const std::string listed = place.report_on_stdout ? "on standard output" : "in " + place.report_full;
    text += figures.report_written ? "Links that lead nowhere: " + std::to_string(figures.report_rows) +
                                         ", listed " + listed + "\n"
                                   : "Link report: not written\n";
  }
  if (!figures.other_host_spelling.empty())
    text += "No link writes the host as the Base URL does: links write the host as " + figures.other_host_spelling +
            "\n";
  if (place.copy_other_files && !place.redirect_full.empty()) {
    text += (place.dry_run ? "Other files to copy into the tree: " : "Other files copied into the tree: ") +
            std::to_string(figures.files_copied) + ", already there as they are: " +
            std::to_string(figures.copies_current) + "\n";
  }
  const std::string where = place.redirect_full.empty() ? "in place in " + place.web_root_dir : "in " + place.redirect_full;
  if (place.dry_run) text += "Results: none written (a preview); the run would write them " + where + "\n";
  else text += "Results: " + where + "\n";
  const std::string extended = ExtendedFormsGuide(figures.links_in_extended_forms, kGuideCommandLine);
  if (!extended.empty()) text += extended + "\n";
  for (const LookalikeHost& host : figures.lookalike_hosts) text += LookalikeHostGuide(host, kGuideCommandLine) + "\n";
  return text;
}

// page_context.h: what the conversion of one page needs to know of the run and of the walk's place.
#ifndef ZOLVANE_ENGINE_PAGE_CONTEXT_H
#define ZOLVANE_ENGINE_PAGE_CONTEXT_H

#include <cstddef>
#include <string>

#include "engine/link_forms.h"

class PassHelpers;
class SiteFiles;
struct PageListing;

// A copy of the converted text, kept beside the output for a caller that reads it after the pass
// (the run's guides). whole is cleared where the copy lacks part of the text: a page that went on
// in segments, one longer than kOutputCopyLimit, or one whose copy found no memory; the caller then
// reads the output itself, in pieces, so that a long page never costs its length in memory twice.
struct OutputCopy {
  std::string text;
  bool whole = true;
};
constexpr size_t kOutputCopyLimit = 8u << 20;

// Capacity of a directory text below the web root, terminator included (the walk's own limit).
constexpr int kPageDirSize = 256;

// Handed in by the walk for each page; the texts belong to the caller and outlive the call.
struct PageContext {
  const char* base_url;       // as typed, never lower-cased
  const char* base_url_path;  // the first '/' of base_url, or nullptr
  const char* web_root_dir;   // full path ending in a separator; "" when there is none to keep out of
  // The page's directory below the web root in the one form used for URL arithmetic everywhere:
  // backslashes, lower case, beginning and ending with '\'.
  const char* relative_dir;
  // The same directory as the file system spells it (its own letter case and separators on a
  // case-sensitive file system; equal to relative_dir on Windows); the redirection tree is built
  // from it.
  const char* tree_dir;
  // The run's extended link forms; nullptr (or extended off and no index file) leaves every value
  // to the double-quoted pass and the plain URL arithmetic alone.
  const LinkForms* link_forms = nullptr;
  // The file is a style sheet, converted as CSS text rather than read as markup; the walk sets it
  // for ".css" files when the extended forms are on, and only the extended pass reads it.
  bool style_sheet = false;
  // When set (a run with a link report), the pass fills it with the converted text and its links;
  // nullptr in every other run, which then does no work for it.
  PageListing* listing = nullptr;
  // Threads the run has to spare, of which a long page's pass may start some to pass it in
  // segments; nullptr (or none spare) keeps every page on the calling thread alone.
  PassHelpers* pass_helpers = nullptr;
  // The copy's files, which the extended forms fit site links to (link_fitting.h); nullptr fits
  // nothing.
  SiteFiles* site_files = nullptr;
  // The links resolve against a <base> that names a file: an empty result would name that file, so
  // the folder is written "./". Only the extended pass sets it, for the context of a page's base.
  bool base_names_file = false;
  // When set, the pass keeps a copy of the converted text here too; nullptr in every other run.
  OutputCopy* output_copy = nullptr;
};

#endif

// saved_names.h: the names a mirroring tool saves a URL's file under, and the way back from a
// file name to a link that opens exactly that file from disk.
#ifndef ZOLVANE_ENGINE_SAVED_NAMES_H
#define ZOLVANE_ENGINE_SAVED_NAMES_H

#include <string>
#include <string_view>

// The text with its character references decoded (&amp; &#038; &#x26; and the few named ones
// URLs hold), as a browser reads an attribute's value.
std::string WithReferencesDecoded(std::string_view text);

// Where the fragment of a link's text begins (its '#'), or npos; a '#' of a character reference
// begins none where references are read.
size_t FragmentStart(std::string_view text, bool references);

// The text with every %XX decoded.
std::string PercentDecodedText(std::string_view text);

// The name scheme a copy was saved with: Unix names hold anything but '/' and control
// characters; Windows names none of \ | : ? " * < > either.
enum NameScheme { kUnixNames, kWindowsNames };

// How one decoded path segment or query is spelt on disk: the characters the scheme cannot hold
// (and any '/') as %XX in upper case.
std::string SavedSpelling(std::string_view decoded, NameScheme scheme);

// A path below the web root ('/' between names) as a link writes it, so that a browser opens
// exactly that file: '%' '?' '#' and every character a URL cannot hold as %XX.
std::string LinkSpellingOf(const std::string& path);

// The key a URL of the site is compared by with the pages' canonical links: its site path
// (below the Base URL, character references decoded) without fragment, path and query
// percent-decoded, without a final '/'.
std::string CanonicalKeyOf(std::string_view site_path);

#endif

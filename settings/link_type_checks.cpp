// link_type_checks.cpp: the site's other addresses and the index file name, checked as the Link
// Types dialog and the stored values need them.
#include "settings/link_type_checks.h"

#include <cstring>

const char kDefaultIndexFileName[] = "index.html";

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The characters that no Windows file name may hold; a name with one of them names no file, and
// inside a link it could end the attribute value it is appended to.
bool IsForbiddenInName(unsigned char c) {
  return c < 0x20 || c == 0x7f || strchr("\\/:*?\"<>|", c) != nullptr;
}

}  // namespace

InputCheckId CheckSiteAlias(const std::string& alias) {
  // The Base URL's rules, in the Base URL's order.
  return CheckAddressText(alias);
}

IndexNameCheck CheckIndexFileName(const std::string& name) {
  if (name.empty()) return kIndexNameEmpty;
  if (name.size() > kMaxIndexFileNameLength) return kIndexNameTooLong;
  if (name == "." || name == "..") return kIndexNameNotBare;
  // Windows drops a trailing blank or dot from a file name, so the link would name another file.
  if (name.back() == ' ' || name.back() == '.') return kIndexNameNotBare;
  for (char c : name)
    if (IsForbiddenInName(static_cast<unsigned char>(c))) return kIndexNameNotBare;
  return kIndexNameAccepted;
}

std::vector<AliasLine> AliasLines(const std::string& text) {
  std::vector<AliasLine> lines;
  size_t start = 0;
  int number = 1;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    size_t first = start, last = end;
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    if (last > first) {
      AliasLine line;
      line.number = number;
      line.offset = start;
      line.length = end - start;
      line.text = text.substr(first, last - first);
      lines.push_back(line);
    }
    if (end == text.size()) break;
    // CR LF is one line end.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    ++number;
  }
  return lines;
}

const char* AliasRefusalCaption(InputCheckId why) {
  switch (why) {
    case kCheckBaseUrlSlash: return "Other address ends with a slash";
    case kCheckBaseUrlScheme: return "Other address with http:// or https://";
    case kCheckBaseUrlTooLong: return "Other address too long";
    case kCheckBaseUrlBlank:
    case kCheckBaseUrlOtherScheme:
    case kCheckBaseUrlLeadingSlashes:
    case kCheckBaseUrlQuery:
    case kCheckBaseUrlEmptySegment: return "Other address not written as an address";
    default: return "Empty other address";
  }
}

std::string AliasRefusalText(const AliasLine& line, InputCheckId why) {
  std::string text = "Line " + std::to_string(line.number) + " of the other addresses, \"" + line.text + "\", ";
  switch (why) {
    case kCheckBaseUrlSlash:
      text += "ends with a slash. An address must not end with a slash. Please remove the slash.";
      break;
    case kCheckBaseUrlScheme:
      text += "has \"http://\" or \"https://\" in front. An address is written like the Base URL, without "
              "the scheme, for example old.example.com/docs. Please remove it.";
      break;
    case kCheckBaseUrlTooLong:
      text += "is too long. An address may have at most " + std::to_string(kMaxBaseUrlLength) +
              " characters, as the Base URL.";
      break;
    case kCheckBaseUrlBlank:
    case kCheckBaseUrlOtherScheme:
    case kCheckBaseUrlLeadingSlashes:
    case kCheckBaseUrlQuery:
    case kCheckBaseUrlEmptySegment:
      text += "is not written as an address. An address is a host name and an optional folder path, "
              "without blanks, a scheme, \"//\", ? or #, for example old.example.com/docs.";
      break;
    default:
      text += "is empty. Please type the address or remove the line.";
      break;
  }
  return text;
}

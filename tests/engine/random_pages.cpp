// random_pages.cpp: pages of random pieces, so that every kind of piece meets the block edges.
#include "tests/engine/random_pages.h"

std::string RandomPage(std::mt19937& random, size_t size) {
  const char* const pieces[] = {
      "<a href=\"/docs/a.html\">", "<a HREF = \"/\">", "<img src='/x.gif'>", "<img src=\"/img/x.gif\" alt=\"x\">",
      "<!--", "-->", "<!-", "- ->", "<!--#include virtual=\"/inc/a.html\" -->", "<form action=\"/cgi/q\">",
      "\"", "<", ">", "-", "#", "=", " ", "\r\n", "\t", "text ", "href=\"/t.html\" ", "<a href=\"",
      "http://www.example.com/docs/b.html\"", "\xE9\xFF", std::string(1, '\0').c_str(), "</a>",
      // Links to a host in a browser's spellings, and results a browser would misread unled.
      "<a href=\"//www.example.com/docs/x/\">", "<script src=\"//cdn.other.net/x.js\">", "<img src=\"/\\cdn.other.net/i.gif\">",
      "<a href=\"/&#47;www.example.com/docs/\">", "<a href=\"/docs//x.html\">", "<a href=\"/wiki/Category:Maps\">",
      "<a href=\"http://www.example.com/docs/?x=1\">", "<a href=\"/docs/#top\">", "<a href=\"http://www.example.com/\">",
  };
  std::string page;
  while (page.size() < size) {
    const size_t pick = random() % (sizeof pieces / sizeof pieces[0]);
    if (pick == 24) page += '\0';
    else page += pieces[pick];
    if (random() % 97 == 0) page += std::string(900 + random() % 300, 'w');
  }
  return page;
}

// input_checks_test.cpp: the fixed order of the Start checks, the paths they yield, and the
// redirection directory's checks.
#include "settings/input_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// The process's current directory as the platform layer reports it. A failed call is noted with
// EXPECT because a fatal ASSERT compiles only in a function that returns void.
std::string CurrentDir() {
  char buffer[1024];
  EXPECT_EQ(PlatCurrentDirectory(buffer, sizeof buffer), 0);
  return buffer;
}

// A site with a web root, a directory below it, and a sibling whose name extends the root's.
struct Site {
  TempDir temp;
  std::string root, news, root2;
  Site() {
    // Writing a file also brings its parent directories into being, so home, home/news and home2
    // exist once both files are written.
    temp.Write("home/news/a.htm", "x");
    temp.Write("home2/b.htm", "x");
    root = temp.Join("home");
    news = temp.Join("home/news");
    // home2 starts with the letters of home but lies beside it: a check that compared bare
    // prefixes, without the separator, would take it for a directory below the root.
    root2 = temp.Join("home2");
  }
};

// Every row breaks a rule and many break a later one too, so the returned id shows which check
// runs first. "h/docs/" with two missing directories must yield kCheckBaseUrlSlash, which puts the
// slash before the directories; a missing web root with an empty starting directory must yield
// kCheckEmptyStartingDir, which puts emptiness before existence.
TEST(InputChecks, EachCheckInItsOrder) {
  Site site;
  std::string missing = site.temp.Join("nowhere");
  struct Case {
    const char* what;
    JobInputs inputs;
    InputCheckId expected;
    const char* caption;
  };
  // One character over each limit: a Base URL of 126 and a Filter of 253 are still accepted, as
  // LimitsThemselvesAreAccepted shows.
  const std::string long_url(127, 'h');
  const std::string long_filter(254, '*');
  std::vector<Case> cases = {
      {"all empty: only the Base URL", {"", "", "", ""}, kCheckEmptyBaseUrl, "Empty Base URL"},
      {"blank first counts as empty", {" www.example.com", "*", site.root, site.root}, kCheckEmptyBaseUrl,
       "Empty Base URL"},
      {"filter empty", {"h", "", site.root, site.root}, kCheckEmptyFilter, "Empty Filter"},
      {"filter blank first", {"h", " *.htm", "", ""}, kCheckEmptyFilter, "Empty Filter"},
      {"web root empty", {"h", "*", "", ""}, kCheckEmptyWebRoot, "Empty Web Root Directory"},
      {"starting dir empty", {"h", "*", missing, ""}, kCheckEmptyStartingDir, "Empty Starting Directory"},
      {"slash at the end", {"h/docs/", "*", missing, missing}, kCheckBaseUrlSlash, "Base URL ends with a slash"},
      {"backslash at the end", {"h\\", "*", missing, missing}, kCheckBaseUrlSlash, "Base URL ends with a slash"},
      {"scheme in front", {"http://www.example.com/docs", "*", missing, missing}, kCheckBaseUrlScheme,
       "Base URL with http:// or https://"},
      {"secure scheme, capitals", {"HTTPS://www.example.com", "*", missing, missing}, kCheckBaseUrlScheme,
       "Base URL with http:// or https://"},
      {"Base URL of 127", {long_url, "*", missing, missing}, kCheckBaseUrlTooLong, "Base URL too long"},
      {"Filter of 254", {"h", long_filter, missing, missing}, kCheckFilterTooLong, "Filter too long"},
      {"web root missing, before the starting dir", {"h", "*", missing, missing}, kCheckWebRootMissing,
       "Invalid Web Root Directory"},
      {"starting dir missing", {"h", "*", site.root, missing}, kCheckStartingDirMissing,
       "Invalid Starting Directory"},
      {"a name that only begins with the root", {"h", "*", site.root, site.root2}, kCheckOutsideWebRoot,
       "Invalid combination of Web Root Directory and Starting Directory"},
      {"the root above the start", {"h", "*", site.news, site.root}, kCheckOutsideWebRoot,
       "Invalid combination of Web Root Directory and Starting Directory"},
  };
  for (const auto& c : cases) {
    CheckedDirectories dirs;
    InputRefusal refusal = CheckJobInputs(c.inputs, &dirs);
    // EXPECT lets the remaining rows run after a mismatch, and c.what tells which row it was.
    EXPECT_EQ(refusal.id, c.expected) << c.what;
    EXPECT_STREQ(refusal.caption, c.caption) << c.what;
    // Here the text merely has to be there; TextsOfTheWindowBoxes compares the exact wording for
    // two of the refusals.
    EXPECT_NE(std::string(refusal.text), "") << c.what;
  }
}

TEST(InputChecks, SchemeRefusalShowsTheRightFormAndNamesAloneAreAccepted) {
  Site site;
  CheckedDirectories dirs;
  InputRefusal refusal = CheckJobInputs({"http://www.example.com", "*", site.root, site.root}, &dirs);
  // The address typed above has no "/docs", so a match cannot come from the refusal merely echoing
  // the input.
  EXPECT_NE(std::string(refusal.text).find("www.example.com/docs"), std::string::npos) << refusal.text;
  // Names that merely begin like a scheme are host names.
  for (const char* url : {"http.example.com", "https-mirror.example.com/docs", "httpd/docs"})
    EXPECT_EQ(CheckJobInputs({url, "*", site.root, site.root}, &dirs).id, kInputsAccepted) << url;
}

// Texts that are no address as links write it are refused at Start, each with the right form in
// its box; a host in capitals and a port are addresses.
TEST(InputChecks, BaseUrlsNotWrittenAsAnAddress) {
  Site site;
  struct Case {
    std::string url;
    InputCheckId expected;
  };
  const std::vector<Case> cases = {
      {"www.example .com", kCheckBaseUrlBlank},
      {"www.example.com/my\tdocs", kCheckBaseUrlBlank},
      {std::string("www.example.com/a") + '\x7f', kCheckBaseUrlBlank},
      {"ftp://www.example.com", kCheckBaseUrlOtherScheme},
      {"x://www.example.com/docs", kCheckBaseUrlOtherScheme},
      {"//www.example.com", kCheckBaseUrlLeadingSlashes},
      {"www.example.com/docs?x=1", kCheckBaseUrlQuery},
      {"www.example.com/docs#x", kCheckBaseUrlQuery},
      {"www.example.com//docs", kCheckBaseUrlEmptySegment},
      {"www.example.com/docs//a", kCheckBaseUrlEmptySegment},
      {"WWW.Example.COM/docs", kInputsAccepted},
      {"www.example.com:8080/docs", kInputsAccepted},
  };
  for (const Case& c : cases) {
    CheckedDirectories dirs;
    InputRefusal refusal = CheckJobInputs({c.url, "*", site.root, site.root}, &dirs);
    EXPECT_EQ(refusal.id, c.expected) << c.url;
    EXPECT_EQ(CheckAddressText(c.url), c.expected) << c.url;
    if (c.expected == kInputsAccepted) continue;
    EXPECT_NE(std::string(refusal.caption).find("Base URL"), std::string::npos) << refusal.caption;
    EXPECT_NE(std::string(refusal.text).find("for example www.example.com/docs"), std::string::npos) << refusal.text;
    EXPECT_EQ(refusal.box_type, 0x10u) << c.url;  // OK, error icon: as the other Start boxes
  }
}

TEST(InputChecks, LimitsThemselvesAreAccepted) {
  Site site;
  CheckedDirectories dirs;
  // Both directories are the existing root and neither string starts with a blank or ends in a
  // slash, so the lengths alone decide the result.
  JobInputs inputs{std::string(126, 'h'), std::string(253, '*'), site.root, site.root};
  EXPECT_EQ(CheckJobInputs(inputs, &dirs).id, kInputsAccepted);
}

TEST(InputChecks, TextsOfTheWindowBoxes) {
  CheckedDirectories dirs;
  // The directories "x" need not exist, since the slash is refused before any directory is looked
  // at.
  InputRefusal refusal = CheckJobInputs({"h/", "*", "x", "x"}, &dirs);
  EXPECT_STREQ(refusal.text, "The Base URL must not end with a slash. Please remove the slash from the Base URL.");
  Site site;
  // Both directories exist here, so the checks for missing ones pass and the one that compares the
  // two paths is reached.
  refusal = CheckJobInputs({"h", "*", site.root, site.root2}, &dirs);
  EXPECT_STREQ(refusal.text,
               "The Starting Directory must the same as the Web Root Directory or a subdirectory of it. "
               "Please modify the paths accordingly or see Help for further information.");
  EXPECT_EQ(refusal.box_type, 0x4010u);  // OK and Help, error icon
}

TEST(InputChecks, AcceptedPathsAreFullAndEndInOneSeparator) {
  Site site;
  struct Case {
    std::string root, start;
  };
  const std::string sep(1, kPlatSeparator);
  // The rows vary what the user may type: the same directory twice, a separator already at the end
  // of either path, and dot segments. In the last row root/news/.. comes down to root and
  // root/./news to root/news.
  std::vector<Case> cases = {
      {site.root, site.root},
      {site.root + sep, site.news},
      {site.root, site.news + sep},
      {site.root + sep + "news" + sep + "..", site.root + sep + "." + sep + "news"},
  };
  for (const auto& c : cases) {
    CheckedDirectories dirs;
    // Fatal, because the lines below look at the last characters of the paths and would be
    // undefined on an empty string.
    ASSERT_EQ(CheckJobInputs({"h", "*", c.root, c.start}, &dirs).id, kInputsAccepted) << c.root << " " << c.start;
    EXPECT_EQ(dirs.web_root_dir, site.root + sep);
    // The root ends in its separator, so this prefix match holds for the root itself and for what
    // is below it, but not for a sibling such as home2.
    EXPECT_EQ(dirs.starting_dir.substr(0, dirs.web_root_dir.size()), dirs.web_root_dir);
    EXPECT_EQ(dirs.starting_dir.back(), kPlatSeparator);
    // The character before the last must not be a separator as well: in "/t/home/", of size 8, it
    // is the "e" at index 6.
    EXPECT_NE(dirs.starting_dir.substr(dirs.starting_dir.size() - 2, 1), sep);
  }
}

TEST(InputChecks, RelativeDirectoriesResolveAgainstTheCurrentOneWhichStaysPut) {
  Site site;
  // Declared after site and therefore destroyed before it, so the change of directory ends while
  // the temporary tree is still there.
  ScopedCurrentDir in(site.temp.path);
  std::string before = CurrentDir();
  CheckedDirectories dirs;
  ASSERT_EQ(CheckJobInputs({"h", "*", "home", "home/news"}, &dirs).id, kInputsAccepted);
  EXPECT_EQ(dirs.web_root_dir, site.root + kPlatSeparator);
  EXPECT_EQ(dirs.starting_dir, site.news + kPlatSeparator);
  EXPECT_EQ(dirs.web_root_full, site.root);  // no separator where none was typed
  EXPECT_EQ(CurrentDir(), before);
  // A refusal that comes after the web root has been accepted must leave the current directory
  // alone too, hence the second comparison below.
  EXPECT_EQ(CheckJobInputs({"h", "*", "home", "missing"}, &dirs).id, kCheckStartingDirMissing);
  EXPECT_EQ(CurrentDir(), before);
}

// A directory whose full path has exactly length characters (nested names of up to 100).
bool MakeDirOfLength(const TempDir& temp, size_t length, std::string* made) {
  std::string path = temp.path;
  // At least a separator and one character have to be added to the temporary path.
  if (path.size() + 2 > length) return false;
  // Each turn adds a separator and a name. From a path of 30 towards 254 the names are 100, 100
  // and 21 long, giving 131, 232 and 254.
  while (path.size() < length) {
    size_t room = length - path.size() - 1;
    size_t part = room > 100 ? 100 : room;
    // This happens at a room of 101: a name of 100 would leave space for a separator alone, so 99
    // is taken and the last turn adds a separator and one character.
    if (room > 100 && room - 100 < 2) part = room - 2;  // leave room for one more name
    path += kPlatSeparator + std::string(part, 'd');
  }
  // With an error code a refusal by the file system does not throw here but makes the function
  // return false, and the caller skips its test.
  std::error_code error;
  std::filesystem::create_directories(path, error);
  *made = path;
  return !error && std::filesystem::is_directory(path);
}

// The limit counts the separator that is added: 254 characters become 255 and fit, while 255 would
// become 256 and are refused.
TEST(InputChecks, DirectoriesMustFitTheJobWithTheirSeparator) {
  TempDir temp;
  std::string fits, too_long;
  if (!MakeDirOfLength(temp, 254, &fits) || !MakeDirOfLength(temp, 255, &too_long))
    GTEST_SKIP() << "the file system refuses paths of 255 characters";
  CheckedDirectories dirs;
  EXPECT_EQ(CheckJobInputs({"h", "*", fits, fits}, &dirs).id, kInputsAccepted);
  EXPECT_EQ(dirs.web_root_dir.size(), 255u);
  EXPECT_EQ(CheckJobInputs({"h", "*", too_long, too_long}, &dirs).id, kCheckWebRootTooLong);
  // The starting directory is measured on its own.
  std::string parent = too_long.substr(0, too_long.rfind(kPlatSeparator));
  // The parent is well under the limit and passes as web root, which leaves the starting directory
  // as the one to refuse.
  EXPECT_EQ(CheckJobInputs({"h", "*", parent, too_long}, &dirs).id, kCheckStartingDirTooLong);
}

TEST(InputChecks, AFullPathBeyondTheWorkAreaIsRefusedNotCut) {
  Site site;
  // This directory does not exist either, yet the expected answer is "too long" and not "missing".
  // A path cut to fit would name some other directory and be looked up as such.
  std::string huge = site.root + kPlatSeparator + std::string(1100, 'x');
  CheckedDirectories dirs;
  EXPECT_EQ(CheckJobInputs({"h", "*", huge, huge}, &dirs).id, kCheckWebRootTooLong);
  EXPECT_EQ(CheckJobInputs({"h", "*", site.root, huge}, &dirs).id, kCheckStartingDirTooLong);
}

TEST(RedirectionChecks, RefusalsInOrderAndTheFullPath) {
  Site site;
  ScopedCurrentDir in(site.temp.path);
  site.temp.Write("out/keep", "");
  // The root is passed with its separator at the end, the form CheckJobInputs yields in
  // web_root_dir.
  std::string root_dir = site.root + kPlatSeparator;
  struct Case {
    std::string text;
    InputCheckId expected;
  };
  // Relative texts resolve against the temporary directory. " out" counts as empty although out
  // exists, because the leading blank decides; 260 characters are too long before they are
  // missing; and the root is recognised with or without a separator at its end.
  std::vector<Case> cases = {
      {"", kCheckEmptyRedirectionDir},
      {" out", kCheckEmptyRedirectionDir},
      {std::string(260, 'o'), kCheckRedirectionDirTooLong},
      {"missing", kCheckRedirectionDirMissing},
      {site.root, kCheckRedirectionDirIsWebRoot},
      {"home" + std::string(1, kPlatSeparator), kCheckRedirectionDirIsWebRoot},
      {"out", kInputsAccepted},
  };
  for (const auto& c : cases) {
    // A marker value: if it survives, a refusal has not written to the caller's path.
    std::string full = "unchanged";
    InputRefusal refusal = CheckRedirectionDirectory(c.text, root_dir, &full);
    EXPECT_EQ(refusal.id, c.expected) << c.text;
    if (c.expected != kInputsAccepted) {
      EXPECT_EQ(full, "unchanged") << c.text;
    }
  }
  std::string full;
  ASSERT_EQ(CheckRedirectionDirectory("out", root_dir, &full).id, kInputsAccepted);
  // Unlike the job's directories, the accepted path carries no separator at its end.
  EXPECT_EQ(full, site.temp.Join("out"));
  InputRefusal empty = CheckRedirectionDirectory("", root_dir, &full);
  EXPECT_STREQ(empty.caption, "Redirection Directory");
  EXPECT_STREQ(empty.text, "You must have at least one character typed for the redirection directory.");
  InputRefusal missing = CheckRedirectionDirectory("missing", root_dir, &full);
  EXPECT_STREQ(missing.caption, "Invalid redirection directory");
  EXPECT_STREQ(missing.text, "The redirection directory does not exist. Please specify an existing directory.");
}

// Every spelling of a redirection directory that shares a directory with the web root is refused;
// a sibling whose name extends the root's is not.
TEST(RedirectionChecks, NoDirectorySharedWithTheWebRoot) {
  TempDir temp;
  temp.Write("top/site/docs/deep/a.htm", "x");
  temp.Write("top/site2/keep", "");
  temp.Write("top/elsewhere/keep", "");
  const std::string sep(1, kPlatSeparator);
  // From top/site/docs, "." is docs itself, ".." is the web root and "../.." is top, which holds
  // the root.
  ScopedCurrentDir in(temp.Join("top/site/docs"));
  std::string root_dir = temp.Join("top/site") + sep;
  struct Case {
    std::string text;
    InputCheckId expected;
  };
  // The path through docs/../../elsewhere begins with the root's own text but ends up in
  // top/elsewhere, so it is accepted only if the dots are resolved before the comparison.
  std::vector<Case> cases = {
      {temp.Join("top/site"), kCheckRedirectionDirIsWebRoot},
      {temp.Join("top/site/docs"), kCheckRedirectionDirInsideWebRoot},        // child
      {temp.Join("top/site/docs/deep"), kCheckRedirectionDirInsideWebRoot},   // grandchild
      {"deep", kCheckRedirectionDirInsideWebRoot},                             // relative text
      {".", kCheckRedirectionDirInsideWebRoot},
      {"..", kCheckRedirectionDirIsWebRoot},
      {".." + sep + "..", kCheckRedirectionDirHoldsWebRoot},                  // parent
      {temp.path, kCheckRedirectionDirHoldsWebRoot},                           // grandparent
      {temp.Join("top/site/docs/../../elsewhere"), kInputsAccepted},
      {temp.Join("top/site2"), kInputsAccepted},
  };
#ifdef _WIN32
  // File names on Windows normally ignore case, so these spellings reach the same directories.
  std::string upper = temp.Join("top/SITE/DOCS");
  cases.push_back({upper, kCheckRedirectionDirInsideWebRoot});
  cases.push_back({temp.Join("TOP"), kCheckRedirectionDirHoldsWebRoot});
#else
  std::error_code error;
  // The links lie outside the web root by their text but lead into it or above it, so comparing
  // the typed paths alone would accept them.
  std::filesystem::create_directory_symlink(temp.Join("top/site/docs"), temp.Join("into-docs"), error);
  std::filesystem::create_directory_symlink(temp.Join("top"), temp.Join("to-top"), error);
  ASSERT_FALSE(error) << error.message();
  cases.push_back({temp.Join("into-docs"), kCheckRedirectionDirInsideWebRoot});
  cases.push_back({temp.Join("into-docs/deep"), kCheckRedirectionDirInsideWebRoot});
  cases.push_back({temp.Join("to-top"), kCheckRedirectionDirHoldsWebRoot});
  cases.push_back({temp.Join("to-top/site"), kCheckRedirectionDirIsWebRoot});
  // ".." after a link is resolved in the text, as in the full path the job then writes below.
  cases.push_back({temp.Join("into-docs/.."), kCheckRedirectionDirHoldsWebRoot});
#endif
  for (const auto& c : cases) {
    std::string full = "unchanged";
    InputRefusal refusal = CheckRedirectionDirectory(c.text, root_dir, &full);
    EXPECT_EQ(refusal.id, c.expected) << c.text;
    if (c.expected == kInputsAccepted) {
      EXPECT_TRUE(IsFullPath(full)) << full;
    } else {
      EXPECT_EQ(full, "unchanged") << c.text;
    }
  }
#ifndef _WIN32
  // The web root given through a link is seen through as well.
  std::string linked_root = temp.Join("to-top/site") + sep;
  std::string linked_full;
  // Here the link is on the root's side: to-top/site is top/site, and docs lies inside it although
  // the two texts differ.
  EXPECT_EQ(CheckRedirectionDirectory(temp.Join("top/site/docs"), linked_root, &linked_full).id,
            kCheckRedirectionDirInsideWebRoot);
#endif
  // The refusals say why.
  std::string full;
  EXPECT_NE(std::string(CheckRedirectionDirectory("deep", root_dir, &full).text).find("inside"), std::string::npos);
  EXPECT_NE(std::string(CheckRedirectionDirectory(temp.path, root_dir, &full).text).find("contains"),
            std::string::npos);
}

TEST(RedirectionChecks, FullPathsOfThePlatform) {
  // On Windows "C:out" depends on the drive's current directory and "\out" on the current drive,
  // so neither counts as full; elsewhere the leading slash decides.
  const std::vector<std::pair<std::string, bool>> cases = {
#ifdef _WIN32
      {"C:\\out", true}, {"c:/out", true}, {"\\\\server\\share", true},
      {"out", false},     {"C:out", false}, {"\\out", false}, {"", false},
#else
      {"/out", true}, {"out", false}, {"./out", false}, {"", false},
#endif
  };
  for (const auto& c : cases) EXPECT_EQ(IsFullPath(c.first), c.second) << c.first;
}

}  // namespace

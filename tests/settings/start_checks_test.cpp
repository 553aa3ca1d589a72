// start_checks_test.cpp: the one order of the Start checks, the front end's places in it, and the
// refusal of a redirected job that has no redirection directory.
#include "settings/start_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

// Records where the sequence called the front end, and refuses at its own checks when told to.
class RecordingFront : public StartCheckFront {
 public:
  // The recorder borrows calls and does not own it, so the vector has to outlive the front; the
  // test reads it after the run.
  explicit RecordingFront(std::vector<std::string>* calls, bool refuse_own = false)
      : calls_(calls), refuse_own_(refuse_own) {}
  // The call is noted before the answer is given, so a front that refuses still leaves "own" in
  // the list.
  bool OwnChecksPass(const CheckedDirectories&) override {
    calls_->push_back("own");
    return !refuse_own_;
  }
  // Handing the refusal back unchanged lets the test read the id that the sequence itself found.
  InputRefusal RedirectionRefused(const InputRefusal& refusal, const std::string&, const std::string&,
                                  std::string*) override {
    calls_->push_back("redirection refused");
    return refusal;
  }
  void InputsPassed(const JobInputs&, const CheckedDirectories&) override { calls_->push_back("inputs passed"); }

 private:
  std::vector<std::string>* calls_;
  bool refuse_own_;
};

// Builds the inputs that each case then changes: one folder as both web root and starting
// directory, and no redirection set. The paths lie in temp, so temp must stay alive through the
// run, and the test has to write the folder's files itself.
StartCheckInputs SiteInputs(const TempDir& temp) {
  StartCheckInputs given;
  given.inputs.base_url = "www.example.com";
  given.inputs.filter = "*.htm*";
  given.inputs.web_root_dir = temp.Join("site");
  given.inputs.starting_dir = temp.Join("site");
  return given;
}

TEST(StartChecks, RedirectionWithoutDirectoryOnlyWhenRedirecting) {
  TempDir temp;
  temp.Write("site/index.htm", "x");
  temp.Write("out/keep", "");
  struct Case {
    bool redirection;
    std::string dir;
    StartCheckStep step;
  } cases[] = {
      {false, "", kStartAccepted},
      {false, "out", kStartAccepted},
      {true, "", kStartNoRedirectionDir},
      {true, "out", kStartAccepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    StartCheckInputs given = SiteInputs(temp);
    given.redirection = c.redirection;
    // An empty dir is passed on as empty and not joined to the temp folder, because the missing
    // text is what the third row is refused for.
    given.redirection_dir = c.dir.empty() ? "" : temp.Join(c.dir);
    StartCheckFront front;
    StartChecked checked;
    EXPECT_EQ(RunStartChecks(given, front, &checked).step, c.step);
    if (c.step == kStartAccepted) {
      // The full path is expected for a redirected job alone: {false, "out"} names a directory and
      // still gets an empty text, while {true, "out"} gets the path of temp's out folder.
      EXPECT_EQ(checked.redirection_full, c.redirection ? temp.Join("out") : "");
    }
  }
}

// Each check refuses before the ones after it, and the front end's steps come where they belong:
// its own checks after the site folder, the inputs' histories after the redirection and before
// the lengths.
TEST(StartChecks, OneOrderWithTheFrontEndsPlaces) {
  TempDir temp;
  temp.Write("site/index.htm", "x");
  // A folder named after the base URL below "high" is what gets "high" refused as a web root. The
  // inner folder written next gives the last case a redirection target inside the site.
  temp.Write("high/www.example.com/index.htm", "x");
  temp.Write("site/inner/keep", "");
  struct Case {
    const char* what;
    void (*change)(StartCheckInputs&, const TempDir&);
    bool refuse_own;
    StartCheckStep step;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"accepted", [](StartCheckInputs&, const TempDir&) {}, false, kStartAccepted, {"own", "inputs passed"}},
      {"an empty Base URL", [](StartCheckInputs& g, const TempDir&) { g.inputs.base_url.clear(); }, false,
       kStartInputsRefused, {}},
      {"the site folder before the front end's own checks",
       [](StartCheckInputs& g, const TempDir& t) { g.inputs.web_root_dir = g.inputs.starting_dir = t.Join("high"); },
       true, kStartSiteFolder, {}},
      {"the front end's own checks before the redirection",
       [](StartCheckInputs& g, const TempDir&) { g.redirection = true; }, true, kStartFrontEndRefused, {"own"}},
      {"no redirection directory", [](StartCheckInputs& g, const TempDir&) { g.redirection = true; }, false,
       kStartNoRedirectionDir, {"own"}},
      {"a redirection inside the web root",
       [](StartCheckInputs& g, const TempDir& t) {
         // Both fields are needed: with the flag alone the run would end at
         // kStartNoRedirectionDir, before the place of the directory is looked at.
         g.redirection = true;
         g.redirection_dir = t.Join("site/inner");
       },
       false, kStartRedirectionRefused, {"own", "redirection refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCheckInputs given = SiteInputs(temp);
    c.change(given, temp);
    std::vector<std::string> calls;
    RecordingFront front(&calls, c.refuse_own);
    StartChecked checked;
    const StartRefusal refusal = RunStartChecks(given, front, &checked);
    EXPECT_EQ(refusal.step, c.step);
    // Comparing the whole list also shows that nothing was called after the refusal. The site
    // folder case has a front that would refuse, yet expects an empty list, so the front end was
    // not asked at all.
    EXPECT_EQ(calls, c.calls);
    if (c.step == kStartSiteFolder) {
      EXPECT_EQ(refusal.site_folder, Sep(temp.Join("high/www.example.com/")));
    }
    if (c.step == kStartRedirectionRefused) {
      EXPECT_EQ(refusal.input.id, kCheckRedirectionDirInsideWebRoot);
    }
  }
}

// A directory too long for the job is refused last, once the inputs are on their histories.
TEST(StartChecks, LengthsAfterTheInputsPassed) {
  TempDir temp;
  // Each round adds 41 characters, a separator and 40 letters, until the full path is at least
  // kMaxJobDirLength long. A path 50 short of it takes two rounds and ends 32 past it. Short
  // folder names keep each single name within file system limits.
  std::string deep = "site";
  while (temp.Join(deep).size() < kMaxJobDirLength) deep += "/" + std::string(40, 'd');
  temp.Write(deep + "/index.htm", "x");
  StartCheckInputs given = SiteInputs(temp);
  given.inputs.web_root_dir = given.inputs.starting_dir = temp.Join(deep);
  CheckedDirectories entered;
  // The earlier checks are tried alone first. Where they already refuse such a deep folder, the
  // run would stop there and never come to the lengths, so the test is skipped and not failed.
  if (CheckInputsBeforeHistories(given.inputs, &entered).id != kInputsAccepted)
    GTEST_SKIP() << "the platform cannot enter a directory of " << kMaxJobDirLength << " characters";
  std::vector<std::string> calls;
  RecordingFront front(&calls);
  StartChecked checked;
  const StartRefusal refusal = RunStartChecks(given, front, &checked);
  EXPECT_EQ(refusal.step, kStartLengthsRefused);
  EXPECT_EQ(refusal.input.id, kCheckWebRootTooLong);
  // "inputs passed" is in the list although the job is refused, which places the length check
  // after that call.
  EXPECT_EQ(calls, (std::vector<std::string>{"own", "inputs passed"}));
}

TEST(StartChecks, NoRedirectionDirectoryBoxTexts) {
  EXPECT_STREQ("No redirection directory", kNoRedirectionDirCaption);
  EXPECT_STREQ(
      "Results redirection is on, but no redirection directory is set. Please choose one in "
      "Options, Results Redirection.",
      kNoRedirectionDirText);
}

}  // namespace

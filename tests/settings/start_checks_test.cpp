// start_checks_test.cpp: the refusal of a redirected job that has no redirection directory.
#include "settings/start_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RedirectionWithoutDirectory, OnlyWhenRedirectingWithoutAnEntry) {
  struct Case {
    int32_t results_redirection;
    std::vector<std::string> redir_dirs;
    bool refused;
  } cases[] = {
      {0, {}, false},
      {0, {"C:\\Web\\Out"}, false},
      {1, {}, true},
      {1, {""}, true},  // a hand-edited empty value names no directory either
      {1, {"C:\\Web\\Out"}, false},
      {1, {"C:\\Web\\Out", ""}, false},
      {2, {}, true},  // any non-zero flag redirects
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.results_redirection);
    SCOPED_TRACE(c.redir_dirs.size());
    SettingsStore store{};
    store.results_redirection = c.results_redirection;
    store.redir_dir_history.entries = c.redir_dirs;
    EXPECT_EQ(c.refused, RedirectionWithoutDirectory(store));
  }
}

TEST(RedirectionWithoutDirectory, BoxTexts) {
  EXPECT_STREQ("No redirection directory", kNoRedirectionDirCaption);
  EXPECT_STREQ(
      "Results redirection is on, but no redirection directory is set. Please choose one in "
      "Options, Results Redirection.",
      kNoRedirectionDirText);
}

}  // namespace

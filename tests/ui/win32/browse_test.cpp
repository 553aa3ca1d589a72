// browse_test.cpp: the Browse buttons open the folder browser and put the chosen folder on top.
#include "tests/support/temp_dir.h"
#include "tests/ui/win32/window_fixture.h"
#include "ui/main_window.h"

// Drives the two Browse buttons with scripted answers to the folder browser, then checks the
// recorded box and the combo's text. Command returns only once the browser has closed, so the
// checks can follow it directly. The window must be started before any control is used.
TEST_F(MainWindowTest, BrowseForTheStartingDirectoryOpensAtTheWebRoot) {
  TempDir site;
  ASSERT_EQ(StartWindow(), 0);
  SetWindowTextA(Control(kWebRootComboId), site.path.c_str());
  SetWindowTextA(Control(kStartingDirComboId), "typed");
  // Setting a combo box's text leaves its list alone, so "typed" is not counted here and a
  // cancelled browse must leave this count unchanged.
  int entries_before = static_cast<int>(SendMessageA(Control(kStartingDirComboId), CB_GETCOUNT, 0, 0));

  // Cancel changes nothing.
  boxes_->Script({IDCANCEL});
  Command(kBrowseStartingDirId);
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_TRUE(boxes_->seen()[0].owned_by_main);
  EXPECT_EQ(TextOf(kStartingDirComboId), "typed");
  EXPECT_EQ(SendMessageA(Control(kStartingDirComboId), CB_GETCOUNT, 0, 0), entries_before);

  // OK takes the folder the browser opened at: the Web Root Directory.
  boxes_->Clear();
  boxes_->Script({IDOK});
  Command(kBrowseStartingDirId);
  // An ASSERT, because seen()[0] below would index an empty list if no box had come up.
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_NE(boxes_->seen()[0].text.find("Select the starting directory"), std::string::npos)
      << boxes_->seen()[0].text;
  // Compared without regard to case, since Windows paths ignore it and the browser may return
  // another spelling.
  EXPECT_EQ(_stricmp(TextOf(kStartingDirComboId).c_str(), site.path.c_str()), 0) << TextOf(kStartingDirComboId);
  char top[1024];
  SendMessageA(Control(kStartingDirComboId), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(top));
  // Index 0 is the top of the list, which must match the field exactly, case included.
  EXPECT_EQ(TextOf(kStartingDirComboId), top);
}

TEST_F(MainWindowTest, BrowseForTheWebRootCancelledKeepsTheBox) {
  ASSERT_EQ(StartWindow(), 0);
  SetWindowTextA(Control(kWebRootComboId), "kept");
  boxes_->Script({IDCANCEL});
  Command(kBrowseWebRootId);
  ASSERT_EQ(boxes_->seen().size(), 1u);
  EXPECT_NE(boxes_->seen()[0].text.find("Select the web root directory"), std::string::npos);
  EXPECT_EQ(TextOf(kWebRootComboId), "kept");
}

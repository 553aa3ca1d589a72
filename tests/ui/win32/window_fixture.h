// window_fixture.h: the real main window, started by the real start-up code against a scratch
// registry key, with helpers that produce what keys and clicks produce.
#ifndef ZOLVANE_TESTS_UI_WIN32_WINDOW_FIXTURE_H
#define ZOLVANE_TESTS_UI_WIN32_WINDOW_FIXTURE_H

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "tests/support/win32/message_boxes.h"

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Seeds the scratch registry before the window starts (StartWindow); call from the test body.
  void SeedHistory(const char* key_path, const std::vector<std::string>& entries);
  void SeedValue(const char* name, DWORD value);
  // Runs the program's start-up; 0 when the window is up.
  int StartWindow();

  HWND Control(int id) const;
  HWND EditOf(int combo_id) const;
  std::string TextOf(int id) const;
  void SetInputs(const std::string& base_url, const std::string& filter, const std::string& web_root,
                 const std::string& starting_dir);
  void Command(int id);  // WM_COMMAND with the id, as a click or a menu choice sends it
  UINT MenuState(int command) const;
  std::string StatusBarText() const;
  // Keys as the message loop delivers them to the focused control, with Shift or Ctrl held.
  void KeyDown(HWND target, WPARAM key, bool shift = false, bool ctrl = false);
  void HoldKeys(bool shift, bool ctrl);
  // Pumps through the program's own loop step (accelerators included).
  bool Pump(const std::function<bool()>& done, DWORD bound_ms = 20000);
  // The registry text of a history entry ("" when missing).
  std::string StoredHistoryEntry(const char* key_path, char letter) const;
  DWORD StoredValue(const char* name) const;
  // Runs action once when the worker's sent status begins with prefix, after releasing the worker
  // (it goes on while the action runs, as it does while a user clicks).
  void AtStatus(const std::string& prefix, std::function<void()> action);
  // Waits for the run to end as the window sees it (job_running back to 0).
  bool WaitForIdle();
  void WaitForWorker();

  HKEY scratch_ = nullptr;
  std::string scratch_path_;
  std::unique_ptr<BoxAnswerer> boxes_;
};

#endif

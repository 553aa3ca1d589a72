// dropped_files.cpp: a folder dropped on the web root or starting directory field (or on its label
// or Browse button) is taken into that field, as its Browse would put it there.
#include "job/window_state.h"
#include "settings/win32/dropped_folder.h"
#include "settings/win32/history_list.h"
#include "ui/main_window.h"

namespace {

// The field a control of the window stands for, or 0.
int FieldOf(int control_id) {
  switch (control_id) {
    case kWebRootComboId:
    case kWebRootLabelId:
    case kBrowseWebRootId: return kWebRootComboId;
    case kStartingDirComboId:
    case kStartingDirLabelId:
    case kBrowseStartingDirId: return kStartingDirComboId;
    default: return 0;
  }
}

}  // namespace

void OnDropFiles(HDROP drop) {
  POINT at;
  const std::string folder = DroppedFolder(drop, &at);
  DragFinish(drop);
  // During a run the fields are the run's and disabled.
  if (folder.empty() || job_running) return;
  HWND child = ChildUnderPoint(main_window, at);
  const int field = child ? FieldOf(GetDlgCtrlID(child)) : 0;
  if (field == 0) return;
  HWND box = ControlHandle(field);
  SetWindowTextA(box, folder.c_str());
  MoveToTop(box, folder.c_str());
}

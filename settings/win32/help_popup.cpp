// help_popup.cpp: the help engine's topic pop-up, a small note beside a control that closes on a
// click, a key such as Esc, or when it loses the focus.
#include <string>

#include "settings/win32/help.h"

namespace {

constexpr const char* kPopupClass = "ZolvaneHelpPopup";
constexpr int kMargin = 6;         // pixels between the border and the text
constexpr int kMaxTextWidth = 320;  // pixels; longer topics wrap
constexpr int kGap = 2;            // pixels between the control and the pop-up

HWND popup = nullptr;
HFONT popup_font = nullptr;  // the dialog's font, not owned

void Close(HWND window) {
  // Posted, so that a pop-up never goes away in the middle of its own activation change.
  PostMessageA(window, WM_CLOSE, 0, 0);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT rect;
  GetClientRect(window, &rect);
  FillRect(dc, &rect, GetSysColorBrush(COLOR_INFOBK));
  char text[1024];
  GetWindowTextA(window, text, sizeof text);
  HGDIOBJ old_font = SelectObject(dc, popup_font ? popup_font : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
  InflateRect(&rect, -kMargin, -kMargin);
  DrawTextA(dc, text, -1, &rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old_font);
  EndPaint(window, &paint);
}

LRESULT CALLBACK PopupProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: Close(window); return 0;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE || wparam == VK_RETURN || wparam == VK_SPACE) Close(window);
      return 0;
    case WM_KILLFOCUS: Close(window); return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) Close(window);
      break;
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_DESTROY:
      if (popup == window) popup = nullptr;
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

bool RegisterPopupClass(HINSTANCE instance) {
  WNDCLASSEXA existing = {};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExA(instance, kPopupClass, &existing)) return true;
  WNDCLASSEXA window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_SAVEBITS;
  window_class.lpfnWndProc = PopupProc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  window_class.lpszClassName = kPopupClass;
  return RegisterClassExA(&window_class) != 0;
}

// Below the control, or above it where the screen ends; always inside the work area.
POINT PlaceBeside(const RECT& control, SIZE size) {
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromRect(&control, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& area = monitor.rcWork;
  POINT at = {control.left, control.bottom + kGap};
  if (at.y + size.cy > area.bottom) at.y = control.top - kGap - size.cy;
  if (at.x + size.cx > area.right) at.x = area.right - size.cx;
  if (at.x < area.left) at.x = area.left;
  if (at.y < area.top) at.y = area.top;
  return at;
}

SIZE MeasureText(const char* text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, popup_font ? popup_font : GetStockObject(DEFAULT_GUI_FONT));
  RECT rect = {0, 0, kMaxTextWidth, 0};
  DrawTextA(dc, text, -1, &rect, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(dc, old_font);
  ReleaseDC(nullptr, dc);
  // Two pixels of border besides the margins.
  return SIZE{rect.right - rect.left + 2 * kMargin + 2, rect.bottom - rect.top + 2 * kMargin + 2};
}

}  // namespace

HWND HelpPopupWindow() { return popup; }

void CloseHelpPopup() {
  if (popup && IsWindow(popup)) DestroyWindow(popup);
  popup = nullptr;
}

HWND ShowHelpPopup(HWND control, const char* text) {
  CloseHelpPopup();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!control || !text || !RegisterPopupClass(instance)) return nullptr;
  popup_font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));

  RECT rect;
  GetWindowRect(control, &rect);
  SIZE size = MeasureText(text);
  POINT at = PlaceBeside(rect, size);
  // Owned by the dialog, so that it goes with the dialog and stays above it.
  HWND window = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPopupClass, text, WS_POPUP | WS_BORDER,
                                at.x, at.y, size.cx, size.cy, GetAncestor(control, GA_ROOT), nullptr,
                                instance, nullptr);
  if (!window) return nullptr;
  popup = window;
  ShowWindow(window, SW_SHOW);
  SetFocus(window);
  return window;
}

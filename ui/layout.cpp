// layout.cpp: dialog units to pixels from the default GUI font, and the window's outer size.
#include "ui/main_window.h"

namespace {

float horizontal_factor = 0;
float vertical_factor = 0;
int frame_width = 0;   // 2 x SM_CXFRAME
int frame_height = 0;  // SM_CYFRAME + SM_CYCAPTION

// Reads the default GUI font's metrics into both factors. On any failure the program cannot lay
// itself out: it asks to quit, and the factors stay 0 (the caller then gets 0 for this call).
void ComputeFactors() {
  HDC screen = GetDC(nullptr);
  if (!screen) {
    PostQuitMessage(0);
    return;
  }
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ previous = font ? SelectObject(screen, font) : nullptr;
  TEXTMETRICA metrics;
  if (!font || !previous || !GetTextMetricsA(screen, &metrics)) {
    ReleaseDC(nullptr, screen);
    PostQuitMessage(0);
    return;
  }
  SelectObject(screen, previous);
  horizontal_factor = static_cast<float>(metrics.tmAveCharWidth + 1) / 4.0f;
  vertical_factor = static_cast<float>(metrics.tmHeight) / 8.0f;
  if (!ReleaseDC(nullptr, screen)) PostQuitMessage(0);
}

}  // namespace

// Both factors are exact in a float (multiples of 1/4 and 1/8), so the truncation gives the integer rule.
int DluToPixelsForWidth(int n, int ave_char_width) {
  return static_cast<int>(static_cast<float>(n) * (static_cast<float>(ave_char_width + 1) / 4.0f));
}

int DluToPixelsForHeight(int n, int height) {
  return static_cast<int>(static_cast<float>(n) * (static_cast<float>(height) / 8.0f));
}

int DluToPixelsX(int n) {
  if (horizontal_factor == 0) ComputeFactors();
  if (horizontal_factor == 0) return 0;
  return static_cast<int>(static_cast<float>(n) * horizontal_factor);
}

int DluToPixelsY(int n) {
  if (vertical_factor == 0) ComputeFactors();
  if (vertical_factor == 0) return 0;
  return static_cast<int>(static_cast<float>(n) * vertical_factor);
}

int WindowWidthFromDlu(int n) {
  if (frame_width == 0) frame_width = 2 * GetSystemMetrics(SM_CXFRAME);
  return DluToPixelsX(n) + frame_width;
}

int WindowHeightFromDlu(int n) {
  if (frame_height == 0) frame_height = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION);
  return DluToPixelsY(n) + frame_height;
}

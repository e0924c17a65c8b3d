#pragma once

// Drawing on one control with a device context of the Win32 GDI. The context and the pens
// are held only while a handler call draws: release() gives them back, and the dialog
// calls it when each handler call returns, so nothing survives a call.

#include <windows.h>

#include "ui/platform.h"

namespace tavelo::ui {

class Win32Surface final : public DrawingSurface {
 public:
  explicit Win32Surface(HWND control) : control_(control) {}
  ~Win32Surface() override { release(); }
  Win32Surface(const Win32Surface&) = delete;
  Win32Surface& operator=(const Win32Surface&) = delete;

  SurfaceSize size() const override;
  void clear() override;
  Colour setPen(Colour colour) override;
  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;

  // Selects the control's own pen back, deletes ours and releases the context.
  void release();

 private:
  HDC context();

  HWND control_;
  HDC dc_ = nullptr;
  HGDIOBJ originalPen_ = nullptr;  // the context's pen before ours
  Colour originalColour_;
  HPEN pen_ = nullptr;  // ours, selected; null while the original is selected
  Colour colour_;
};

}  // namespace tavelo::ui

/*
 * Draws lines on a control through a device context fetched at the first drawing call and kept
 * until release(). context() notes the pen it finds there and its colour, setPen() swaps pens
 * against that record, and release() undoes both. Drawing does nothing when no context can be had.
 */
#include "ui/win32/win32_surface.h"

namespace tavelo::ui {
namespace {

Colour colourOf(COLORREF value) { return {GetRValue(value), GetGValue(value), GetBValue(value)}; }

}  // namespace

SurfaceSize Win32Surface::size() const {
  RECT client{};
  ::GetClientRect(control_, &client);
  return {client.right, client.bottom};
}

void Win32Surface::clear() {
  // Whatever was drawn goes with the repaint; a context held across it would draw over
  // the fresh background with stale state, so it is given back first.
  release();
  ::InvalidateRect(control_, nullptr, TRUE);
  ::UpdateWindow(control_);
}

HDC Win32Surface::context() {
  if (dc_) return dc_;
  dc_ = ::GetDC(control_);
  if (!dc_) return nullptr;
  originalPen_ = ::GetCurrentObject(dc_, OBJ_PEN);
  LOGPEN logical{};
  originalColour_ = ::GetObjectA(originalPen_, sizeof logical, &logical) ? colourOf(logical.lopnColor) : Colour{};
  colour_ = originalColour_;
  return dc_;
}

// Returns the colour in use before, so a caller can set it back. The original colour selects the
// original pen again, with nothing to create.
Colour Win32Surface::setPen(Colour colour) {
  const HDC dc = context();
  const Colour earlier = colour_;
  if (!dc) return earlier;
  HPEN replaced = pen_;
  if (colour == originalColour_) {
    ::SelectObject(dc, originalPen_);
    pen_ = nullptr;
  } else {
    pen_ = ::CreatePen(PS_SOLID, 1, RGB(colour.red, colour.green, colour.blue));
    ::SelectObject(dc, pen_ ? pen_ : originalPen_);
  }
  // Deleted only now, because a pen must not be deleted while it is selected into a context.
  if (replaced) ::DeleteObject(replaced);
  colour_ = colour;
  return earlier;
}

void Win32Surface::moveTo(int x, int y) {
  if (const HDC dc = context()) ::MoveToEx(dc, x, y, nullptr);
}

void Win32Surface::lineTo(int x, int y) {
  if (const HDC dc = context()) ::LineTo(dc, x, y);
}

// Harmless to repeat: without a context there is nothing to give back.
void Win32Surface::release() {
  if (!dc_) return;
  ::SelectObject(dc_, originalPen_);
  if (pen_) ::DeleteObject(pen_);
  pen_ = nullptr;
  ::ReleaseDC(control_, dc_);
  dc_ = nullptr;
}

}  // namespace tavelo::ui

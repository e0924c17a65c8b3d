/*
 * Of the four dialog callbacks only onCommand acts: OK closes the host and answers true, any other
 * id answers false.
 */
#include "ui/about_box.h"

#include "resources/dialog_templates.h"

namespace tavelo::ui {

bool AboutBox::onInit(DialogHost&) { return true; }

bool AboutBox::onCommand(DialogHost& host, int id) {
  if (id != resources::control::ok) return false;
  host.close(0);
  return true;
}

void AboutBox::onPaint(DialogHost&) {}

void AboutBox::onClose(DialogHost&) {}

}  // namespace tavelo::ui

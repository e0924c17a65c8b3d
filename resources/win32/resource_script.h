#pragma once

// The Windows resource script of Tavelo, written from the template data: the two dialog
// templates as DIALOG resources and the icon resource, so that the Windows build has one
// source of truth for its layout. Standard library only; the build runs it on the host.

#include <span>
#include <string>
#include <string_view>

#include "resources/dialog_templates.h"

namespace tavelo::resources {

// One DIALOG resource: the header lines (position, style, caption, font) and one CONTROL
// line per control, in template order. Lines end with CR LF.
std::string dialogResource(const DialogTemplate& dialog);

// The whole script: windows.h for the style names, the icon resource kIconName read from
// `iconFile`, then every dialog.
std::string resourceScript(std::span<const DialogTemplate* const> dialogs, std::string_view iconFile);

}  // namespace tavelo::resources

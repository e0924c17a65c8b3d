#pragma once

// The two dialog templates of the window as plain data: every control with its id, kind,
// caption, position and size in dialog units, and style. Each backend builds its dialogs
// from these tables, so the layout is written down once.

#include <cstdint>
#include <span>
#include <string_view>

namespace tavelo::resources {

// Controls that the dialog logic never addresses (labels, the About box's icon).
inline constexpr int kNoId = -1;

// Control ids of the main dialog (template 1) and the About box (template 2).
namespace control {
inline constexpr int ok = 1;  // About box; also what the Enter key reports
inline constexpr int inputFileButton = 3;
inline constexpr int outputFileButton = 4;
inline constexpr int inputPathField = 5;
inline constexpr int outputPathField = 6;
inline constexpr int columnList = 7;
inline constexpr int columnField = 8;
inline constexpr int frequencyField = 9;
inline constexpr int plotBox = 10;
inline constexpr int inputDataButton = 12;
inline constexpr int statisticsList = 14;
inline constexpr int computeButton = 15;
inline constexpr int outputDataButton = 16;
inline constexpr int aboutButton = 17;
inline constexpr int exitButton = 18;
}  // namespace control

enum class ControlKind { pushButton, label, listBox, editField, icon };

// Control styles, as flags. What is not listed is absent: edit fields are single-line,
// left-aligned and do not scroll by themselves; list boxes are never sorted; no push
// button is a default button.
enum ControlStyle : std::uint32_t {
  kTabStop = 1u << 0,
  kBorder = 1u << 1,
  kVerticalScroll = 1u << 2,
  kReadOnly = 1u << 3,
  kAlignRight = 1u << 4,   // labels
  kAlignCentre = 1u << 5,  // labels
  kExactHeight = 1u << 6,  // list boxes keep the template height, not whole rows
};

// Dialog styles, as flags.
enum DialogStyle : std::uint32_t {
  kPopup = 1u << 0,
  kVisible = 1u << 1,
  kTitleBar = 1u << 2,
  kSystemMenu = 1u << 3,
  kMinimizeBox = 1u << 4,
  kModalFrame = 1u << 5,
  kSystemModal = 1u << 6,
};

struct Control {
  int id;
  ControlKind kind;
  std::string_view caption;  // for an icon control, the icon resource's name
  int x, y, width, height;   // dialog units
  std::uint32_t styles;      // ControlStyle flags
};

struct DialogTemplate {
  int id;
  std::string_view caption;
  std::string_view fontName;
  int fontPoints;
  int x, y, width, height;            // dialog units
  std::uint32_t styles;               // DialogStyle flags
  std::span<const Control> controls;  // template order, which is also the Tab order
};

// Template 1, "Tavelo", and template 2, the About box.
const DialogTemplate& mainDialog();
const DialogTemplate& aboutBox();

// The icon resource: the About box shows it by this name, the main window loads it by
// "TaveloIcon" (resource names ignore case).
inline constexpr std::string_view kIconName = "TAVELOICON";

}  // namespace tavelo::resources

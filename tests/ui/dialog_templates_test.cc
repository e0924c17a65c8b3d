/*
 * Pins the main dialog and the About box templates to literal values, so that an accidental change
 * to a position, style, caption or order shows up as a failure. Two lookups find a control by id
 * or by caption, and the tests then compare its fields with rows written out by hand. Controls
 * without an id of their own, such as the main dialog's labels, are reached through their
 * captions.
 */
#include "resources/dialog_templates.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

namespace tavelo::resources {
namespace {

// Returns the first match. On a miss it records a failure and returns an empty control, so the
// caller's checks still run; that control is static because a reference to it leaves the function.
const Control& withId(const DialogTemplate& dialog, int id) {
  for (const Control& control : dialog.controls)
    if (control.id == id) return control;
  static const Control kNone{};
  ADD_FAILURE() << "no control " << id;
  return kNone;
}

// Returns the first control with this caption, so it suits captions that occur once; an empty one
// would find whichever uncaptioned control comes first. A miss is handled as in withId.
const Control& withCaption(const DialogTemplate& dialog, std::string_view caption) {
  for (const Control& control : dialog.controls)
    if (control.caption == caption) return control;
  static const Control kNone{};
  ADD_FAILURE() << "no control " << caption;
  return kNone;
}

// A control's kind, place, size and style, as one comparable row.
std::vector<long long> layoutOf(const Control& c) {
  // Everything is widened to one integer type so that a single comparison covers all six values
  // and a failure prints them together. The id and caption are not part of the row.
  return {static_cast<long long>(c.kind), c.x, c.y, c.width, c.height, static_cast<long long>(c.styles)};
}

TEST(MainDialogTemplate, CaptionFontPlaceAndStyle) {
  const DialogTemplate& d = mainDialog();
  EXPECT_EQ(d.id, 1);
  EXPECT_EQ(d.caption, "Tavelo");
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.fontPoints, 8);
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}), (std::vector<int>{30, 30, 266, 173}));
  // An exact match, so an extra style bit fails as well as a missing one.
  EXPECT_EQ(d.styles, kPopup | kVisible | kTitleBar | kSystemMenu | kMinimizeBox);
}

TEST(MainDialogTemplate, ControlsInTabOrder) {
  std::vector<int> ids;
  for (const Control& control : mainDialog().controls) ids.push_back(control.id);
  // The order of the controls in the template is the tab order, so moving one fails here even if
  // its fields are unchanged. The four entries of kNoId are the labels; 11 and 13 belong to no
  // control.
  EXPECT_EQ(ids, (std::vector<int>{3, 4, kNoId, kNoId, kNoId, kNoId, 7, 14, 5, 6, 8, 9, 10, 12, 15, 16, 17, 18}));
}

struct Expected {
  int id;
  ControlKind kind;
  const char* caption;
  int x, y, w, h;
  std::uint32_t styles;
};

TEST(MainDialogTemplate, EveryAddressedControl) {
  using enum ControlKind;
  // These fourteen rows and the four labels checked below make up the eighteen controls listed
  // above. Styles are compared whole: control 14 and the read-only field 10, for instance, must
  // not have kTabStop.
  const Expected rows[] = {
      {3, pushButton, "Input File", 5, 15, 60, 14, kTabStop},
      {4, pushButton, "Output File", 5, 35, 60, 14, kTabStop},
      {7, listBox, "", 145, 15, 115, 80, kBorder | kVerticalScroll | kTabStop | kExactHeight},
      {14, listBox, "", 5, 105, 135, 60, kBorder | kExactHeight},
      {5, editField, "", 70, 15, 70, 14, kBorder | kTabStop},
      {6, editField, "", 70, 35, 70, 14, kBorder | kTabStop},
      {8, editField, "", 70, 55, 25, 14, kBorder | kTabStop},
      {9, editField, "", 70, 75, 25, 14, kBorder | kTabStop},
      {10, editField, "", 100, 55, 40, 35, kBorder | kReadOnly},
      {12, pushButton, "Input Data", 145, 105, 55, 14, kTabStop},
      {15, pushButton, "Compute PSD", 145, 125, 55, 14, kTabStop},
      {16, pushButton, "Output Data", 145, 145, 55, 14, kTabStop},
      {17, pushButton, "About", 205, 105, 55, 14, kTabStop},
      {18, pushButton, "Exit", 205, 125, 55, 14, kTabStop},
  };
  for (const Expected& e : rows) {
    const Control& c = withId(mainDialog(), e.id);
    EXPECT_EQ(c.kind, e.kind) << e.id;
    EXPECT_EQ(c.caption, e.caption) << e.id;
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.width, c.height}), (std::vector<int>{e.x, e.y, e.w, e.h})) << e.id;
    EXPECT_EQ(c.styles, e.styles) << e.id;
  }
}

TEST(MainDialogTemplate, Labels) {
  std::vector<std::string_view> captions;
  for (const Control& c : mainDialog().controls)
    if (c.kind == ControlKind::label) captions.push_back(c.caption);
  // Fixes the number of labels and their order; the loop below then checks where each one stands.
  EXPECT_EQ(captions,
            (std::vector<std::string_view>{"Column Number", "Frequency (Hz)", "Input File Contents", "Statistics"}));
  const struct {
    std::string_view caption;
    std::vector<long long> layout;
  } labels[] = {
      {"Column Number", {static_cast<long long>(ControlKind::label), 10, 57, 55, 10, kAlignRight}},
      {"Frequency (Hz)", {static_cast<long long>(ControlKind::label), 10, 77, 55, 10, kAlignRight}},
      {"Input File Contents", {static_cast<long long>(ControlKind::label), 145, 5, 65, 8, 0}},
      {"Statistics", {static_cast<long long>(ControlKind::label), 5, 95, 40, 8, 0}},
  };
  for (const auto& label : labels)
    EXPECT_EQ(layoutOf(withCaption(mainDialog(), label.caption)), label.layout) << label.caption;
}

TEST(AboutBoxTemplate, NoTitleBarAndItsFourControls) {
  const DialogTemplate& d = aboutBox();
  EXPECT_EQ(d.id, 2);
  EXPECT_EQ(d.caption, "");
  EXPECT_EQ(d.styles & kTitleBar, 0u);
  // Comparing with both bits demands both; testing for nonzero would pass with just one. Other
  // style bits are left unchecked.
  EXPECT_EQ(d.styles & (kModalFrame | kSystemModal), kModalFrame | kSystemModal);
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.width, d.height}), (std::vector<int>{91, 29, 165, 155}));
  ASSERT_EQ(d.controls.size(), 4u);
  EXPECT_EQ(withCaption(d, "TAVELOICON").kind, ControlKind::icon);
  EXPECT_EQ(layoutOf(withCaption(d, "Tavelo Version 1.01")),
            (std::vector<long long>{static_cast<long long>(ControlKind::label), 38, 12, 86, 8, kAlignCentre}));
  EXPECT_EQ(layoutOf(withCaption(d, "Tavelo for Microsoft Windows NT 3.1")),
            (std::vector<long long>{static_cast<long long>(ControlKind::label), 12, 35, 140, 8, kAlignCentre}));
  const Control& ok = withId(d, 1);
  EXPECT_EQ(ok.caption, "OK");
  EXPECT_EQ((std::vector<int>{ok.x, ok.y, ok.width, ok.height}), (std::vector<int>{12, 114, 58, 36}));
}

TEST(DialogTemplates, IdsAreUniqueWithinEachDialog) {
  for (const DialogTemplate* d : {&mainDialog(), &aboutBox()}) {
    std::set<int> seen;
    for (const Control& c : d->controls) {
      // Several controls may share kNoId, so it is left out of the duplicate check. The set is
      // made anew for each dialog, and two dialogs may therefore use the same id.
      if (c.id == kNoId) continue;
      EXPECT_TRUE(seen.insert(c.id).second) << d->id << ": " << c.id;
    }
  }
}

}  // namespace
}  // namespace tavelo::resources

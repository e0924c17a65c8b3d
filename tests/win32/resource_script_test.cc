/*
 * Checks the resource compiler's input that is generated from the dialog tables. dialogResource
 * turns one template into a DIALOG block, compared with text written out by hand, and
 * resourceScript puts the icon line and several such blocks into one script. The same two expected
 * blocks serve the single-dialog tests and the whole-script test, so a change to a dialog's layout
 * has to be made in its constant here as well.
 */
#include "resources/win32/resource_script.h"

#include <string>

#include <gtest/gtest.h>

namespace tavelo::resources {
namespace {

// The main dialog as the resource compiler must see it, written out from the window's
// layout table: ids, classes, styles and dialog-unit rectangles.
constexpr std::string_view kMainDialogScript =
    "1 DIALOG 30, 30, 266, 173\r\n"
    "STYLE WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX\r\n"
    "CAPTION \"Tavelo\"\r\n"
    "FONT 8, \"MS Sans Serif\"\r\n"
    "BEGIN\r\n"
    "  CONTROL \"Input File\", 3, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 15, 60, 14\r\n"
    "  CONTROL \"Output File\", 4, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 35, 60, 14\r\n"
    "  CONTROL \"Column Number\", -1, \"Static\", SS_RIGHT | WS_CHILD | WS_VISIBLE, 10, 57, 55, 10\r\n"
    "  CONTROL \"Frequency (Hz)\", -1, \"Static\", SS_RIGHT | WS_CHILD | WS_VISIBLE, 10, 77, 55, 10\r\n"
    "  CONTROL \"Input File Contents\", -1, \"Static\", SS_LEFT | WS_CHILD | WS_VISIBLE, 145, 5, 65, 8\r\n"
    "  CONTROL \"Statistics\", -1, \"Static\", SS_LEFT | WS_CHILD | WS_VISIBLE, 5, 95, 40, 8\r\n"
    "  CONTROL \"\", 7, \"ListBox\", LBS_NOINTEGRALHEIGHT | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | "
    "WS_TABSTOP, 145, 15, 115, 80\r\n"
    "  CONTROL \"\", 14, \"ListBox\", LBS_NOINTEGRALHEIGHT | WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 105, 135, 60\r\n"
    "  CONTROL \"\", 5, \"Edit\", ES_LEFT | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 70, 15, 70, 14\r\n"
    "  CONTROL \"\", 6, \"Edit\", ES_LEFT | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 70, 35, 70, 14\r\n"
    "  CONTROL \"\", 8, \"Edit\", ES_LEFT | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 70, 55, 25, 14\r\n"
    "  CONTROL \"\", 9, \"Edit\", ES_LEFT | WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 70, 75, 25, 14\r\n"
    "  CONTROL \"\", 10, \"Edit\", ES_LEFT | ES_READONLY | WS_CHILD | WS_VISIBLE | WS_BORDER, 100, 55, 40, 35\r\n"
    "  CONTROL \"Input Data\", 12, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 145, 105, 55, 14\r\n"
    "  CONTROL \"Compute PSD\", 15, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 145, 125, 55, "
    "14\r\n"
    "  CONTROL \"Output Data\", 16, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 145, 145, 55, "
    "14\r\n"
    "  CONTROL \"About\", 17, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 205, 105, 55, 14\r\n"
    "  CONTROL \"Exit\", 18, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 205, 125, 55, 14\r\n"
    "END\r\n";

// The About box: no caption line, since it has no title bar; the icon by its name.
constexpr std::string_view kAboutBoxScript =
    "2 DIALOG 91, 29, 165, 155\r\n"
    "STYLE WS_POPUP | DS_MODALFRAME | DS_SYSMODAL\r\n"
    "FONT 8, \"MS Sans Serif\"\r\n"
    "BEGIN\r\n"
    "  CONTROL \"TAVELOICON\", -1, \"Static\", SS_ICON | WS_CHILD | WS_VISIBLE, 8, 8, 18, 20\r\n"
    "  CONTROL \"Tavelo Version 1.01\", -1, \"Static\", SS_CENTER | WS_CHILD | WS_VISIBLE, 38, 12, 86, 8\r\n"
    "  CONTROL \"Tavelo for Microsoft Windows NT 3.1\", -1, \"Static\", SS_CENTER | WS_CHILD | WS_VISIBLE, 12, 35, "
    "140, 8\r\n"
    "  CONTROL \"OK\", 1, \"Button\", BS_PUSHBUTTON | WS_CHILD | WS_VISIBLE, 12, 114, 58, 36\r\n"
    "END\r\n";

// The comparison is exact, so the order of the controls and of the style words, the spacing and
// the CR LF line ends all count. Where a control's text is split over two literals above, the
// compiler joins them, and the script has a single line there.
TEST(ResourceScript, MainDialogIsTheLayoutTable) { EXPECT_EQ(dialogResource(mainDialog()), kMainDialogScript); }

// The icon control's text is the name under which the icon is looked up, so it must stay equal to
// the name on the script's ICON line.
TEST(ResourceScript, AboutBoxHasNoCaptionAndShowsTheIcon) { EXPECT_EQ(dialogResource(aboutBox()), kAboutBoxScript); }

// Inside a quoted resource string a quote is written twice. The caption say "hi" therefore ends in
// three quotes: two for its own last one and one that closes the string.
TEST(ResourceScript, QuotesInTextsAreDoubled) {
  // The four numbers differ, so a swap of position and size would show. The styles are 0, yet
  // SS_LEFT, WS_CHILD and WS_VISIBLE are still expected in the output.
  constexpr Control controls[] = {{2, ControlKind::label, "a \"b\"", 1, 2, 3, 4, 0}};
  // With kTitleBar as the only style, the STYLE line must hold WS_CAPTION alone, without the
  // WS_POPUP that both real dialogs have.
  const DialogTemplate dialog{7, "say \"hi\"", "F", 9, 0, 0, 10, 10, kTitleBar, controls};
  EXPECT_EQ(dialogResource(dialog),
            "7 DIALOG 0, 0, 10, 10\r\n"
            "STYLE WS_CAPTION\r\n"
            "CAPTION \"say \"\"hi\"\"\"\r\n"
            "FONT 9, \"F\"\r\n"
            "BEGIN\r\n"
            "  CONTROL \"a \"\"b\"\"\", 2, \"Static\", SS_LEFT | WS_CHILD | WS_VISIBLE, 1, 2, 3, 4\r\n"
            "END\r\n");
}

TEST(ResourceScript, ScriptHoldsTheIconAndEveryDialogInOrder) {
  // The blocks must come out in the order of this array.
  const DialogTemplate* const dialogs[] = {&mainDialog(), &aboutBox()};
  const std::string script = resourceScript(dialogs, "tavelo.ico");
  // One empty line separates the blocks, and none follows the last END line.
  const std::string expectedEnd = "#include <windows.h>\r\n\r\nTAVELOICON ICON \"tavelo.ico\"\r\n\r\n" +
                                  std::string(kMainDialogScript) + "\r\n" + std::string(kAboutBoxScript);
  // Stops the test when the script is too short: the unsigned subtraction below would wrap round
  // and substr would throw. Only the end is compared, which leaves the wording of the opening
  // comment free.
  ASSERT_GE(script.size(), expectedEnd.size());
  EXPECT_EQ(script.substr(script.size() - expectedEnd.size()), expectedEnd);
  // Only a comment line comes before the include.
  EXPECT_EQ(script.rfind("//", 0), 0u);
  // The first line break must stand directly before the include, its two characters being the 2: a
  // comment of 20 characters puts the break at 20 and the include at 22. A second comment line or
  // an empty line between them would fail here.
  EXPECT_EQ(script.find("\r\n"), script.find("#include") - 2);
}

}  // namespace
}  // namespace tavelo::resources

/*
 * Holds the layout of the two dialogs as constant tables and hands them out by reference. Each
 * template points at its control array through a span, so adding a row to an array needs no count
 * changed elsewhere. The data has static storage, so the references and spans stay valid for the
 * whole run.
 */
#include "resources/dialog_templates.h"

namespace tavelo::resources {
namespace {

using enum ControlKind;

// Row order decides the Tab order: the column list comes before the path fields although it stands
// to their right. The statistics list and the read-only plot box have no kTabStop, so Tab passes
// them by. Labels beside a field sit 2 units lower than it, 57 against 55, to line up with its
// text.
constexpr Control kMainControls[] = {
    {control::inputFileButton, pushButton, "Input File", 5, 15, 60, 14, kTabStop},
    {control::outputFileButton, pushButton, "Output File", 5, 35, 60, 14, kTabStop},
    {kNoId, label, "Column Number", 10, 57, 55, 10, kAlignRight},
    {kNoId, label, "Frequency (Hz)", 10, 77, 55, 10, kAlignRight},
    {kNoId, label, "Input File Contents", 145, 5, 65, 8, 0},
    {kNoId, label, "Statistics", 5, 95, 40, 8, 0},
    {control::columnList, listBox, "", 145, 15, 115, 80, kBorder | kVerticalScroll | kTabStop | kExactHeight},
    {control::statisticsList, listBox, "", 5, 105, 135, 60, kBorder | kExactHeight},
    {control::inputPathField, editField, "", 70, 15, 70, 14, kBorder | kTabStop},
    {control::outputPathField, editField, "", 70, 35, 70, 14, kBorder | kTabStop},
    {control::columnField, editField, "", 70, 55, 25, 14, kBorder | kTabStop},
    {control::frequencyField, editField, "", 70, 75, 25, 14, kBorder | kTabStop},
    {control::plotBox, editField, "", 100, 55, 40, 35, kBorder | kReadOnly},
    {control::inputDataButton, pushButton, "Input Data", 145, 105, 55, 14, kTabStop},
    {control::computeButton, pushButton, "Compute PSD", 145, 125, 55, 14, kTabStop},
    {control::outputDataButton, pushButton, "Output Data", 145, 145, 55, 14, kTabStop},
    {control::aboutButton, pushButton, "About", 205, 105, 55, 14, kTabStop},
    {control::exitButton, pushButton, "Exit", 205, 125, 55, 14, kTabStop},
};

// The rightmost controls end at 145 + 115 = 260 units, which leaves a margin of 6 in the width of
// 266.
constexpr DialogTemplate kMainDialog{1,
                                     "Tavelo",
                                     "MS Sans Serif",
                                     8,
                                     30,
                                     30,
                                     266,
                                     173,
                                     kPopup | kVisible | kTitleBar | kSystemMenu | kMinimizeBox,
                                     kMainControls};

// The icon row's caption is a resource name, not text to show. TAVELO_VERSION must be a string
// literal, since it is joined to the text before it at compile time.
constexpr Control kAboutControls[] = {
    {kNoId, icon, kIconName, 8, 8, 18, 20, 0},
    {kNoId, label, "Tavelo Version " TAVELO_VERSION, 38, 12, 86, 8, kAlignCentre},
    {kNoId, label, "Tavelo for Microsoft Windows NT 3.1", 12, 35, 140, 8, kAlignCentre},
    {control::ok, pushButton, "OK", 12, 114, 58, 36, 0},
};

// No title bar, so no caption and no close box.
constexpr DialogTemplate kAboutBox{
    2, "", "MS Sans Serif", 8, 91, 29, 165, 155, kPopup | kModalFrame | kSystemModal, kAboutControls};

}  // namespace

const DialogTemplate& mainDialog() { return kMainDialog; }
const DialogTemplate& aboutBox() { return kAboutBox; }

}  // namespace tavelo::resources

/*
 * Shows one line of text centred in a modal box at rows 10 to 14, with an Ok button as the
 * default, and runs it through RunModalDialog.
 */
#include "shell/message_box.h"

#include <memory>
#include <string>

#include "platform/toolkit/button.h"
#include "shell/dialogs.h"
#include "shell/shell.h"

namespace shell {

namespace {
constexpr int kTopRow = 10;
constexpr int kBottomRow = 14;
constexpr int kTextRow = 2;
constexpr int kButtonRow = 4;
constexpr int kButtonWidth = 8;
} // namespace

void ShowMessageBox(Shell& shell, std::string_view text) {
    using namespace platform::toolkit;
    const int length = static_cast<int>(text.size());
    const int screenWidth = shell.toolkit.screen().width();
    // The box is six wider than the text and centred. On an 80-column screen with 20 characters,
    // x1 = 27 and x2 = 53, giving a width of 27, text column (27 - 20) / 2 + 1 = 4 and button
    // column 10.
    const int x1 = (screenWidth - (length + 6)) / 2;
    const int x2 = screenWidth - x1;
    const int width = x2 - x1 + 1;

    Dialog box(shell.toolkit, {x1, kTopRow, x2, kBottomRow}, kDialogColours,
               DialogLook{.closeBox = true});
    box.add(std::make_unique<StaticText>(kTextRow, length < width ? (width - length) / 2 + 1 : 1,
                                         std::string(text)));
    Button& ok = box.add(std::make_unique<Button>(kButtonRow, (x2 - x1) / 2 - 3, kButtonWidth,
                                                  "&Ok", command::kAccept));
    box.setDefault(ok);
    RunModalDialog(shell, box, kDialogBoxFailure);
}

} // namespace shell

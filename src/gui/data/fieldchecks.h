#pragma once

#include <QString>

class QWidget;

namespace qenta::ui {

// The message of a field check, or an empty text when the field passes. kind is the value of the
// `inputCheck` property: "email", "iban", "date" or "file" (the text must name an existing file). An
// empty text always passes; any other text, blanks included, is checked.
QString fieldCheckMessage(const QString& kind, const QString& text);

// The check on leaving, for every QLineEdit in root (root included) whose dynamic property
// `inputCheck` is "email", "iban", "date" or "file", bound or not. When the focus leaves such a field and its text
// fails, a message box shows the check's message before whatever took the focus acts. Left with
// the keyboard, the focus then goes back into the field; left with a click, the warning comes
// once and the click then acts (a button does its work, another row becomes current). A date
// field's short form is completed first (checks::completeDate); apart from that the text is never
// changed, and storing is never blocked. Deactivating the window is not leaving the field,
// and focus moves made by the check itself are not checked again (two invalid fields cannot keep
// sending the focus to each other). Installing twice is harmless. An unknown check name throws
// qenta::Error.
void installFieldChecks(QWidget* root);

} // namespace qenta::ui

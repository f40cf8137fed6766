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
// fails, a message box shows the check's message and the focus goes back into the field. The text
// is never changed and storing is never blocked. Deactivating the window is not leaving the field,
// and focus moves made by the check itself are not checked again (two invalid fields cannot keep
// sending the focus to each other). Installing twice is harmless. An unknown check name throws
// qenta::Error.
void installFieldChecks(QWidget* root);

} // namespace qenta::ui

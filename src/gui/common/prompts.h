#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace qenta::ui {

// The one seam for message boxes and file dialogs. Every window asks through it, so tests can
// answer without a modal loop: install a hook, and the hook answers instead of a dialog.
struct PromptRequest
{
    enum class Kind {
        Information,   // OK box with a message
        Error,         // OK box with an error text
        Confirm,       // "Ja" / "Nein"; answer: bool
        ConfirmDelete, // "Delete record?" with OK / Cancel; answer: bool
        OpenFile,      // open-file dialog; answer: QString path or empty
        SaveFile,      // save-file dialog; answer: QString path or empty
        ConfirmOrCancel, // "Ja" / "Nein" / "Abbrechen"; answer: accepted for "Ja", cancelled for "Abbrechen"
        Offer,         // a warning with one action (its button reads action) and "Abbrechen"; answer: bool
    };
    Kind kind = Kind::Information;
    QString text;     // message text, or the dialog caption
    QString folder;   // OpenFile, SaveFile: start folder
    QString filter;   // OpenFile, SaveFile: filter such as "Datenbank|*.db"
    QString fileName; // OpenFile, SaveFile: proposed file name
    QString informative; // a second, smaller line below the text (what a deletion takes with it,
                         // how many a mail goes to)
    QString details;     // the box's details, shown on request (the cause of a failure)
    QString defaultSuffix; // SaveFile: ending given to a name typed without one ("db")
    QString action;        // Offer: the text of the action's button
};

struct PromptAnswer
{
    bool accepted = true;
    QString path;
    bool cancelled = false; // ConfirmOrCancel: "Abbrechen"
};

class Prompts final
{
public:
    static void information(QWidget* parent, const QString& text, const QString& details = {});
    static void error(QWidget* parent, const QString& text, const QString& details = {});
    // informative: a second, smaller line below the question (whom a mail goes to).
    static bool confirm(QWidget* parent, const QString& text, const QString& informative = {});
    // "Ja" / "Nein" / "Abbrechen"; Escape and the close box of the box are "Abbrechen".
    enum class Choice { Yes, No, Cancel };
    static Choice confirmOrCancel(QWidget* parent, const QString& text);
    // A warning that offers one way out (action, e.g. "Datei auswählen …") besides "Abbrechen";
    // true when the user took it.
    static bool offer(QWidget* parent, const QString& text, const QString& informative, const QString& action);
    // "Delete record?" with OK / Cancel; informative says what goes with the record.
    static bool confirmDelete(QWidget* parent, const QString& informative = {});
    // filter in the "Name|*.ext" form; returns the chosen path or an empty text.
    static QString openFileName(QWidget* parent, const QString& folder, const QString& filter,
                                const QString& proposedName, const QString& caption = {});
    // The same as a save dialog (asks before replacing a file); caption in text. A name typed
    // without an ending gets defaultSuffix, and the question before replacing a file is about
    // the name with that ending.
    static QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                                const QString& proposedName, const QString& defaultSuffix = {});

    // Test hooks. With a hook installed no dialog is shown; every request is logged either way.
    using Hook = std::function<PromptAnswer(const PromptRequest&)>;
    static void setHook(Hook hook);
    static void clearHook();
    static const QList<PromptRequest>& log();
    static QStringList loggedTexts();
    static void clearLog();

private:
    static PromptAnswer ask(QWidget* parent, const PromptRequest& request);
};

} // namespace qenta::ui

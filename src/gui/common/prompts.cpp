/*
 * Shows the program's message boxes and file dialogs and returns the user's answers. The public
 * questions each pack their arguments into a PromptRequest and pass it to ask(), which logs it and
 * then lets either the installed hook or showDialog() answer. The caller turns the PromptAnswer
 * into a bool, a Choice or a path. Hook and log are shared by the whole process and have no lock;
 * the log grows with each request until clearLog().
 */
#include "prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace qenta::ui {

namespace {

Prompts::Hook& hook()
{
    // Built on first use, so it is ready even if called during static initialisation; an empty
    // function means that dialogs are shown.
    static Prompts::Hook h;
    return h;
}

QList<PromptRequest>& requests()
{
    static QList<PromptRequest> list;
    return list;
}

// "Datenbank|*.db" -> "Datenbank (*.db)"
QString qtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Takes the parts in pairs: "A|*.a|B|*.b" becomes "A (*.a);;B (*.b)". A last part without a
    // partner is dropped, so a filter without "|" gives an empty result.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const PromptRequest& r,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, QStringLiteral("QENTA-Prüfungen"), r.text, buttons, parent);
    box.setDefaultButton(byDefault);
    if (!r.informative.isEmpty())
        box.setInformativeText(r.informative);
    if (!r.details.isEmpty())
        box.setDetailedText(r.details);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

PromptAnswer showDialog(QWidget* parent, const PromptRequest& r)
{
    // accepted starts out true, so the Information and Error boxes leave it that way; each
    // question below has to set it.
    PromptAnswer answer;
    switch (r.kind) {
    case PromptRequest::Kind::Information:
        showBox(parent, QMessageBox::Information, r, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case PromptRequest::Kind::Error:
        showBox(parent, QMessageBox::Critical, r, QMessageBox::Ok, QMessageBox::Ok);
        break;
    case PromptRequest::Kind::Confirm:
        // No is the default button, so a hasty Enter does not confirm; ConfirmDelete uses Cancel
        // for the same effect.
        answer.accepted = showBox(parent, QMessageBox::Question, r, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                          == QMessageBox::Yes;
        break;
    case PromptRequest::Kind::ConfirmOrCancel: {
        const auto button = showBox(parent, QMessageBox::Question, r,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        answer.accepted = button == QMessageBox::Yes;
        // Whatever is neither Yes nor No counts as cancelled, so a box closed in another way is
        // not mistaken for a No.
        answer.cancelled = button != QMessageBox::Yes && button != QMessageBox::No;
        break;
    }
    case PromptRequest::Kind::Offer: {
        // Built here and not through showBox(), because the action button is no StandardButton:
        // the answer comes from comparing clickedButton() with the pointer, not from the result of
        // exec().
        QMessageBox box(QMessageBox::Warning, QStringLiteral("QENTA-Prüfungen"), r.text, QMessageBox::Cancel, parent);
        box.setInformativeText(r.informative);
        QPushButton* action = box.addButton(r.action, QMessageBox::AcceptRole);
        box.setDefaultButton(action);
        box.exec();
        answer.accepted = box.clickedButton() == action;
        break;
    }
    case PromptRequest::Kind::ConfirmDelete:
        answer.accepted = showBox(parent, QMessageBox::Question, r, QMessageBox::Ok | QMessageBox::Cancel,
                                  QMessageBox::Cancel)
                          == QMessageBox::Ok;
        break;
    case PromptRequest::Kind::OpenFile:
    case PromptRequest::Kind::SaveFile: {
        QString start = r.folder;
        // Joins with exactly one slash: "C:/Daten" or "C:/Daten/" with "a.db" gives
        // "C:/Daten/a.db". With an empty folder the name stands alone, as a leading slash would
        // point to the root.
        if (!r.fileName.isEmpty())
            start += (start.isEmpty() || start.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + r.fileName;
        QFileDialog dialog(parent, r.text, start, qtFilter(r.filter));
        if (r.kind == PromptRequest::Kind::OpenFile) {
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // The dialog adds the ending before it asks about replacing an existing file.
            dialog.setDefaultSuffix(r.defaultSuffix);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            answer.path = dialog.selectedFiles().constFirst();
        // Replaces the initial true: after a cancelled dialog the path is still empty, which makes
        // this false.
        answer.accepted = !answer.path.isEmpty();
        break;
    }
    }
    return answer;
}

} // namespace

PromptAnswer Prompts::ask(QWidget* parent, const PromptRequest& request)
{
    // Logged before anything answers, so a hook that reads log() finds its own request there, and
    // prompts raised while a dialog is open follow it in order.
    requests().append(request);
    if (hook())
        return hook()(request);
    return showDialog(parent, request);
}

void Prompts::information(QWidget* parent, const QString& text, const QString& details)
{
    // The braces fill PromptRequest by position: kind, text, folder, filter, fileName,
    // informative, details, defaultSuffix, action. All but the first are QStrings, so a field
    // inserted or moved in the struct shifts the values here and in the calls below without a
    // compile error.
    ask(parent, {PromptRequest::Kind::Information, text, {}, {}, {}, {}, details, {}, {}});
}

void Prompts::error(QWidget* parent, const QString& text, const QString& details)
{
    ask(parent, {PromptRequest::Kind::Error, text, {}, {}, {}, {}, details, {}, {}});
}

bool Prompts::confirm(QWidget* parent, const QString& text, const QString& informative)
{
    return ask(parent, {PromptRequest::Kind::Confirm, text, {}, {}, {}, informative, {}, {}, {}}).accepted;
}

bool Prompts::offer(QWidget* parent, const QString& text, const QString& informative, const QString& action)
{
    PromptRequest request{PromptRequest::Kind::Offer, text, {}, {}, {}, informative, {}, {}, {}};
    request.action = action;
    return ask(parent, request).accepted;
}

Prompts::Choice Prompts::confirmOrCancel(QWidget* parent, const QString& text)
{
    const PromptAnswer a = ask(parent, {PromptRequest::Kind::ConfirmOrCancel, text, {}, {}, {}, {}, {}, {}, {}});
    // cancelled is tested first because accepted is true by default: a hook that sets just
    // cancelled still gets Cancel.
    return a.cancelled ? Choice::Cancel : a.accepted ? Choice::Yes : Choice::No;
}

bool Prompts::confirmDelete(QWidget* parent, const QString& informative)
{
    return ask(parent, {PromptRequest::Kind::ConfirmDelete, QStringLiteral("Delete record?"), {}, {}, {}, informative, {}, {}, {}})
        .accepted;
}

QString Prompts::openFileName(QWidget* parent, const QString& folder, const QString& filter,
                              const QString& proposedName, const QString& caption)
{
    const PromptAnswer a = ask(parent, {PromptRequest::Kind::OpenFile, caption, folder, filter, proposedName, {}, {}, {}, {}});
    return a.accepted ? a.path : QString();
}

QString Prompts::saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                              const QString& proposedName, const QString& defaultSuffix)
{
    const PromptAnswer a =
        ask(parent, {PromptRequest::Kind::SaveFile, caption, folder, filter, proposedName, {}, {}, defaultSuffix, {}});
    if (!a.accepted || a.path.isEmpty())
        return {};
    // Any ending counts, not just the default one: with "db", "liste.txt" is returned unchanged,
    // while "liste" goes on to become "liste.db".
    if (defaultSuffix.isEmpty() || !QFileInfo(a.path).suffix().isEmpty())
        return a.path;
    // A dialog that did not add the ending asked about another name than the one written now.
    const QString path = a.path + QLatin1Char('.') + defaultSuffix;
    // This second question also runs through ask(), so a hook receives a Confirm request after the
    // SaveFile one. A No returns an empty text, which the caller cannot tell from a cancelled
    // dialog.
    if (QFileInfo::exists(path)
        && !confirm(parent, QStringLiteral("Die Datei „%1“ existiert bereits. Soll sie ersetzt werden?")
                                .arg(QDir::toNativeSeparators(path))))
        return {};
    return path;
}

void Prompts::setHook(Hook h)
{
    hook() = std::move(h);
}

void Prompts::clearHook()
{
    hook() = nullptr;
}

const QList<PromptRequest>& Prompts::log()
{
    // This is the live list, not a snapshot: later prompts and clearLog() change what the caller's
    // reference shows.
    return requests();
}

QStringList Prompts::loggedTexts()
{
    QStringList texts;
    for (const PromptRequest& r : requests())
        texts << r.text;
    return texts;
}

void Prompts::clearLog()
{
    requests().clear();
}

} // namespace qenta::ui

#include "prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace qenta::ui {

namespace {

Prompts::Hook& hook()
{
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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

PromptAnswer showDialog(QWidget* parent, const PromptRequest& r)
{
    const QString title = QStringLiteral("QENTA-Prüfungen");
    PromptAnswer answer;
    switch (r.kind) {
    case PromptRequest::Kind::Information:
        QMessageBox::information(parent, title, r.text);
        break;
    case PromptRequest::Kind::Error:
        QMessageBox::critical(parent, title, r.text);
        break;
    case PromptRequest::Kind::Confirm:
        answer.accepted = QMessageBox::question(parent, title, r.text,
                                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                          == QMessageBox::Yes;
        break;
    case PromptRequest::Kind::ConfirmDelete:
        answer.accepted = QMessageBox::question(parent, title, r.text,
                                                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
                          == QMessageBox::Ok;
        break;
    case PromptRequest::Kind::OpenFile: {
        QString start = r.folder;
        if (!r.fileName.isEmpty())
            start += (start.isEmpty() || start.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + r.fileName;
        answer.path = QFileDialog::getOpenFileName(parent, r.text, start, qtFilter(r.filter));
        answer.accepted = !answer.path.isEmpty();
        break;
    }
    }
    return answer;
}

} // namespace

PromptAnswer Prompts::ask(QWidget* parent, const PromptRequest& request)
{
    requests().append(request);
    if (hook())
        return hook()(request);
    return showDialog(parent, request);
}

void Prompts::information(QWidget* parent, const QString& text)
{
    ask(parent, {PromptRequest::Kind::Information, text, {}, {}, {}});
}

void Prompts::error(QWidget* parent, const QString& text)
{
    ask(parent, {PromptRequest::Kind::Error, text, {}, {}, {}});
}

bool Prompts::confirm(QWidget* parent, const QString& text)
{
    return ask(parent, {PromptRequest::Kind::Confirm, text, {}, {}, {}}).accepted;
}

bool Prompts::confirmDelete(QWidget* parent)
{
    return ask(parent, {PromptRequest::Kind::ConfirmDelete, QStringLiteral("Delete record?"), {}, {}, {}}).accepted;
}

QString Prompts::openFileName(QWidget* parent, const QString& folder, const QString& filter,
                              const QString& proposedName)
{
    const PromptAnswer a = ask(parent, {PromptRequest::Kind::OpenFile, QString(), folder, filter, proposedName});
    return a.accepted ? a.path : QString();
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

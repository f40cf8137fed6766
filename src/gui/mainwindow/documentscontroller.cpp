#include "documentscontroller.h"

#include "tform1ui.h"

#include "app/appcontext.h"
#include "common/guarded.h"
#include "common/prompts.h"
#include "common/shell.h"
#include "data/dataset.h"
#include "documents/documentrules.h"
#include "documents/report.h"
#include "documents/reportbinding.h"
#include "exam/examrules.h"
#include "windowstatecontroller.h"

#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

// The engine's error text, then what became of an earlier overview file of the exam.
QString overviewFailureText(const QString& error, const QString& path)
{
    QString text = u"Die Aufstellung konnte nicht erstellt werden: "_s + error;
    QFile old(path);
    const QString name = QFileInfo(path).fileName();
    if (!old.exists())
        return text;
    if (old.remove())
        return text + u"\n\nDie frühere Aufstellung „%1“ wurde entfernt; sie wird nicht mehr mit der Mail an die "
                      u"Richtergruppe versendet."_s.arg(name);
    return text + u"\n\nDie frühere Aufstellung „%1“ konnte nicht entfernt werden (%2); sie ist nicht aktuell."_s.arg(
                      name, old.errorString());
}

} // namespace

DocumentsController::DocumentsController(Ui::TForm1* ui, Dataset* exams, Dataset* single, Dataset* entries,
                                         WindowStateController* state, QWidget* window)
    : QObject(window), m_ui(ui), m_exams(exams), m_single(single), m_entries(entries), m_state(state), m_window(window)
{
    const auto handler = [this](QPushButton* button, void (DocumentsController::*click)()) {
        connect(button, &QPushButton::clicked, this,
                [this, click] { guarded(m_window, [this, click] { (this->*click)(); }); });
    };
    handler(m_ui->Button16, &DocumentsController::Button16Click);
    handler(m_ui->Button14, &DocumentsController::Button14Click);
    handler(m_ui->Button25, &DocumentsController::Button25Click);
}

QString DocumentsController::examText(const QString& column) const
{
    if (!m_exams->isActive() || m_exams->isEmpty())
        return {};
    return m_exams->text(column);
}

QString DocumentsController::currentStem() const
{
    return exam::examFileStem(examText(u"pruefungart"_s), examText(u"port"_s), examText(u"datum"_s));
}

void DocumentsController::loadExamRecord()
{
    const QVariant id = m_exams->isActive() && !m_exams->isEmpty() ? m_exams->value(u"id"_s) : QVariant();
    m_single->close();
    m_single->setSql(u"Select * from PRUEFUNGEN where id = ?"_s, {id});
    m_single->open();
}

void DocumentsController::loadReport(documents::Report& report, const QString& templatePath)
{
    ui::loadReport(report, templatePath);
    const documents::ReportRow exam = currentRow(m_single);
    report.setSources({documents::examRecordSource(exam), documents::entriesSource(datasetRows(m_entries))});
    // The picture objects "karte" and "girocode" belong to the exam the source holds.
    report.setPictureHook([exam](const QString& name) { return documents::examPicture(name, exam); });
}

void DocumentsController::Button16Click()
{
    // 1. Pending edits of the exam are stored first: they belong to the stem and the documents.
    if (m_exams->state() == Dataset::State::Edit || m_exams->state() == Dataset::State::Insert)
        m_exams->post();
    // 2.-4.
    const QString type = examText(u"pruefungart"_s);
    loadExamRecord();
    const QString folder = app::programFolder();
    const QString stem = currentStem();

    // 5. Overview; a failed preparation skips its file only. An earlier overview of this exam must
    // not go out with the judge group mail as if it were current: it is removed, and the user told.
    {
        documents::Report overview;
        loadReport(overview, documents::overviewTemplate(type));
        if (overview.prepare())
            overview.exportPdf(exam::overviewPdfPath(folder, stem));
        else
            Prompts::error(m_window, overviewFailureText(overview.errorText(), exam::overviewPdfPath(folder, stem)));
    }
    // 6. Invitation.
    documents::Report invitation;
    loadReport(invitation, documents::invitationTemplate(type));
    if (invitation.prepare())
        invitation.exportPdf(exam::invitationPdfPath(folder, stem));
    // 7. Preview (prepared once more), 8. the window follows the files on disk.
    showReport(m_window, invitation, true);
    m_state->checkliste();
}

void DocumentsController::Button14Click()
{
    openFileWithShell(m_window, exam::invitationPdfPath(app::programFolder(), currentStem()));
}

void DocumentsController::Button25Click()
{
    const QString type = examText(u"pruefungart"_s);
    const QString path = documents::edvReportPath(app::programFolder());
    // The exam columns of the report belong to the current exam, whatever the source held before.
    loadExamRecord();
    documents::Report report;
    loadReport(report, documents::edvTemplate(type));
    if (!report.prepare()) {
        Prompts::error(m_window, report.errorText());
        return;
    }
    report.exportPdf(path);
    openFileWithShell(m_window, path);
}

} // namespace qenta::ui

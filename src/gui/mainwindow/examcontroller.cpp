#include "examcontroller.h"

#include "app/error.h"
#include "common/guarded.h"
#include "data/dataset.h"
#include "documents/documentrules.h"
#include "entriescontroller.h"
#include "exam/examrules.h"
#include "pagebuilder.h"
#include "windowstatecontroller.h"

#include "tform1ui.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace qenta::ui {

void copyCurrentRecord(Dataset* dataset)
{
    if (!dataset->isActive() || dataset->isEmpty())
        return;
    const QStringList columns = dataset->columnNames();
    QVariantList values;
    values.reserve(columns.size());
    for (const QString& column : columns)
        values << (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 ? QVariant() : dataset->value(column));

    dataset->insert();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (columns[i].compare(QLatin1String("id"), Qt::CaseInsensitive) != 0)
            dataset->setValue(columns[i], values[i]);
    }
    dataset->post();
}

ExamController::ExamController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* single, Dataset* entries,
                               WindowStateController* state, EntriesController* entriesController,
                               QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_pages(pages)
    , m_exams(exams)
    , m_single(single)
    , m_entries(entries)
    , m_state(state)
    , m_entriesController(entriesController)
    , m_window(window)
{
    const auto run = [this](void (ExamController::*handler)()) { return guardedSlot(m_window, this, handler); };
    // The exam list's "after open" runs the same window adaptation as a stored exam.
    connect(m_exams, &Dataset::afterOpen, this, run(&ExamController::ZQuery1AfterPost));
    connect(m_exams, &Dataset::afterPost, this, run(&ExamController::ZQuery1AfterPost));
    connect(m_exams, &Dataset::afterScroll, this, run(&ExamController::ZQuery1AfterScroll));
    // Before-handlers are not guarded: their error must abort the operation.
    connect(m_exams, &Dataset::beforeInsert, this, &ExamController::ZQuery1BeforeInsert);
    connect(m_exams, &Dataset::beforeDelete, this, &ExamController::ZQuery1BeforeDelete);
    connect(m_exams, &Dataset::afterDelete, this, run(&ExamController::ZQuery1AfterDelete));
    connect(m_exams, &Dataset::deleteFailed, this, [this] {
        if (m_deleteTransaction)
            rollBackDelete();
    });
    m_exams->setDeleteDescription([this] { return deleteDescription(); });
    connect(m_ui->DBEdit81, &QLineEdit::textChanged, this, run(&ExamController::DBEdit81Change));
    connect(m_ui->DBComboBox1, &QComboBox::activated, this, run(&ExamController::DBComboBox1Change));
    connect(m_ui->Button26, &QPushButton::clicked, this, run(&ExamController::Button26Click));
    connect(qApp, &QApplication::focusChanged, this, &ExamController::onFocusChanged);
    m_pages->whenBuilt(m_ui->TabSheet16, [this] { clearMailChoices(); });
    // The line under the invitation text says what the template adds around it, as it is typed.
    m_pages->whenBuilt(m_ui->TabSheet14, [this] {
        const auto note = [this] {
            m_ui->LabelEinladungText->setText(
                documents::letterFrameNote(documents::letterFrame(m_ui->DBMemo1->toPlainText())));
        };
        connect(m_ui->DBMemo1, &QPlainTextEdit::textChanged, this, note);
        note();
    });
}

void ExamController::ZQuery1AfterPost()
{
    m_state->checkliste();
}

void ExamController::ZQuery1AfterScroll()
{
    m_state->checkliste();
    clearMailChoices();
}

void ExamController::clearMailChoices()
{
    if (!m_pages->isBuilt(m_ui->TabSheet16))
        return;
    m_ui->Button17->setEnabled(false);
    for (QComboBox* box : {m_ui->DBLookupComboBox1, m_ui->ComboBox1}) {
        box->setCurrentIndex(-1);
        if (box->isEditable())
            box->clearEditText();
    }
}

void ExamController::ZQuery1BeforeInsert()
{
    m_ui->PageControl1->setCurrentWidget(m_ui->TabSheet1);
}

void ExamController::ZQuery1BeforeDelete()
{
    m_deletedId = m_ui->DBEdit81->text();
    if (m_deleteTransaction)
        rollBackDelete();
    // The exam row and its entries go in one transaction, committed by AfterDelete. When the
    // exam's own DELETE fails, no AfterDelete follows and deleteFailed rolls it back.
    m_deleteTransaction = QSqlDatabase::database(m_exams->connectionName(), false).transaction();
}

void ExamController::rollBackDelete()
{
    QSqlDatabase::database(m_exams->connectionName(), false).rollback();
    m_deleteTransaction = false;
}

void ExamController::ZQuery1AfterDelete()
{
    const bool inTransaction = m_deleteTransaction;
    m_deleteTransaction = false;
    QSqlDatabase db = QSqlDatabase::database(m_exams->connectionName(), false);
    try {
        m_entries->close();
        m_single->close();
        bool ok = false;
        const qlonglong id = m_deletedId.toLongLong(&ok);
        if (ok)
            m_single->exec(QStringLiteral("Delete from MELDUNGEN where pruefung = ?"), {id});
        if (inTransaction && !db.commit())
            throw Error(QStringLiteral("Die Prüfung konnte nicht gelöscht werden: ") + db.lastError().text());
    } catch (...) {
        // Neither the exam nor its entries are gone: show the exam again.
        if (inTransaction)
            db.rollback();
        m_exams->refresh();
        if (!m_entries->isActive())
            m_entries->open();
        throw;
    }
    m_entries->open();
    // No exam left: nothing of the deleted one may stay on screen.
    if (m_exams->isEmpty())
        ZQuery1AfterScroll();
}

QString ExamController::deleteDescription() const
{
    int count = 0;
    bool ok = false;
    const qlonglong id = m_exams->value(QStringLiteral("id")).toLongLong(&ok);
    if (ok) {
        QSqlQuery q(QSqlDatabase::database(m_exams->connectionName(), false));
        q.prepare(QStringLiteral("Select Count(*) from MELDUNGEN where pruefung = ?"));
        q.addBindValue(id);
        if (q.exec() && q.next())
            count = q.value(0).toInt();
    }
    return exam::examDeleteDescription(m_exams->text(QStringLiteral("pruefung")), m_exams->text(QStringLiteral("datum")),
                                       count);
}

void ExamController::DBEdit81Change()
{
    m_entriesController->reloadForExam();
}

void ExamController::DBComboBox1Change()
{
    if (m_exams->state() == Dataset::State::Edit || m_exams->state() == Dataset::State::Insert)
        m_exams->post();
}

void ExamController::TabSheet1Exit()
{
    // Leaving any page of the exam record ("Daten Prüfung", "Richter", "Meldestelle", "Einladung
    // Text", the exam's fields of "Prüfungsergebnis") ends up here. Only an existing exam is
    // stored; a new one is stored by the user or by moving on.
    if (m_exams->state() == Dataset::State::Edit)
        m_exams->post();
}

void ExamController::Button26Click()
{
    copyCurrentRecord(m_exams);
}

QWidget* ExamController::examArea(QWidget* w) const
{
    if (!w)
        return nullptr;
    for (QWidget* page : {m_ui->TabSheet1, m_ui->TabSheet2, m_ui->TabSheet3, m_ui->TabSheet14})
        if (page->isAncestorOf(w))
            return page;
    // On the result page only the exam's own fields (the day's figures) belong to the exam.
    if (m_ui->TabSheet13 && m_ui->TabSheet13->isAncestorOf(w) && w->property("dbSource").toString() == QLatin1String("ZQuery1"))
        return m_ui->TabSheet13;
    return nullptr;
}

void ExamController::onFocusChanged(QWidget* old, QWidget* now)
{
    // Deactivating the window (now == nullptr) is not leaving the page.
    if (!old || !now)
        return;
    QWidget* left = examArea(old);
    if (!left || left == examArea(now))
        return;
    guarded(m_window, [this] { TabSheet1Exit(); });
}

} // namespace qenta::ui

/*
 * Copies a row chosen in a master data window into the current exam or entry, and sets such copied
 * columns back to null. The buttons are connected once their page is built, and each click runs
 * guarded and ends in takeOver() or empty(). The MasterSelection shared with the window carries
 * the outcome: state 1 while a choice is awaited, 2 when a row was chosen, 0 when idle. The chosen
 * row is then read afresh by its id through the controller's own read-only query.
 */
#include "takeovercontroller.h"

#include "common/guarded.h"
#include "data/dataset.h"
#include "masterdata/masterdatawindow.h"

#include "pagebuilder.h"
#include "tform1ui.h"

#include <QScopeGuard>

#include <functional>

namespace qenta::ui {

using exam::JudgeSlot;
using exam::MasterTable;

TakeOverController::TakeOverController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries,
                                       Source judges, Source offices, Source dogs, QWidget* window)
    : QObject(window)
    , m_ui(ui)
    , m_exams(exams)
    , m_entries(entries)
    , m_readOnly(new Dataset(this))
    , m_judges(judges)
    , m_offices(offices)
    , m_dogs(dogs)
    , m_window(window)
{
    m_readOnly->setObjectName(QStringLiteral("ZReadOnlyQuery1"));
    m_readOnly->setReadOnly(true);

    // Takes the handler by value, since the wrapped slot runs long after this constructor has
    // returned.
    const auto run = [this](std::function<void()> handler) {
        return [this, handler] { guarded(m_window, handler); };
    };
    pages->whenBuilt(m_ui->TabSheet2, [this, run] {
        const struct
        {
            QPushButton* pick;
            QPushButton* clear;
            JudgeSlot slot;
        } slotButtons[] = {
            {m_ui->Button1, m_ui->Button6, JudgeSlot::Pl}, {m_ui->Button2, m_ui->Button7, JudgeSlot::Ro},
            {m_ui->Button3, m_ui->Button8, JudgeSlot::R2}, {m_ui->Button4, m_ui->Button9, JudgeSlot::R3},
            {m_ui->Button5, m_ui->Button10, JudgeSlot::Ra},
        };
        for (const auto& s : slotButtons) {
            // A copy for the lambdas: s refers into a local array that is gone by the time a
            // button is clicked.
            const JudgeSlot slot = s.slot;
            connect(s.pick, &QPushButton::clicked, this, run([this, slot] { takeJudge(slot); }));
            connect(s.clear, &QPushButton::clicked, this, run([this, slot] { clearJudge(slot); }));
        }
    });
    pages->whenBuilt(m_ui->TabSheet3, [this, run] {
        connect(m_ui->Button13, &QPushButton::clicked, this, run([this] { takeOffice(); }));
        connect(m_ui->Button12, &QPushButton::clicked, this, run([this] { clearOffice(); }));
    });
    pages->whenBuilt(m_ui->TabSheet9,
                     [this, run] { connect(m_ui->Button15, &QPushButton::clicked, this, run([this] { takeDog(); })); });
}

void TakeOverController::takeJudge(JudgeSlot slot)
{
    takeOver(m_judges, MasterTable::Judges, m_exams, exam::judgeCopyTable(slot));
}

void TakeOverController::takeOffice()
{
    takeOver(m_offices, MasterTable::Offices, m_exams, exam::officeCopyTable());
}

void TakeOverController::takeDog()
{
    // Unlike judges and offices, the dog goes into the entry, so the target is the entries
    // dataset.
    takeOver(m_dogs, MasterTable::Dogs, m_entries, exam::dogCopyTable());
}

void TakeOverController::clearJudge(JudgeSlot slot)
{
    empty(exam::judgeSlotColumns(slot));
}

void TakeOverController::clearOffice()
{
    empty(exam::officeColumns());
}

void TakeOverController::takeOver(const Source& source, MasterTable table, Dataset* target,
                                  const QList<exam::ColumnCopy>& copy)
{
    MasterSelection& selection = *source.selection;
    // Set before the window runs; closing it without a choice leaves a state other than 2, and
    // nothing is copied.
    selection.state = 1;
    // Idle again after every take-over, chosen or not, failed or not.
    const auto idle = qScopeGuard([&selection] { selection.state = 0; });
    source.window()->exec();
    if (selection.state != 2)
        return;

    m_readOnly->setSql(exam::chosenRowStatement(table), {selection.chosenId});
    m_readOnly->open();
    const auto closeQuery = qScopeGuard([this] { m_readOnly->close(); });
    // The id is the key: the row is there once, or not at all.
    for (int row = 0; row < m_readOnly->recordCount(); ++row) {
        m_readOnly->moveTo(row);
        // The current exam or entry; with no exam in the list a new one is started.
        target->edit();
        // An empty source text is written as null, not skipped, so no value of the previous choice
        // survives: after a judge with a telephone number, one without it clears that column.
        for (const exam::ColumnCopy& c : copy) {
            const QString text = m_readOnly->text(c.source);
            target->setValue(c.target, text.isEmpty() ? QVariant() : QVariant(text));
        }
        target->post();
    }
}

// Works on the exams dataset only. All columns are set to null between one edit() and one post(),
// so they are stored together.
void TakeOverController::empty(const QStringList& columns)
{
    // Without an exam there is nothing to empty.
    if (!m_exams->isActive() || m_exams->isEmpty())
        return;
    m_exams->edit();
    for (const QString& column : columns)
        m_exams->setValue(column, QVariant());
    m_exams->post();
}

} // namespace qenta::ui

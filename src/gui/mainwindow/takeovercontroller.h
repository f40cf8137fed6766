#pragma once

#include "exam/copytables.h"

#include <QObject>

#include <functional>

class QWidget;

namespace Ui {
class TForm1;
}

namespace qenta::ui {

class Dataset;
class PageBuilder;
class MasterDataWindow;
struct MasterSelection;

// Taking master data into the exam: the "Auswahl" buttons open a master data window for a
// choice and copy the chosen row into a judge slot, the registration office block or the current
// entry, which is stored at once; the "Löschen" buttons empty a judge slot or the office block.
class TakeOverController final : public QObject
{
    Q_OBJECT
public:
    struct Source
    {
        std::function<MasterDataWindow*()> window; // made on first use
        MasterSelection* selection;
    };

    // exams: ZQuery1; entries: ZQuery3. The read-only query of the take-overs is the controller's own.
    TakeOverController(Ui::TForm1* ui, PageBuilder* pages, Dataset* exams, Dataset* entries, Source judges,
                       Source offices, Source dogs, QWidget* window);

    // "Auswahl" of a judge slot (Button1 … Button5), of the office (Button13), of the dog (Button15).
    void takeJudge(exam::JudgeSlot slot);
    void takeOffice();
    void takeDog();
    // "Löschen" of a judge slot (Button6 … Button10) and of the office (Button12).
    void clearJudge(exam::JudgeSlot slot);
    void clearOffice();

    Dataset* readOnlyQuery() const { return m_readOnly; }

private:
    void takeOver(const Source& source, exam::MasterTable table, Dataset* target,
                  const QList<exam::ColumnCopy>& copy);
    void empty(const QStringList& columns);

    Ui::TForm1* m_ui;
    Dataset* m_exams;
    Dataset* m_entries;
    Dataset* m_readOnly;
    Source m_judges;
    Source m_offices;
    Source m_dogs;
    QWidget* m_window;
};

} // namespace qenta::ui

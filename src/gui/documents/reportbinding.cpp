/*
 * Turns dataset rows into report rows and takes a report from its template to the modal preview.
 * printJudgeList() shows the order of calls: loadReport() reads the template and sets the hook,
 * setSources() hands over the rows, and showReport() prepares the pages and shows them. The rows
 * are read at the moment of the call, so the dataset must already have the wanted filter and
 * order.
 */
#include "reportbinding.h"

#include "app/appcontext.h"
#include "common/prompts.h"
#include "data/dataset.h"
#include "documents/documentrules.h"
#include "reportpreview.h"
#include "store/settings.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace qenta::ui {

namespace {

documents::ReportRow rowAt(const Dataset* dataset, const QStringList& columns, int row)
{
    documents::ReportRow values;
    for (int c = 0; c < columns.size(); ++c)
        values.insert(columns.at(c), dataset->valueAt(row, c));
    return values;
}

} // namespace

QList<documents::ReportRow> datasetRows(const Dataset* dataset)
{
    QList<documents::ReportRow> rows;
    if (!dataset->isActive())
        return rows;
    const QStringList columns = dataset->columnNames();
    rows.reserve(dataset->recordCount());
    for (int row = 0; row < dataset->recordCount(); ++row)
        rows << rowAt(dataset, columns, row);
    return rows;
}

documents::ReportRow currentRow(const Dataset* dataset)
{
    // Without this check rowAt() would ask valueAt() for a row that does not exist.
    if (!dataset->isActive() || dataset->isEmpty())
        return {};
    return rowAt(dataset, dataset->columnNames(), dataset->currentRow());
}

void loadReport(documents::Report& report, const QString& templatePath)
{
    // Templates lie in the program folder, whatever the working directory is.
    report.loadFromFile(app::programFolder() + templatePath);
    // The hook captures nothing, so it may outlive this call. For other names it returns false and
    // leaves value untouched.
    report.setVariableHook([](const QString& name, QString& value) {
        if (name != u"LG_Name"_s)
            return false;
        value = store::settings().groupName;
        return true;
    });
}

void showReport(QWidget* parent, documents::Report& report, bool fileButtons)
{
    if (!report.prepare()) {
        Prompts::error(parent, report.errorText());
        return;
    }
    // A file name of "Richterliste.lrf" gives the title "Richterliste".
    ReportPreview preview(report.pages(), QFileInfo(report.fileName()).completeBaseName(), fileButtons, parent);
    preview.exec();
}

void printJudgeList(QWidget* parent, Dataset* judges)
{
    documents::Report report;
    loadReport(report, documents::judgeListTemplate());
    report.setSources({documents::judgesSource(datasetRows(judges))});
    showReport(parent, report, false);
}

} // namespace qenta::ui

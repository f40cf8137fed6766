#pragma once

#include "documents/report.h"

class QWidget;

namespace qenta::ui {

class Dataset;

// Rows of a dataset as it lists them (filter and order), every column as stored.
QList<documents::ReportRow> datasetRows(const Dataset* dataset);
// The current row; empty when the dataset is closed or empty.
documents::ReportRow currentRow(const Dataset* dataset);

// Loads a template named relative to the program folder ("Reports/…lrf") and sets the program's
// get-value hook: "LG_Name" is the regional group's name as the settings hold it now.
void loadReport(documents::Report& report, const QString& templatePath);

// Show report: prepares the report again; shows its pages in the modal preview, or the engine's
// error text in a message box when preparing fails. fileButtons: offer load and save.
void showReport(QWidget* parent, documents::Report& report, bool fileButtons);

// "Liste drucken" of the judges window: "Reports/Richterliste.lrf" over the judges as the dataset
// lists them, shown in the preview without load and save. No PDF file is written.
void printJudgeList(QWidget* parent, Dataset* judges);

} // namespace qenta::ui

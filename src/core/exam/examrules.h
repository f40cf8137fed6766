#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qenta::exam {

// Rules that derive what the main window shows from the current exam. Plain functions, no state.

// Exam type, place and date joined with blanks, then blanks, full stops and the characters no file
// name may hold (\ / : * ? " < > |) replaced by "_".
QString examFileStem(const QString& type, const QString& place, const QString& date);
// program folder + "PDF/Einladung_" + stem + ".pdf" / "PDF/Aufstellung_" + stem + ".pdf"
QString invitationPdfPath(const QString& programFolder, const QString& stem);
QString overviewPdfPath(const QString& programFolder, const QString& stem);

enum class ResultPage { Exam, Wt, Zs }; // "Ergebnis Prüfung", "Ergebnis WT", "Ergebnis ZS"

// Window state by exam type (compared exactly; anything unknown or empty behaves like "JP").
struct TypeState
{
    QString slot2Caption;
    QString slot3Caption;
    QString slot5Caption;
    bool judge3Shown = true;      // page "Richter 3" and a plain indicator
    ResultPage resultPage = ResultPage::Exam;
};
TypeState typeState(const QString& examType);

// A coordinate text read as a decimal number with "." as the only separator: leading blanks, a
// sign and an exponent are accepted; an empty text or any other character gives 0.
double parseCoordinate(const QString& text);

struct Person
{
    QString firstName;
    QString name;
    QString email;
};

// One person of the judge-group recipient list: the item text and the address it was made from.
struct GroupMember
{
    QString item;    // first name + " " + name + " (" + address + ")"
    QString address;
};

// The people of the judge-group recipient list, in list order: the registration office when it
// has an address, then the five judge slots in order whose address does not occur (as a
// substring) in the addresses listed before.
QList<GroupMember> judgeGroupMembers(const Person& office, const QList<Person>& judges);

// Items of the judge-group recipient list: "alle", then the items of judgeGroupMembers.
QStringList judgeGroupItems(const Person& office, const QList<Person>& judges);

// Order-number choices "1" ... "n"; empty for n <= 0.
QStringList orderItems(int count);

// "Einladung wurde am " + date + " versendet !!!"
QString sentNotice(const QString& date);

// Informative text of the delete confirmation: which exam goes, with how many entries.
QString examDeleteDescription(const QString& title, const QString& date, int entries);
// Informative text of the delete confirmation of an entry: the dog's name.
QString entryDeleteDescription(const QString& dogName);

} // namespace qenta::exam

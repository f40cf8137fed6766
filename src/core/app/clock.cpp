#include "clock.h"

#include <QLocale>

namespace qenta::app {

namespace {
QDate& fixedToday()
{
    static QDate date;
    return date;
}
} // namespace

QDate today()
{
    return fixedToday().isValid() ? fixedToday() : QDate::currentDate();
}

void setToday(const QDate& date)
{
    fixedToday() = date;
}

QString todayShortText()
{
    // German short date as the club's systems show it: dd.MM.yyyy.
    return today().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace qenta::app

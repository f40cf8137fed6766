/*
 * Gives the program its date and time, with two fixed values that can replace the system clock.
 * Both start out invalid, which means "not set". A fixed moment wins over a fixed day, so today()
 * and now() look at it first.
 */
#include "clock.h"

#include <QLocale>

namespace qenta::app {

namespace {
QDate& fixedToday()
{
    static QDate date;
    return date;
}
QDateTime& fixedNow()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDate today()
{
    if (fixedNow().isValid())
        return fixedNow().date();
    return fixedToday().isValid() ? fixedToday() : QDate::currentDate();
}

QDateTime now()
{
    if (fixedNow().isValid())
        return fixedNow();
    QDateTime moment = QDateTime::currentDateTime();
    if (fixedToday().isValid())
        moment.setDate(fixedToday());
    return moment;
}

void setNow(const QDateTime& moment)
{
    fixedNow() = moment;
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

#pragma once

#include <QDate>
#include <QDateTime>

namespace qenta::app {

// "Today" for everything the program records (send dates). Tests fix it.
QDate today();
void setToday(const QDate& date); // an invalid date returns to the system clock

// "Now" for names that carry a time (backup files). A fixed now also fixes today; a fixed today
// alone gives that day with the system's time of day.
QDateTime now();
void setNow(const QDateTime& moment); // an invalid moment returns to the system clock

// The system's short date format of "today", as stored in tmaildate / rmaildate.
QString todayShortText();

} // namespace qenta::app

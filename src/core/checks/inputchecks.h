#pragma once

#include <QString>

namespace qenta::checks {

// True when the text holds an e-mail address anywhere (the RFC 5322 pattern, searched,
// case-sensitive, no trimming).
bool isValidEmail(const QString& text);

// True when the text without blanks has the IBAN remainder 1 (MOD 97-10).
bool isValidIban(const QString& text);

// MOD 97-10 remainder, 0 to 96; 0 for an empty text or one with characters that are not digits
// after the letters have been replaced.
int ibanRemainder(const QString& text);

// True for a real calendar date written dd.mm.yyyy (two-digit day and month, four-digit year,
// full stops between, nothing else): the form the exam list sorts by and file names are made of.
bool isValidDate(const QString& text);

// The short forms of a date completed to dd.mm.yyyy: a one-digit day or month gets its leading
// zero, a two-digit year becomes 20yy ("17.4.27" -> "17.04.2027"). Only the digits 0-9 and full
// stops, nothing around them; any other text (three-digit years, blanks, other separators) comes
// back unchanged. Whether the date exists is left to isValidDate().
QString completeDate(const QString& text);

// Messages of the field checks on leaving.
inline constexpr auto invalidEmailText = "Mailadresse ist nicht gültig !";
inline constexpr auto invalidIbanText = "IBAN ist nicht gültig !";
inline constexpr auto invalidDateText = "Datum ist nicht gültig (TT.MM.JJJJ) !";

} // namespace qenta::checks

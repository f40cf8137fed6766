/*
 * Turns an account and an OutgoingMail into the complete text of one MIME message. buildMessage()
 * opens the attachments first, writes the headers, then takes one of three routes: a single text
 * part, multipart/mixed with files, or richBody() when there is HTML or a picture. Header text is
 * cut into tokens that foldHeader() joins and wraps; it never splits a token, so the token
 * builders decide where a line may break. Bodies are encoded as quoted-printable or base64, with
 * every delimiter bringing the line break in front of it.
 */
#include "mimewriter.h"

#include "app/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <memory>
#include <vector>

namespace qenta::mail {

namespace {

// Longest line without its CRLF, shared by header folding, quoted-printable and base64.
constexpr int maxLine = 76;
// 39 bytes give 52 base64 characters, an encoded word of 64: "Subject: " plus one word stays
// below 76 characters.
constexpr int maxWordBytes = 39;
// Longest piece of a percent-encoded file name in one continuation; plain names longer than this
// also get the extended form in attachmentHead().
constexpr int maxParamChunk = 60;

// True for empty text; control characters count as not plain, so a tab in a file name leads to the
// encoded form.
bool isPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// Header text never carries line breaks or other control characters of its own.
QString singleLine(const QString& text)
{
    // One blank replaces each control character, so a subject holding CR LF cannot end its header
    // line and begin another header.
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return out;
}

// The characters RFC 5322 allows in an unquoted word. The dot is not among them, so a name such as
// "Dr. Anna" has to be quoted.
bool isAtext(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("!#$%&'*+-/=?^_`{|}~").contains(c);
}

QByteArray quoted(const QByteArray& text)
{
    QByteArray out = "\"";
    for (char c : text) {
        // Both characters have a meaning inside a quoted string: a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Free text of a header (subject): plain words when ASCII, else B-words.
QList<QByteArray> textTokens(const QString& text)
{
    const QString line = singleLine(text);
    // Two blanks in a row give an empty token, which foldHeader() writes as a single blank, so the
    // spacing of the subject survives.
    if (isPlainAscii(line))
        return line.toLatin1().split(' ');
    return encodedWords(line);
}

// Display name of an address: atoms, a quoted string, or B-words.
QList<QByteArray> phraseTokens(const QString& name)
{
    const QString line = singleLine(name);
    if (!isPlainAscii(line))
        return encodedWords(line);
    const QByteArray ascii = line.toLatin1();
    const QList<QByteArray> words = ascii.split(' ');
    // One character outside atext puts the whole name into quotes as one token, which foldHeader()
    // can then no longer break.
    for (const QByteArray& word : words)
        for (char c : word)
            if (!isAtext(c))
                return {quoted(ascii)};
    return words;
}

// A '%' in the name itself becomes %25, so each '%' in the result starts a triple;
// extendedParameter() relies on this when it looks for a place to cut.
QByteArray percentEncoded(const QString& name)
{
    return name.toUtf8().toPercentEncoding("!#$&+-.^_`|~");
}

// RFC 2231 extended parameter, in continuations when long; never splits a %XX triple.
QList<QByteArray> extendedParameter(const QByteArray& attribute, const QString& value)
{
    const QByteArray encoded = percentEncoded(value);
    QList<QByteArray> chunks;
    qsizetype pos = 0;
    while (pos < encoded.size()) {
        qsizetype end = std::min(pos + maxParamChunk, encoded.size());
        // A cut may fall after the first or second character of a triple. With pos 0 and end 60, a
        // '%' at index 59 moves the end to 59, one at index 58 moves it to 58, and the triple
        // opens the next chunk. At most two characters are given back, so the loop always
        // advances.
        if (end < encoded.size()) {
            if (encoded.at(end - 1) == '%')
                end -= 1;
            else if (end >= 2 && encoded.at(end - 2) == '%')
                end -= 2;
        }
        chunks << encoded.mid(pos, end - pos);
        pos = end;
    }
    // An empty value has no chunk and takes this way too, giving the parameter without text after
    // the two quotes.
    if (chunks.size() <= 1)
        return {attribute + "*=UTF-8''" + encoded};
    // Long values become "filename*0*=UTF-8''...", "filename*1*=..." and so on; only the first
    // names the character set.
    QList<QByteArray> params;
    for (qsizetype i = 0; i < chunks.size(); ++i)
        params << attribute + '*' + QByteArray::number(i) + '*' + '=' + (i == 0 ? "UTF-8''" : "") + chunks[i];
    return params;
}

// Puts each parameter on a folded line of its own. The blank after the line break marks it as a
// continuation of the header.
QByteArray parameterLines(const QByteArray& head, const QList<QByteArray>& params)
{
    QByteArray out = head;
    for (const QByteArray& p : params)
        out += ";\r\n " + p;
    return out + "\r\n";
}

// An attachment, opened before anything is written: a file that cannot be read fails the message
// before any connection is made.
struct Attachment
{
    QString path;
    // Held by pointer because a QFile can be neither copied nor moved, while the vector in
    // buildMessage() needs movable elements.
    std::unique_ptr<QFile> file;
    // Size at opening; it only feeds the estimate for the message buffer, as the body is read up
    // to the end of the file.
    qint64 size = 0;
};

Attachment openAttachment(const QString& path)
{
    Attachment a{path, std::make_unique<QFile>(path), 0};
    if (!QFileInfo(path).isFile() || !a.file->open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Der Anhang \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(path)));
    a.size = a.file->size();
    return a;
}

// Length of base64Lines() for n bytes.
qint64 base64LinesSize(qint64 n)
{
    // Three bytes give four characters, rounded up, and each started line adds a CRLF: 57 bytes
    // give 76 + 2 = 78, 58 bytes give 80 + 4 = 84.
    const qint64 chars = (n + 2) / 3 * 4;
    return chars + (chars + maxLine - 1) / maxLine * 2;
}

QByteArray attachmentHead(const QString& path)
{
    // Only the last part of the path goes into the message, not the sender's folders.
    const QString name = QFileInfo(path).fileName();
    const QByteArray type = name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                                ? "application/pdf"
                                : "application/octet-stream";
    const QByteArray fallback = quoted(asciiFileName(name).toLatin1());
    // The UTF-8 name first: readers that take the first "filename" then get it whole, readers
    // without RFC 2231 skip it and use the ASCII fallback.
    QList<QByteArray> disposition;
    // "Übersicht.pdf" gets filename*=UTF-8''%C3%9Cbersicht.pdf followed by
    // filename="Uebersicht.pdf"; a short plain name needs only the second.
    if (!isPlainAscii(name) || name.size() > maxParamChunk)
        disposition << extendedParameter("filename", name);
    disposition << "filename=" + fallback;
    return parameterLines("Content-Type: " + type, {"name=" + fallback})
           + "Content-Transfer-Encoding: base64\r\n"
           + parameterLines("Content-Disposition: attachment", disposition) + "\r\n";
}

// Appends the file as base64 lines, read in slices of whole lines, so that the file itself is
// never held in memory beside the message. The last line break is left to the delimiter.
void appendAttachmentBody(QByteArray& out, Attachment& a)
{
    // 57 is also divisible by 3, so a full slice encodes without '=' padding and the slices can be
    // encoded separately and joined.
    constexpr qint64 slice = 57 * 16384; // 57 bytes give one line of 76 characters
    QByteArray buffer(slice, Qt::Uninitialized);
    bool any = false;
    for (;;) {
        const qint64 n = a.file->read(buffer.data(), slice);
        if (n < 0)
            throw Error(QStringLiteral("Der Anhang \"%1\" kann nicht gelesen werden.").arg(QDir::toNativeSeparators(a.path)));
        if (n == 0)
            break;
        any = true;
        // fromRawData() borrows the buffer instead of copying it, so the encoding has to be
        // finished before the next read overwrites it.
        const QByteArray encoded = QByteArray::fromRawData(buffer.constData(), n).toBase64();
        for (qsizetype pos = 0; pos < encoded.size(); pos += maxLine)
            out.append(encoded.constData() + pos, std::min<qsizetype>(maxLine, encoded.size() - pos)).append("\r\n");
    }
    // For an empty file nothing was appended, and chopping would remove the blank line that ends
    // the part's headers.
    if (any)
        out.chop(2);
}

QByteArray newBoundary()
{
    // "=_" cannot occur in base64 or quoted-printable text, so the boundary never collides.
    return "----=_QENTA_" + QUuid::createUuid().toByteArray(QUuid::Id128);
}

// A text with an HTML form and pictures: multipart/mixed around multipart/related (the
// alternative of plain text and HTML, then the pictures the HTML shows by "cid:"), then the
// files. A program that shows no HTML lists the pictures as attachments.
QByteArray richBody(const OutgoingMail& mail, std::vector<Attachment>& attachments, const QByteArray& textHeaders)
{
    // The three multiparts are nested, so each needs its own boundary; a shared one would let an
    // inner delimiter end an outer part.
    const QByteArray mixed = newBoundary();
    const QByteArray related = newBoundary();
    const QByteArray alternative = newBoundary();
    QByteArray out = "Content-Type: multipart/mixed;\r\n boundary=\"" + mixed + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format\r\n";
    // The type parameter names the content type of the first part, the one the pictures belong to.
    out += "\r\n--" + mixed + "\r\nContent-Type: multipart/related;\r\n boundary=\"" + related
           + "\"; type=\"multipart/alternative\"\r\n\r\n";
    out += "--" + related + "\r\nContent-Type: multipart/alternative;\r\n boundary=\"" + alternative + "\"\r\n\r\n";
    // A blank body still gets an empty text part here, whereas the route with files only in
    // buildMessage() leaves the part out.
    out += "--" + alternative + "\r\n" + textHeaders + "\r\n"
           + quotedPrintable(isBlankBody(mail.body) ? QString() : mail.body) + "\r\n";
    // HTML comes after the plain text because readers of multipart/alternative prefer the last
    // form they can show. With pictures alone, the plain text is the only form.
    if (!mail.htmlBody.isEmpty())
        out += "--" + alternative + "\r\nContent-Type: text/html; charset=UTF-8\r\n"
                                    "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
               + quotedPrintable(mail.htmlBody) + "\r\n";
    out += "--" + alternative + "--\r\n";
    for (const MailPicture& picture : mail.pictures) {
        const QByteArray fallback = quoted(asciiFileName(picture.fileName).toLatin1());
        QList<QByteArray> disposition;
        if (!isPlainAscii(picture.fileName))
            disposition << extendedParameter("filename", picture.fileName);
        disposition << "filename=" + fallback;
        // The angle brackets are added here, so contentId must come without them; it has to equal
        // the name after "cid:" in the HTML.
        out += "\r\n--" + related + "\r\n" + parameterLines("Content-Type: image/png", {"name=" + fallback})
               + "Content-Transfer-Encoding: base64\r\n" + "Content-ID: <" + singleLine(QString::fromLatin1(picture.contentId)).toLatin1()
               + ">\r\n" + parameterLines("Content-Disposition: inline", disposition) + "\r\n"
               + base64Lines(picture.png);
    }
    // Closed before the files follow, so that they belong to the outer mixed part and not to the
    // HTML's pictures.
    out += "\r\n--" + related + "--\r\n";
    for (Attachment& a : attachments) {
        out += "\r\n--" + mixed + "\r\n" + attachmentHead(a.path);
        appendAttachmentBody(out, a);
    }
    out += "\r\n--" + mixed + "--\r\n";
    return out;
}

QByteArray messageId(const QString& sender)
{
    // Without an '@' lastIndexOf() gives -1 and the whole sender is taken as domain, hence the
    // separate test for '@' below. A sender ending in '@' leaves an empty domain, which all_of()
    // would accept.
    QString domain = sender.mid(sender.lastIndexOf(QLatin1Char('@')) + 1);
    const bool plainDomain = std::all_of(domain.cbegin(), domain.cend(), [](QChar c) {
        return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('.') || c == QLatin1Char('-');
    });
    if (!plainDomain || domain.isEmpty() || !sender.contains(QLatin1Char('@')))
        domain = QStringLiteral("localhost");
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain.toLatin1() + '>';
}

} // namespace

// An empty body is blank as well; a non-breaking space counts as text.
bool isBlankBody(const QString& body)
{
    for (QChar c : body)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            return false;
    return true;
}

// Empty text gives no words. Readers drop the blank between neighbouring encoded words, so the
// folding does not show in the decoded text. Twenty "ü" are 40 bytes: the cut at 39 would fall
// inside the last one and moves to 38, giving words of 19 and 1 characters.
QList<QByteArray> encodedWords(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QList<QByteArray> words;
    qsizetype pos = 0;
    while (pos < utf8.size()) {
        qsizetype end = std::min(pos + maxWordBytes, utf8.size());
        // step back over continuation bytes so that no character is split between two words
        while (end < utf8.size() && end > pos + 1 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        words << "=?UTF-8?B?" + utf8.mid(pos, end - pos).toBase64() + "?=";
        pos = end;
    }
    return words;
}

QByteArray foldHeader(const QByteArray& name, const QList<QByteArray>& tokens)
{
    QByteArray out = name + ':';
    qsizetype lineLength = out.size();
    bool lineHasToken = false;
    for (const QByteArray& token : tokens) {
        // The first token stays on the line of the name, and an empty token never starts a line,
        // which could otherwise consist of blanks only. With "Subject:" and words of 64
        // characters, the first fills the line to 73 and the second goes to a new one. A token
        // longer than the limit is kept whole.
        if (lineHasToken && !token.isEmpty() && lineLength + 1 + token.size() > maxLine) {
            out += "\r\n";
            lineLength = 0;
        }
        out += ' ' + token;
        lineLength += 1 + token.size();
        lineHasToken = true;
    }
    return out + "\r\n";
}

QByteArray quotedPrintable(const QString& text)
{
    QString normalized = text;
    // CRLF has to go first; replacing the single CR before it would turn each CRLF into two line
    // breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out;
    const QStringList lines = normalized.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].toUtf8();
        qsizetype lineLength = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const uchar c = uchar(line.at(i));
            // A blank or tab at the end of a line is written as =20 or =09, since mail systems may
            // strip trailing white space.
            const bool last = i + 1 == line.size();
            QByteArray piece;
            if ((c == ' ' || c == '\t') && !last)
                piece = QByteArray(1, char(c));
            else if (c >= 33 && c <= 126 && c != '=')
                piece = QByteArray(1, char(c));
            else
                piece = '=' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            // One column stays free for the "=" of the soft line break: at 73 a piece of three
            // would reach 76, so it moves to the next line. Pieces are added whole, so an "=C3" is
            // never torn apart.
            if (lineLength + piece.size() > maxLine - 1) {
                out += "=\r\n";
                lineLength = 0;
            }
            out += piece;
            lineLength += piece.size();
        }
        // Breaks stand only between lines; the caller ends the last one.
        if (n + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

// Every line ends in CRLF, the last included, unlike in appendAttachmentBody(). Empty data gives
// an empty result.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / maxLine * 2 + 2);
    for (qsizetype pos = 0; pos < encoded.size(); pos += maxLine)
        out += encoded.mid(pos, maxLine) + "\r\n";
    return out;
}

// Needs a valid date and time, because weekday and month serve as indexes into the tables.
QByteArray dateHeaderValue(const QDateTime& local)
{
    // Mail headers need the English names whatever the system language is.
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = local.date();
    const QTime t = local.time();
    // Minutes east of UTC. The sign is written separately, as division and remainder of a negative
    // number would both carry it: -12600 seconds give -210, written as "-0330".
    const int offset = local.offsetFromUtc() / 60;
    const int absOffset = offset < 0 ? -offset : offset;
    return QStringLiteral("%1, %2 %3 %4 %5 %6%7%8")
        .arg(QLatin1String(days[d.dayOfWeek() - 1]))
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year())
        .arg(t.toString(QStringLiteral("HH:mm:ss")))
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(absOffset / 60, 2, 10, QLatin1Char('0'))
        .arg(absOffset % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QString asciiFileName(const QString& name)
{
    static const QList<std::pair<QChar, QString>> umlauts = {
        {QChar(0xE4), QStringLiteral("ae")}, {QChar(0xF6), QStringLiteral("oe")}, {QChar(0xFC), QStringLiteral("ue")},
        {QChar(0xC4), QStringLiteral("Ae")}, {QChar(0xD6), QStringLiteral("Oe")}, {QChar(0xDC), QStringLiteral("Ue")},
        {QChar(0xDF), QStringLiteral("ss")}};
    QString out;
    // Composing first turns a "u" followed by a combining diaeresis into the single "ü" the table
    // knows. "Prüfung 5€.pdf" becomes "Pruefung 5_.pdf".
    for (QChar c : name.normalized(QString::NormalizationForm_C)) {
        auto it = std::find_if(umlauts.begin(), umlauts.end(), [c](const auto& u) { return u.first == c; });
        if (it != umlauts.end())
            out += it->second;
        else if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('_');
        else
            out += c;
    }
    return out;
}

QByteArray buildMessage(const MailAccount& account, const OutgoingMail& mail, const QDateTime& now)
{
    // Open every attachment first: a missing file must fail before anything else happens.
    std::vector<Attachment> attachments;
    attachments.reserve(size_t(mail.attachments.size()));
    for (const QString& path : mail.attachments)
        attachments.push_back(openAttachment(path));

    // A single token, so foldHeader() never breaks inside the address.
    const QByteArray address = '<' + singleLine(account.sender).toUtf8() + '>';
    QList<QByteArray> from;
    if (!account.senderName.isEmpty())
        from = phraseTokens(account.senderName);
    from << address;

    QByteArray out;
    out += foldHeader("From", from);
    // Only the sender's address is shown; the hidden recipients must not appear in any header and
    // are not read here.
    out += foldHeader("To", {address});
    out += foldHeader("Subject", textTokens(mail.subject));
    out += "Date: " + dateHeaderValue(now) + "\r\n";
    out += "Message-ID: " + messageId(account.sender) + "\r\n";
    if (mail.withXMailer)
        out += QByteArray("X-Mailer: ") + xMailerText + "\r\n";
    out += "MIME-Version: 1.0\r\n";

    const QByteArray textHeaders = "Content-Type: text/plain; charset=UTF-8\r\n"
                                   "Content-Transfer-Encoding: quoted-printable\r\n";
    // Pictures without HTML take this route too.
    if (!mail.htmlBody.isEmpty() || !mail.pictures.isEmpty())
        return out + richBody(mail, attachments, textHeaders);
    if (attachments.empty()) {
        out += textHeaders + "\r\n";
        out += quotedPrintable(isBlankBody(mail.body) ? QString() : mail.body) + "\r\n";
        return out;
    }

    // "=_" cannot occur in base64 or quoted-printable text, so the boundary never collides.
    const QByteArray boundary = "----=_QENTA_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QList<QByteArray> heads;
    // The 4096 bytes leave room for the fixed lines: multipart header, preamble, headers of the
    // text part and closing delimiter.
    qint64 expected = out.size() + 4096;
    for (const Attachment& a : attachments) {
        heads << attachmentHead(a.path);
        // The 8 covers the six characters around the boundary: CRLF and two hyphens before it,
        // CRLF after it.
        expected += heads.last().size() + boundary.size() + 8 + base64LinesSize(a.size);
    }
    const QByteArray text = isBlankBody(mail.body) ? QByteArray() : quotedPrintable(mail.body);
    // The message is built in one buffer of its final size: no copy of it is ever made.
    out.reserve(expected + text.size());

    out += "Content-Type: multipart/mixed;\r\n boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format\r\n";
    // With a blank body the message consists of the attachments alone.
    if (!isBlankBody(mail.body))
        out += "\r\n--" + boundary + "\r\n" + textHeaders + "\r\n" + text;
    // Heads and attachments share their index, as both lists were filled in the same order.
    for (size_t i = 0; i < attachments.size(); ++i) {
        out += "\r\n--" + boundary + "\r\n" + heads[qsizetype(i)];
        appendAttachmentBody(out, attachments[i]);
    }
    // The two hyphens after the boundary mark the end of the last part.
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

} // namespace qenta::mail

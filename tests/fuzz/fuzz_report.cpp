// Report templates are files a club edits by hand, and the values printed come from records
// anyone typed. Loading and filling any template with any values ends with pages or a German
// error, never with a crash or an endless run; a value never turns into markup.
//
// Input: template text, a NUL byte, then the value put into every printed field.

#include "app/error.h"
#include "documents/documentrules.h"
#include "documents/report.h"
#include "fuzzcheck.h"

using namespace qenta;
using namespace qenta::documents;
using namespace Qt::StringLiterals;

namespace {

ReportRow examWith(const QString& value)
{
    ReportRow exam;
    for (const char* column : {"pruefung", "pruefungart", "datum", "puhrzeit", "port", "mitteilung", "mvorname", "mname",
                               "miban", "plvorname", "roname", "platitude"})
        exam.insert(QString::fromLatin1(column), value);
    exam.insert(u"karte"_s, value.toUtf8());
    return exam;
}

QList<ReportRow> entriesWith(const QString& value)
{
    QList<ReportRow> entries;
    for (int i = 1; i <= 2; ++i)
        entries << ReportRow{{u"reihenfolge"_s, i}, {u"name"_s, value}, {u"zbnr"_s, value}, {u"zahlung"_s, u"Y"_s},
                             {u"betragdatum"_s, value}, {u"wieeigentuemer"_s, u"N"_s}, {u"fvorname"_s, value}};
    return entries;
}

void fill(Report& report, const QString& value)
{
    const ReportRow exam = examWith(value);
    report.setSources({examRecordSource(exam), entriesSource(entriesWith(value))});
    report.setVariableHook([value](const QString& name, QString& out) {
        out = value;
        return name == u"LG_Name"_s;
    });
    report.setPictureHook([exam](const QString& name) { return examPicture(name, exam); });
}

// Every '<' of the filled content comes from the template: values are escaped, their line breaks
// become "<br/>".
qsizetype markupCount(QString html)
{
    html.remove(u"<br/>"_s);
    return html.count(u'<');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureGuiApplication();
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf('\0');
    const QString templateText = QString::fromUtf8(cut < 0 ? input : input.left(cut));
    const QString value = cut < 0 ? QString() : QString::fromUtf8(input.mid(cut + 1));

    // 1. The template as given (with and without the first line that marks a template).
    for (const QString& text : {templateText, u"<!-- QENTA-Vorlage -->\n"_s + templateText}) {
        Report report;
        try {
            report.loadFromText(text, u"Vorlage.lrf"_s);
        } catch (const Error& e) {
            FUZZ_CHECK(e.text().contains(u"Vorlage.lrf"_s));
            continue;
        }
        fill(report, value);
        if (report.prepare()) {
            FUZZ_CHECK(report.pageCount() >= 1);
            FUZZ_CHECK(report.pdfData().startsWith("%PDF-"));
        } else {
            FUZZ_CHECK(!report.errorText().isEmpty());
        }
    }

    // 2. A fixed template with the value in a record field, in two rows and as the group name.
    Report fixed;
    const QString skeleton = u"<!-- QENTA-Vorlage -->\n<!-- Inhalt -->\n"
                             u"<p>{{LG_Name}}</p><p>{{#frDBDataSet1}}{{pruefung}} {{port}}{{/frDBDataSet1}}</p>"
                             u"{{#frDBDataSet2}}<p>{{name}}</p>{{/frDBDataSet2}}\n"_s;
    fixed.loadFromText(skeleton, u"fest"_s);
    fill(fixed, value);
    FUZZ_CHECK(fixed.prepare());
    FUZZ_CHECK(markupCount(fixed.filledContent()) == 8);
    return 0;
}

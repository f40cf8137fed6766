#!/usr/bin/env python3
"""Writes the small spreadsheet fixtures of test_exchange in the form the spreadsheet programs
save them (no office program runs on the build machines): a German spreadsheet program's CSV
(Windows-1252, ";", CRLF, a quoted line break), a UTF-8 CSV with BOM and ",", an .xlsx as Excel
writes it (shared strings with a rich-text run and a phonetic run, an inline string, a style with
a date format, the first sheet reached through the relationships) and an .ods as LibreOffice
writes it (repeated columns and a block of a million repeated empty rows at the end), and two
workbooks as a German Excel writes dates: a number format with a locale prefix ([$-407]), in the
1900 and in the 1904 date system.
Run from this folder: python3 make_fixtures.py

entries_libreoffice.xlsx and entries_libreoffice.ods are not written here: LibreOffice Calc 7.4
(Debian's libreoffice-calc-nogui) saved them from a three-row CSV with German locale, typed dates
and numbers:  soffice --headless --infilter="CSV:59,34,76,1,,1031" --convert-to xlsx|ods <file>
entries_people_libreoffice.xlsx the same way from this UTF-8 CSV (whole names and addresses in one
column each, amounts under "Meldegeld"):
  Name des Hundes;ZB-Nr.;Eigentümer;Anschrift;Hundeführer;Meldegeld
  Asta vom Wehr;DD 41/23;Mehmet Öztürk;Am Wehr 3, 36199 Rotenburg;Öztürk, Mehmet;60
  Bodo;DD 42/23;Klaus von der Heide;"Hauptstraße 12<LF>36199 Rotenburg an der Fulda";;80
  Cora;DD 43/23;Weiß;Postfach 12 34;;60"""
import zipfile

ZIP_DATE = (2024, 1, 1, 0, 0, 0)


def add(z, name, text, compress=zipfile.ZIP_DEFLATED):
    info = zipfile.ZipInfo(name, ZIP_DATE)
    info.compress_type = compress
    z.writestr(info, text.encode("utf-8") if isinstance(text, str) else text)

XLSX_TYPES = {
    "workbook": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    "worksheet": "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml",
    "styles": "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml",
    "sharedStrings": "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",
}


def add_package(z, parts):
    """The content types and the package relationship of a workbook with the given (part, kind)."""
    add(z, "[Content_Types].xml",
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        + "".join('<Override PartName="/%s" ContentType="%s"/>' % (part, XLSX_TYPES[kind]) for part, kind in parts)
        + '</Types>')
    add(z, "_rels/.rels",
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="xl/workbook.xml"/></Relationships>')


def csv_files():
    rows = [
        "Name des Hundes;ZB-Nr.;Wurftag;Eigentümer Name;Eigentümer Vorname;Strasse;PLZ;Ort;E-Mail;"
        "Hundefuehrer Name;Meldegeld bezahlt",
        "Asta vom Bärenfeld;DD 12345/20;03.04.2020;Müller;Jürgen;\"Hauptstraße 1\r\nHinterhaus\";01234;"
        "Görlitz;juergen@example.de;;ja",
        "Bruno;DD 22/21;31.02.2021;Schulze;Anna;Weg 2;12345;Köln;keine-adresse;Meier;nein",
        ";DD 3/22;01.01.2022;Ohne;Hund;;;;;;",
        "\"Cita \"\"die Schnelle\"\"\";DD 12345/20;1.5.22;Weiß;Eva;Gasse 3;54321;Ulm;eva@example.de;;x",
    ]
    open("entries_excel_de.csv", "wb").write(("\r\n".join(rows) + "\r\n").encode("cp1252"))
    rows = [
        "Hund,ZB Nr,Wurfdatum,Besitzer,Mail,Hundeführer E-Mail",
        "Dora,DD 7/19,12.12.2019,\"Kühn, Karl\",karl@example.de,",
        "Emil,DD 8/19,13.12.2019,Öztürk,oz@example.de,f@example.de",
    ]
    open("entries_portal_utf8.csv", "wb").write(b"\xef\xbb\xbf" + "\n".join(rows).encode("utf-8") + b"\n")


def xlsx():
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    with zipfile.ZipFile("entries_excel.xlsx", "w") as z:
        add_package(z, [("xl/workbook.xml", "workbook"), ("xl/worksheets/sheet1.xml", "worksheet"),
                        ("xl/worksheets/sheet2.xml", "worksheet"), ("xl/styles.xml", "styles"),
                        ("xl/sharedStrings.xml", "sharedStrings")])
        # The first sheet in the workbook is sheet2.xml: the order of the parts says nothing.
        add(z, "xl/workbook.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<workbook %s %s><workbookPr defaultThemeVersion="166925"/><bookViews><workbookView/></bookViews>'
            '<sheets><sheet name="Meldungen" sheetId="2" r:id="rId2"/><sheet name="Notizen" sheetId="1" '
            'r:id="rId1"/></sheets></workbook>' % (ns, rns))
        add(z, "xl/_rels/workbook.xml.rels",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'worksheet" Target="worksheets/sheet2.xml"/>'
            '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'styles" Target="styles.xml"/>'
            '<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        add(z, "xl/styles.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="dd/mm/yyyy;@"/></numFmts>'
            '<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>'
            '<fills count="1"><fill><patternFill patternType="none"/></fill></fills>'
            '<borders count="1"><border/></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
            '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
            '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
            '<xf numFmtId="49" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
            '</styleSheet>' % ns)
        strings = ["Hundename", "Zuchtbuchnummer", "Wurfdatum", "Besitzer", "Besitzer Vorname",
                   "E-Mail-Adresse", "Hundeführer", "PLZ", "Chip", "DD 100/21", "Müller", "Jürgen",
                   "juergen@example.de", "Schmidt"]
        sst = ['<si><t>%s</t></si>' % s for s in strings]
        # Excel writes a cell with mixed formatting as runs, and Japanese readings as phonetic runs.
        sst.append('<si><r><t>Fanny vom </t></r><r><rPr><b/></rPr><t>Waldrand</t></r>'
                   '<rPh sb="0" eb="1"><t>ふぁ</t></rPh></si>')
        add(z, "xl/sharedStrings.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<sst %s count="%d" uniqueCount="%d">%s</sst>'
            % (ns, len(sst), len(sst), "".join(sst)))

        def s(ref, i):
            return '<c r="%s" t="s"><v>%d</v></c>' % (ref, i)
        header = "".join(s("%s1" % col, i) for i, col in enumerate("ABCDEFGHI"))
        row2 = (s("A2", 14) + s("B2", 9) + '<c r="C2" s="1"><v>44287</v></c>' + s("D2", 10) + s("E2", 11)
                + s("F2", 12) + '<c r="H2"><v>1234</v></c>' + '<c r="I2" s="3" t="s"><v>9</v></c>')
        row3 = ('<c r="A3" t="inlineStr"><is><t>Gero</t></is></c><c r="B3" t="str"><v>DD 7/20</v></c>'
                '<c r="C3" s="2"><v>43891.5</v></c>' + s("D3", 13) + s("G3", 11)
                + '<c r="H3"><v>276098100123456</v></c>')
        add(z, "xl/worksheets/sheet2.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<worksheet %s %s><dimension ref="A1:I3"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>'
            '<sheetFormatPr defaultRowHeight="15"/><sheetData>'
            '<row r="1" spans="1:9">%s</row><row r="2" spans="1:9">%s</row><row r="3" spans="1:9">%s</row>'
            '<row r="7" spans="1:9" ht="15"/>'
            '</sheetData><pageMargins left="0.7" right="0.7" top="0.78" bottom="0.78" header="0.3" footer="0.3"/>'
            '</worksheet>' % (ns, rns, header, row2, row3))
        add(z, "xl/worksheets/sheet1.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<worksheet %s><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>nicht diese Tabelle</t></is></c>'
            '</row></sheetData></worksheet>' % ns)


def german_xlsx(name, date1904):
    """A Wurftag typed as 03.04.2020 and one as 15.11.2020, the first in a format German Excel writes
    with the locale's prefix, the second in the built-in short date; with date1904 the workbook counts
    days from 1904 as "1904-Datumswerte verwenden" makes Excel do."""
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rns = 'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    offset = 1462 if date1904 else 0
    with zipfile.ZipFile(name, "w") as z:
        add_package(z, [("xl/workbook.xml", "workbook"), ("xl/worksheets/sheet1.xml", "worksheet"),
                        ("xl/styles.xml", "styles")])
        add(z, "xl/workbook.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<workbook %s %s><fileVersion appName="xl" lastEdited="7" lowestEdited="7" rupBuild="27328"/>'
            '<workbookPr %sdefaultThemeVersion="166925"/><bookViews><workbookView xWindow="-120" '
            'yWindow="-120" windowWidth="29040" windowHeight="15840"/></bookViews>'
            '<sheets><sheet name="Tabelle1" sheetId="1" r:id="rId1"/></sheets>'
            '<calcPr calcId="191029"/></workbook>' % (ns, rns, 'date1904="1" ' if date1904 else ''))
        add(z, "xl/_rels/workbook.xml.rels",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'worksheet" Target="worksheets/sheet1.xml"/>'
            '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'styles" Target="styles.xml"/></Relationships>')
        add(z, "xl/styles.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<styleSheet %s><numFmts count="1"><numFmt numFmtId="164" formatCode="[$-407]DD.MM.YYYY"/>'
            '</numFmts><fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/>'
            '<family val="2"/><scheme val="minor"/></font></fonts>'
            '<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill '
            'patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/>'
            '<diagonal/></border></borders>'
            '<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>'
            '<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>'
            '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/>'
            '<xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>'
            '<cellStyles count="1"><cellStyle name="Standard" xfId="0" builtinId="0"/></cellStyles>'
            '</styleSheet>' % ns)

        def t(ref, text):
            return '<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, text)
        rows = ('<row r="1" spans="1:3">%s%s%s</row>' % (t("A1", "Name des Hundes"), t("B1", "ZB-Nr."),
                                                          t("C1", "Wurftag"))
                + '<row r="2" spans="1:3">%s%s<c r="C2" s="1"><v>%d</v></c></row>'
                % (t("A2", "Asta vom Bärenfeld"), t("B2", "DD 12345/20"), 43924 - offset)
                + '<row r="3" spans="1:3">%s%s<c r="C3" s="2"><v>%d</v></c></row>'
                % (t("A3", "Bruno"), t("B3", "DD 22/20"), 44150 - offset))
        add(z, "xl/worksheets/sheet1.xml",
            '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
            '<worksheet %s %s><dimension ref="A1:C3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"/>'
            '</sheetViews><sheetFormatPr defaultRowHeight="15"/><sheetData>%s</sheetData>'
            '<pageMargins left="0.7" right="0.7" top="0.787401575" bottom="0.787401575" header="0.3" '
            'footer="0.3"/></worksheet>' % (ns, rns, rows))


def ods():
    ns = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" '
          'office:version="1.3"')

    def text(t, extra=""):
        return ('<table:table-cell office:value-type="string" calcext:value-type="string"%s><text:p>%s</text:p>'
                '</table:table-cell>' % (extra, t))
    empty = '<table:table-cell/>'
    header = "".join(text(t) for t in ["Name Hund", "ZB-Nr", "Geburtsdatum", "Name", "Vorname", "Mail",
                                       "wie Eigentümer", "Betrag"])
    row2 = (text("Hella aus dem Moor") + text("DD 55/22")
            + '<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2022-03-07" '
              'calcext:value-type="date"><text:p>07.03.22</text:p></table:table-cell>'
            + text("Groß") + text("Ute") + text("ute@example.de") + text("ja")
            + '<table:table-cell office:value-type="float" office:value="25.5" calcext:value-type="float">'
              '<text:p>25,5</text:p></table:table-cell>')
    row3 = (text("Ivo<text:s text:c=\"2\"/>der Zweite") + text("DD 56/22")
            + '<table:table-cell table:number-columns-repeated="3"/>'
            + text("ivo@example.de") + '<table:table-cell table:number-columns-repeated="1016"/>')
    content = ('<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content %s><office:body>'
               '<office:spreadsheet><table:calculation-settings table:automatic-find-labels="false"/>'
               '<table:table table:name="Tabelle1" table:style-name="ta1">'
               '<table:table-column table:style-name="co1" table:number-columns-repeated="8" '
               'table:default-cell-style-name="Default"/>'
               '<table:table-row table:style-name="ro1">%s</table:table-row>'
               '<table:table-row table:style-name="ro1">%s</table:table-row>'
               '<table:table-row table:style-name="ro1">%s</table:table-row>'
               '<table:table-row table:style-name="ro1" table:number-rows-repeated="1048573">'
               '<table:table-cell table:number-columns-repeated="16384"/></table:table-row>'
               '</table:table><table:table table:name="Tabelle2"><table:table-row>%s</table:table-row>'
               '</table:table></office:spreadsheet></office:body></office:document-content>'
               % (ns, header, row2, row3, text("nicht diese Tabelle")))
    with zipfile.ZipFile("entries_calc.ods", "w") as z:
        add(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
        add(z, "META-INF/manifest.xml",
            '<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest '
            'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
            '<manifest:file-entry manifest:full-path="/" manifest:version="1.3" '
            'manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
            '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
            '</manifest:manifest>')
        add(z, "content.xml", content)


csv_files()
xlsx()
german_xlsx("entries_excel_de_dates.xlsx", False)
german_xlsx("entries_excel_de_1904.xlsx", True)
ods()

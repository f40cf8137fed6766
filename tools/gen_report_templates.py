#!/usr/bin/env python3
"""Writes the report templates that ship in deploy/Reports from the building blocks below.

The templates are the files a club edits; running this again reproduces the committed files byte
for byte. Format: deploy/Reports/README.md.
"""
from pathlib import Path

OUT = Path(__file__).resolve().parent.parent / "deploy" / "Reports"

STYLE = """\
body { font-size: 11pt; }
p { margin-top: 0px; margin-bottom: 8px; }
p.titel { font-size: 14pt; font-weight: bold; margin-bottom: 8px; }
p.abschnitt { font-size: 11pt; font-weight: bold; margin-top: 18px; margin-bottom: 6px; }
.klein { font-size: 8pt; }
.info { font-size: 9pt; }
.tabelle { font-size: 9pt; }
.kopf { font-size: 8.5pt; }
th { font-size: 9pt; font-weight: bold; background-color: #e0e0e0; }
td.nr { white-space: nowrap; }
td.zb { white-space: nowrap; }
.zahl { font-size: 16pt; font-weight: bold; }
"""

# Page header of every page but a letter's first, and the footer of every page.
def header(title):
    return f"""\
<table width="100%" cellspacing="0" cellpadding="0"><tr>
<td class="kopf"><b>{{{{LG_Name}}}}</b></td>
<td class="kopf" align="right">{title}{{{{#frDBDataSet1.pruefung}}}} · {{{{frDBDataSet1.pruefung}}}}{{{{/frDBDataSet1.pruefung}}}}{{{{#frDBDataSet1.datum}}}} · {{{{frDBDataSet1.datum}}}}{{{{/frDBDataSet1.datum}}}}</td>
</tr></table>
<hr/>
"""

FOOTER = """\
<hr/>
<table width="100%" cellspacing="0" cellpadding="0"><tr>
<td class="klein">Erstellt am {{Heute}}</td>
<td class="klein" align="right">Seite {{Seite}} von {{Seiten}}</td>
</tr></table>
"""

def dash(name):
    """The value, or an en dash when it is empty."""
    return f"{{{{{name}}}}}{{{{^{name}}}}}–{{{{/{name}}}}}"

def template(comment, title, content, first_header=None):
    parts = [f"<!-- QENTA-Vorlage -->\n<!-- {comment} -->\n", "<!-- Stil -->\n", STYLE,
             "<!-- Kopf -->\n", header(title)]
    if first_header is not None:
        parts += ["<!-- Kopf erste Seite -->\n", first_header]
    parts += ["<!-- Fuß -->\n", FOOTER, "<!-- Inhalt -->\n", content]
    return "".join(parts)

# ---------------------------------------------------------------- invitation

# The exam's own title with its type; without a title the type alone.
EVENT = ("{{#pruefung}}{{pruefung}}{{#pruefungart}} ({{pruefungart}}){{/pruefungart}}{{/pruefung}}"
         "{{^pruefung}}{{pruefungart}}{{^pruefungart}}–{{/pruefungart}}{{/pruefung}}")

LETTERHEAD = """\
<p align="right" style="font-size: 16pt; font-weight: bold; margin-bottom: 3px;">{{LG_Name}}</p>
<hr/>
"""

def fact(label, value):
    return f'<tr><td width="30%"><b>{label}</b></td><td>{value}</td></tr>\n'

def invitation(kind):
    # kind: "exam" (trials), "wt" or "zs"
    bring = ("Ahnentafel, Impfpass mit gültiger Tollwutimpfung und Leistungsheft" if kind == "exam"
             else "Ahnentafel und Impfpass mit gültiger Tollwutimpfung")
    facts = "".join([
        fact("Veranstaltung", EVENT),
        fact("Datum", dash("datum_lang")),
        fact("Treffpunkt", "{{port}}{{^port}}–{{/port}}{{#puhrzeit}}, {{uhrzeit_text}}{{/puhrzeit}}"),
        "{{#platitude}}" + fact("Koordinaten", "Breite {{platitude}}, Länge {{plongitude}}"
                                + "{{#hat_karte}} (Karte in der Anlage){{/hat_karte}}") + "{{/platitude}}",
        fact("Prüfungsleitung", "{{pruefungsleiter}}{{^pruefungsleiter}}–{{/pruefungsleiter}}"
                                "{{#pltelefon}}, Telefon {{pltelefon}}{{/pltelefon}}"),
        fact("Richter und Ring" if kind == "zs" else "Richter",
             "{{#Richter}}<p style=\"margin-bottom: 0px;\">{{name_voll}} <span class=\"info\">({{rolle}})</span></p>{{/Richter}}"
             "{{^Richter}}–{{/Richter}}"),
        fact("Meldestelle", "{{meldestelle}}{{^meldestelle}}–{{/meldestelle}}"
                            "{{#mstrasse}}<br/>{{mstrasse}}{{/mstrasse}}"
                            "{{#mort}}<br/>{{mplz}} {{mort}}{{/mort}}"
                            "{{#mtelefon}}<br/>Telefon {{mtelefon}}{{/mtelefon}}"
                            "{{#memail}}<br/>E-Mail {{memail}}{{/memail}}"),
        "{{#miban}}" + fact("Meldegeld", '<table width="100%" cellspacing="0" cellpadding="0"><tr><td>'
                                         "Bitte überweisen an: {{meldestelle}}"
                                         "<br/>IBAN {{miban_lesbar}}"
                                         "{{#mbank}}<br/>{{mbank}}{{/mbank}}"
                                         "<br/>Verwendungszweck: {{verwendungszweck}}"
                                         '<br/><span class="klein">Bitte den Namen des Hundes anfügen.</span>'
                                         "</td>{{#hat_girocode}}"
                                         '<td width="110" align="center"><img src="girocode" width="100"/>'
                                         '<br/><span class="klein">GiroCode: mit der Banking-App scannen</span></td>'
                                         "{{/hat_girocode}}</tr></table>")
        + "{{/miban}}",
        fact("Bitte mitbringen", bring),
    ])
    if kind == "exam":
        heads = ["Nr.", "Hund", "ZB-Nr.", "Führer"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("fuehrer")]
    else:
        heads = ["Nr.", "Hund", "ZB-Nr.", "Wurftag", "R/H", "Führer"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("wtag"), dash("rh"), dash("fuehrer")]
    content = f"""\
{{{{#frDBDataSet1}}}}
<table width="100%" cellspacing="0" cellpadding="0"><tr>
<td width="60%"></td>
<td width="40%">
<table class="info" cellspacing="0" cellpadding="1">
<tr><td>Meldestelle&nbsp;</td><td>{dash("meldestelle")}</td></tr>
<tr><td>Telefon</td><td>{dash("mtelefon")}</td></tr>
<tr><td>E-Mail</td><td>{dash("memail")}</td></tr>
<tr><td>Datum</td><td>{{{{Heute}}}}</td></tr>
</table>
</td></tr></table>
<p style="margin-top: 32px;"><b>Einladung: {{{{pruefung}}}}{{{{^pruefung}}}}{{{{pruefungart}}}}{{{{/pruefung}}}}</b></p>
{{{{^eigene_anrede}}}}<p style="margin-top: 16px;">Sehr geehrte Damen und Herren,</p>
<p>hiermit laden wir Sie herzlich zu der folgenden Veranstaltung ein.</p>{{{{/eigene_anrede}}}}
<table width="100%" cellspacing="0" cellpadding="3">
{facts}</table>
{{{{#mitteilung_anfang}}}}<p style="margin-top: 13px;">{{{{mitteilung_anfang}}}}</p>{{{{/mitteilung_anfang}}}}
{KEEP_OPEN}
{{{{#mitteilung_schluss}}}}<p style="margin-top: 13px;">{{{{mitteilung_schluss}}}}</p>{{{{/mitteilung_schluss}}}}
{{{{^eigener_gruss}}}}<p style="margin-top: 16px;">Mit freundlichen Grüßen</p>{{{{/eigener_gruss}}}}
<p style="margin-top: 40px; margin-bottom: 0;">{{{{pruefungsleiter}}}}</p>
<p>Prüfungsleitung, {{{{LG_Name}}}}</p>
{KEEP_CLOSE}
<p class="info" style="margin-top: 13px;"><b>Anlagen</b><br/>{{{{#hat_karte}}}}Karte des Treffpunkts<br/>{{{{/hat_karte}}}}Meldungen in der Reihenfolge der Prüfung</p>
<p class="titel" style="page-break-before: always;">Anlage</p>
{{{{#hat_karte}}}}
{KEEP_OPEN}
<p class="abschnitt">Treffpunkt: {{{{port}}}}</p>
<p><img src="karte" width="560"/></p>
<p class="info">{{{{#platitude}}}}Koordinaten: Breite {{{{platitude}}}}, Länge {{{{plongitude}}}}{{{{/platitude}}}}</p>
{KEEP_CLOSE}
{{{{/hat_karte}}}}
{{{{/frDBDataSet1}}}}
<p class="abschnitt">Meldungen in der Reihenfolge der Prüfung</p>
{{{{#HatMeldungen}}}}
{table(heads, cells)}
{{{{/HatMeldungen}}}}
{{{{^HatMeldungen}}}}<p>Es liegen noch keine Meldungen vor.</p>{{{{/HatMeldungen}}}}
"""
    return content

def table(heads, cells, widths=None, source="frDBDataSet2"):
    widths = widths or [None] * len(heads)
    ths = "".join('<th align="left"' + (f' width="{w}"' if w else "") + f">{h}</th>" for h, w in zip(heads, widths))
    # Numbers, stud book numbers and dates never wrap; fees wrap only when longer than usual.
    tds = "".join(('<td style="white-space: nowrap;">' if i == 0 or "zbnr" in c or "wtag" in c
                   else "<td>") + c + "</td>"
                  for i, c in enumerate(cells))
    return f"""\
<table class="tabelle" width="100%" cellspacing="0" cellpadding="4">
<thead><tr>{ths}</tr></thead>
{{{{#{source}}}}}<tr{{{{#gerade}}}} bgcolor="#ededed"{{{{/gerade}}}}>{tds}</tr>
{{{{/{source}}}}}</table>"""


# ---------------------------------------------------------------- overview

def title_block(title):
    return f"""\
{{{{#frDBDataSet1}}}}
<p class="titel">{title}</p>
<table class="info" cellspacing="0" cellpadding="1">
<tr><td width="110"><b>Veranstaltung</b></td><td>{EVENT}</td></tr>
<tr><td><b>Datum</b></td><td>{dash("datum_lang")}{{{{#puhrzeit}}}}, {{{{uhrzeit_text}}}}{{{{/puhrzeit}}}}</td></tr>
<tr><td><b>Ort</b></td><td>{dash("port")}</td></tr>
<tr><td><b>Stand</b></td><td>{{{{Heute}}}}</td></tr>
</table>
{{{{/frDBDataSet1}}}}
"""

# A block kept on one page: the layer never splits a table row that fits on a page.
KEEP_OPEN = '<table width="100%" cellspacing="0" cellpadding="0"><tr><td>'
KEEP_CLOSE = "</td></tr></table>"
# The same below a table: the first paragraph of a cell loses its top margin, the cell keeps its padding.
KEEP_OPEN_SPACED = '<table width="100%" cellspacing="0" cellpadding="0"><tr><td style="padding-top: 24px;">'

OWNER = "{{eigentuemer}}{{^eigentuemer}}–{{/eigentuemer}}"
FEE = "{{meldegeld}}"

def overview(kind):
    if kind == "exam":
        heads = ["Nr.", "Hund", "ZB-Nr.", "Wurftag", "Eigentümer", "Führer", "Meldegeld"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("wtag"), OWNER, dash("fuehrer"), FEE]
        widths = ["5%", "21%", "14%", "10%", "16%", "16%", "18%"]
    else:  # WT and ZS: the dog's sex matters for the groups
        heads = ["Nr.", "Hund", "ZB-Nr.", "Wurftag", "R/H", "Eigentümer", "Führer", "Meldegeld"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("wtag"), dash("rh"), OWNER, dash("fuehrer"), FEE]
        widths = ["5%", "19%", "14%", "10%", "5%", "15%", "14%", "18%"]
    return f"""\
{title_block("Aufstellung der Meldungen")}
<p class="abschnitt">Meldungen in der Reihenfolge der Prüfung</p>
{{{{#HatMeldungen}}}}
{table(heads, cells, widths)}
<p style="margin-top: 8px;"><b>Gemeldete Hunde: {{{{AnzahlMeldungen}}}}</b> · Meldegeld bezahlt: {{{{AnzahlBezahlt}}}} · offen: {{{{AnzahlOffen}}}}</p>
{{{{/HatMeldungen}}}}
{{{{^HatMeldungen}}}}<p>Es liegen noch keine Meldungen vor.</p>{{{{/HatMeldungen}}}}
"""

# ---------------------------------------------------------------- EDV report

def box(label, column):
    return (f'<td width="25%" align="center" style="border: 1px solid #000000;">'
            f'<span class="info">{label}</span><br/><span class="zahl">{dash(column)}</span></td>')

def condition(label, column):
    return f"<tr><td width=\"30%\"><b>{label}</b></td><td>{dash(column)}</td></tr>\n"

def edv(kind):
    boxes = ('<table width="100%" cellspacing="6" cellpadding="6"><tr>' + box("gemeldet", "gemeldet")
             + box("erschienen", "erschienen") + box("geprüft", "durchgeprueft") + box("bestanden", "bestanden")
             + "</tr></table>")
    if kind in ("wt", "zs"):
        conditions = condition("Witterung", "witterung") + condition("Besondere Vorkommnisse", "vorkommnisse")
    else:
        conditions = (condition("Witterung", "witterung") + condition("Wasserverhältnisse", "wasser")
                      + condition("Revierverhältnisse", "revier") + condition("Wildbesatz Hase", "wildbesatz")
                      + condition("Besondere Vorkommnisse", "vorkommnisse"))
        if kind == "zp":
            conditions += "<tr><td><b>ZP ohne Spur</b></td><td>{{#zposp}}ja{{/zposp}}{{^zposp}}nein{{/zposp}}</td></tr>\n"
    if kind == "wt":
        heads = ["Nr.", "Hund", "ZB-Nr.", "Wurftag", "Führer", "Ergebnis"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("wtag"), dash("fuehrer"), dash("wt_ergebnis")]
        widths = ["5%", "24%", "14%", "10%", "19%", "28%"]
        legend = "– = kein Ergebnis eingetragen"
    elif kind == "zs":
        heads = ["Nr.", "Hund", "ZB-Nr.", "R/H", "Formwert", "WH", "Bu", "Haar", "Gebiss"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("rh"), dash("fw"), dash("wh"), dash("bu"),
                 dash("haar"), dash("gebiss")]
        widths = ["5%", "21%", "14%", "5%", "11%", "6%", "6%", "12%", "20%"]
        legend = "– = nicht eingetragen"
    else:
        heads = ["Nr.", "Hund", "ZB-Nr.", "Führer", "Preis", "Punkte", "Laut"]
        cells = ["{{reihenfolge}}", "{{name}}", dash("zbnr"), dash("fuehrer"), dash("preis"),
                 '<p align="right">' + dash("punkte") + "</p>", dash("laut")]
        widths = ["6%", "26%", "14%", "22%", "10%", "10%", "12%"]
        legend = "n.best. = nicht bestanden · -- = kein Preis · – = nicht eingetragen"
    judge_heads = '<th align="left" width="30%">Aufgabe</th><th align="left" width="40%">Name</th><th align="left" width="30%">Richter-Nr.</th>'
    judge_cells = "<td>{{rolle}}</td><td>{{name_voll}}</td><td>" + dash("richternr") + "</td>"
    if kind == "wt":
        judge_heads = '<th align="left" width="25%">Aufgabe</th><th align="left" width="35%">Name</th><th align="left" width="20%">Richter-Nr.</th><th align="left" width="20%">WS-Nr.</th>'
        judge_cells += "<td>" + dash("wsnr") + "</td>"
    signature = ('<td width="50%" style="padding-top: 30px;"><hr/>{name}<br/><span class="klein">{role}</span></td>')
    return f"""\
{title_block("EDV-Bericht")}
{{{{#frDBDataSet1}}}}
<p class="info"><b>Prüfungsleitung:</b> {dash("pruefungsleiter")}</p>
<p class="abschnitt">Zahlen des Tages</p>
{boxes}
<p class="abschnitt">Verhältnisse</p>
<table class="info" width="100%" cellspacing="0" cellpadding="2">
{conditions}</table>
{{{{/frDBDataSet1}}}}
<p class="abschnitt">Ergebnisse</p>
{{{{#HatMeldungen}}}}
{table(heads, cells, widths)}
<p class="klein" style="margin-top: 5px;">{legend}</p>
{{{{/HatMeldungen}}}}
{{{{^HatMeldungen}}}}<p>Es liegen keine Meldungen vor.</p>{{{{/HatMeldungen}}}}
{{{{#frDBDataSet1}}}}
<p class="abschnitt">Richter</p>
<table class="tabelle" width="100%" cellspacing="0" cellpadding="4">
<thead><tr>{judge_heads}</tr></thead>
{{{{#Richter}}}}<tr>{judge_cells}</tr>
{{{{/Richter}}}}{{{{^Richter}}}}<tr><td>–</td><td></td><td></td></tr>{{{{/Richter}}}}</table>
{KEEP_OPEN_SPACED}
<p>Ort, Datum: {{{{port}}}}{{{{#port}}}}{{{{#datum}}}}, {{{{/datum}}}}{{{{/port}}}}{{{{datum}}}}</p>
<table width="100%" cellspacing="12" cellpadding="0">
<tr>{signature.format(name="{{pruefungsleiter}}", role="Prüfungsleitung")}<td width="50%"></td></tr>
{{{{#Richter}}}}<tr>{signature.format(name="{{name_voll}}", role="{{rolle}}")}<td width="50%"></td></tr>
{{{{/Richter}}}}</table>
{KEEP_CLOSE}
{{{{/frDBDataSet1}}}}
"""

# ---------------------------------------------------------------- judge list

JUDGE_HEADER = """\
<table width="100%" cellspacing="0" cellpadding="0"><tr>
<td class="kopf"><b>{{LG_Name}}</b></td>
<td class="kopf" align="right">Richterliste · Stand {{Heute}} · Nur für den internen Gebrauch</td>
</tr></table>
<hr/>
"""

def judge_list():
    heads = ["Name", "Richter-Nr.", "Anschrift", "Kontakt", "Qualifikationen"]
    cells = ["<b>{{name_voll}}</b>{{#verein}}<br/><span class=\"klein\">{{verein}}</span>{{/verein}}",
             dash("richternummer") + "{{#wsnr}}<br/><span class=\"klein\">WS-Nr. {{wsnr}}</span>{{/wsnr}}",
             "{{strasse}}{{^strasse}}–{{/strasse}}{{#ort}}<br/>{{plz}} {{ort}}{{/ort}}",
             "{{#telefon}}{{telefon}}<br/>{{/telefon}}{{#email}}{{email}}{{/email}}"
             "{{^telefon}}{{^email}}–{{/email}}{{/telefon}}",
             dash("qualifikationen")]
    widths = ["22%", "13%", "25%", "25%", "15%"]
    ths = "".join(f'<th align="left" width="{w}">{h}</th>' for h, w in zip(heads, widths))
    tds = "".join(f"<td>{c}</td>" for c in cells)
    return f"""\
<p class="titel">Richterliste</p>
<p class="info"><b>Nur für den internen Gebrauch.</b> Stand: {{{{Heute}}}} · {{{{AnzahlRichter}}}} Richter</p>
<table class="tabelle" width="100%" cellspacing="0" cellpadding="4">
<thead><tr>{ths}</tr></thead>
{{{{#frDBDataSet1}}}}<tr{{{{#gerade}}}} bgcolor="#ededed"{{{{/gerade}}}}>{tds}</tr>
{{{{/frDBDataSet1}}}}</table>
<p class="klein" style="margin-top: 5px;">Qualifikationen: die im Richterverzeichnis angekreuzten Bereiche BP, SW, WT und ZS. – = nicht eingetragen</p>
"""

def judge_template():
    return ("<!-- QENTA-Vorlage -->\n<!-- Richterliste: die Richter, wie das Fenster „Richter“ sie listet -->\n"
            "<!-- Stil -->\n" + STYLE + "<!-- Kopf -->\n" + JUDGE_HEADER + "<!-- Fuß -->\n" + FOOTER
            + "<!-- Inhalt -->\n" + judge_list())

# ---------------------------------------------------------------- files

def main():
    files = {}
    for suffix, kind in [("", "exam"), ("_JP", "exam"), ("_BP", "exam"), ("_ZP", "exam"), ("_GP", "exam"),
                         ("_WT", "wt"), ("_ZS", "zs"), ("_SJG", "exam"), ("_VStP", "exam")]:
        files[f"Einladung{suffix}.lrf"] = template(
            f"Einladung{suffix}: Brief an alle Teilnehmer und Richter, danach die Anlage", "Einladung",
            invitation(kind), LETTERHEAD)
    for suffix, kind in [("", "exam"), ("_WT", "wt"), ("_ZS", "zs")]:
        files[f"Pruefung_overview{suffix}.lrf"] = template(
            f"Pruefung_overview{suffix}: Aufstellung der Meldungen", "Aufstellung", overview(kind))
    for suffix, kind in [("", "exam"), ("_JP", "exam"), ("_BP", "exam"), ("_ZP", "zp"), ("_GP", "exam"),
                         ("_WT", "wt"), ("_ZS", "zs")]:
        files[f"EDV_Bericht{suffix}.lrf"] = template(
            f"EDV_Bericht{suffix}: Ergebnisse der Prüfung", "EDV-Bericht", edv(kind))
    files["Richterliste.lrf"] = judge_template()
    OUT.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (OUT / name).write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()

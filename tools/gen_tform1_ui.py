#!/usr/bin/python3
"""Writes src/gui/mainwindow/tform1.ui, the layout of the main window.

The window has some 300 controls with absolute positions and binding properties; keeping them
as tables here is easier to review than hand-edited Designer XML. Run it after changing a
table and commit the generated .ui (the build uses the .ui only):

    /usr/bin/python3 tools/gen_tform1_ui.py
"""

from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "src/gui/mainwindow/tform1.ui"

EXAM = "ZQuery1"     # exam query, table PRUEFUNGEN
ENTRY = "ZQuery3"    # entries query, table MELDUNGEN

LABEL_H = 22
EDIT_H = 24


class W:
    """One widget of the .ui tree."""

    def __init__(self, cls, name, geom=None, **kw):
        self.cls = cls
        self.name = name
        self.geom = geom
        self.props = kw.pop("props", [])          # (name, xml-value) in order
        self.dyn = kw.pop("dyn", [])              # dynamic properties
        self.items = kw.pop("items", None)        # combo box items
        self.children = kw.pop("children", [])
        self.tab_title = kw.pop("tab_title", None)
        assert not kw, kw

    def add(self, *widgets):
        self.children.extend(widgets)
        return self


def s(text):
    return "<string>%s</string>" % escape(text)


def s_notr(text):
    return '<string notr="true">%s</string>' % escape(text)


def b(value):
    return "<bool>%s</bool>" % ("true" if value else "false")


def enum(value):
    return "<enum>%s</enum>" % value


def font(bold=False, strike=False):
    inner = ""
    if bold:
        inner += "<bold>true</bold>"
    if strike:
        inner += "<strikeout>true</strikeout>"
    return "<font>%s</font>" % inner


def rect(x, y, w, h):
    return "<rect><x>%d</x><y>%d</y><width>%d</width><height>%d</height></rect>" % (x, y, w, h)


def bound(source, column, check=None):
    dyn = [("dbSource", s_notr(source)), ("dbColumn", s_notr(column))]
    if check:
        dyn.append(("inputCheck", s_notr(check)))
    return dyn


# ---- small builders ----------------------------------------------------------------------------

def label(name, text, x, y, w=None, extra=None):
    width = w if w is not None else max(60, 8 * len(text))
    return W("QLabel", name, (x, y, width, LABEL_H), props=[("text", s(text))] + (extra or []))


def edit(name, source, column, x, y, w, check=None, hidden=False):
    props = [("visible", b(False))] if hidden else []
    return W("QLineEdit", name, (x, y, w, EDIT_H), props=props, dyn=bound(source, column, check))


def combo(name, source, column, x, y, w, items, editable):
    props = [("editable", b(editable))]
    if editable:
        props.append(("insertPolicy", enum("QComboBox::NoInsert")))
    if items:
        # No preselected item: an empty column must not look like the first choice.
        props.append(("currentIndex", "<number>-1</number>"))
    dyn = bound(source, column) if source else []
    return W("QComboBox", name, (x, y, w, EDIT_H + 2), props=props, dyn=dyn, items=items)


def dbcheck(name, text, source, column, x, y, w=None):
    width = w if w is not None else max(80, 9 * len(text) + 30)
    return W("QCheckBox", name, (x, y, width, EDIT_H), props=[("text", s(text))], dyn=bound(source, column))


def button(name, text, x, y, w=None, h=31):
    width = w if w is not None else max(90, 8 * len(text) + 24)
    return W("QPushButton", name, (x, y, width, h), props=[("text", s(text))])


def memo(name, source, column, geom, bold=False):
    props = [("verticalScrollBarPolicy", enum("Qt::ScrollBarAsNeeded"))]
    if bold:
        props.insert(0, ("font", font(bold=True)))
    return W("QPlainTextEdit", name, geom, props=props, dyn=bound(source, column))


def page(name, title, *children):
    return W("QWidget", name, tab_title=title, children=list(children))


def tabs(name, geom, *pages, hidden=False):
    props = [("currentIndex", "<number>0</number>")]
    if hidden:
        props.insert(0, ("visible", b(False)))
    return W("QTabWidget", name, geom, props=props, children=list(pages))


def rows(specs, source, x_label, x_field, y0, step, default_w):
    """Label + field rows: (caption, control name, column[, width[, check]])."""
    out = []
    y = y0
    for spec in specs:
        caption, name, column = spec[:3]
        w = spec[3] if len(spec) > 3 and spec[3] else default_w
        check = spec[4] if len(spec) > 4 else None
        out.append(label("lbl" + name, caption, x_label, y + 1, x_field - x_label - 8))
        out.append(edit(name, source, column, x_field, y, w, check))
        y += step
    return out


def grid(name, geom, source, columns):
    return W("QTableView", name, geom,
             props=[("editTriggers", "<set>QAbstractItemView::NoEditTriggers</set>"),
                    ("selectionMode", enum("QAbstractItemView::SingleSelection")),
                    ("selectionBehavior", enum("QAbstractItemView::SelectRows"))],
             dyn=[("dbSource", s_notr(source)),
                  ("dbGridColumns", "<stringlist notr=\"true\">%s</stringlist>"
                   % "".join("<string>%s</string>" % escape(c) for c in columns))])


def navigator(name, geom, source):
    return W("DbNavigator", name, geom, dyn=[("dbSource", s_notr(source))])


# ---- exam page "Daten Prüfung" -----------------------------------------------------------------

def exam_page():
    p = page("TabSheet1", "Daten Prüfung")
    p.add(*rows([
        ("Prüfung :", "DBEdit61", "pruefung", 250),
        ("Datum :", "DBEdit62", "datum", 120),
    ], EXAM, 16, 150, 16, 32, 250))
    p.add(label("lblDBComboBox1", "Prüfung - Typ :", 16, 81, 126),
          combo("DBComboBox1", EXAM, "pruefungart", 150, 80, 120,
                ["JP", "BP", "ZP", "GP", "WT", "ZS", "SJG", "VStP"], editable=False))
    p.add(*rows([
        ("Prüfungsort :", "DBEdit63", "port", 250),
        ("Uhrzeit :", "DBEdit64", "puhrzeit", 100),
    ], EXAM, 16, 150, 112, 32, 250))
    p.add(label("lblDBEdit66", "Koordinaten Lat.:", 410, 129, 134),
          edit("DBEdit66", EXAM, "platitude", 552, 128, 120),
          label("lblDBEdit65", "Koordinaten Long.:", 410, 161, 134),
          edit("DBEdit65", EXAM, "plongitude", 552, 160, 120),
          button("Button11", "Karte übernehmen", 736, 200, 181, 31),
          label("lblMapView1", "Karte nach Koordinaten :", 544, 206, 180),
          label("lblDBImage1", "Karte für Einladung :", 16, 232, 200),
          W("QLabel", "DBImage1", (16, 258, 424, 390),
            props=[("frameShape", enum("QFrame::Box")), ("scaledContents", b(True)),
                   ("alignment", "<set>Qt::AlignCenter</set>")],
            dyn=bound(EXAM, "karte")),
          button("Button21", "+", 464, 258, 34, 31),
          button("Button22", "-", 464, 618, 34, 31),
          W("MapView", "MapView1", (512, 258, 416, 390),
            props=[("toolTip", s("Use Mousewheel to Zoom\nLeft Mouse Klick to move"))]),
          edit("DBEdit80", EXAM, "pruefungart", 960, 16, 80, hidden=True),
          edit("DBEdit81", EXAM, "id", 960, 48, 80, hidden=True))
    return p


# ---- judge slots -------------------------------------------------------------------------------

SLOT_CAPTIONS = ["Anrede :", "Name :", "Vorname :", "Straße :", "PLZ :", "Ort :", "Mobilnummer :",
                 "E-Mail Adresse :", "Bankinstitut :", "IBAN :", "Verein :", "Richternummer :"]
SLOT_SUFFIXES = ["anrede", "name", "vorname", "strasse", "plz", "ort", "telefon", "email", "bank",
                 "iban", "verein", "richternr"]
SLOT_CHECKS = {"email": "email", "iban": "iban"}

# page, caption, prefix, edits in caption order, WS-number edit, "Auswahl", "Löschen"
SLOTS = [
    ("TabSheet4", "Prüfungsleitung", "pl", [8, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12], None, 1, 6),
    ("TabSheet5", "Richterobmann / WS-1 / ZR", "ro", [13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24], 68, 2, 7),
    ("TabSheet6", "Richter 2 / WS - 2", "r2", [25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36], 69, 3, 8),
    ("TabSheet7", "Richter 3", "r3", [37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48], None, 4, 9),
    ("TabSheet8", "Richteranwärter / WSA", "ra", [49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60], 67, 5, 10),
]


def slot_page(sheet, caption, prefix, edits, ws_edit, pick, clear):
    specs = []
    for cap, suffix, number in zip(SLOT_CAPTIONS, SLOT_SUFFIXES, edits):
        column = prefix + suffix
        if prefix == "r2" and suffix == "richternr":
            column = "r2richternummer"
        specs.append((cap, "DBEdit%d" % number, column, None, SLOT_CHECKS.get(suffix)))
    if ws_edit:
        specs.append(("WS-Nummer :", "DBEdit%d" % ws_edit, prefix + "wsnr"))
    p = page(sheet, caption, *rows(specs, EXAM, 16, 170, 16, 32, 360))
    p.add(button("Button%d" % pick, "Auswahl", 560, 16, 120),
          button("Button%d" % clear, "Löschen", 560, 56, 120))
    return p


def judges_page():
    return page("TabSheet2", "Richter",
                tabs("PageControl2", (8, 8, 1140, 636), *[slot_page(*slot) for slot in SLOTS]))


def office_page():
    captions = ["Anrede :", "Name :", "Vorname :", "Straße :", "PLZ :", "Ort :", "Mobilnummer :",
                "E-Mail Adresse :", "Bankinstitut :", "IBAN :"]
    suffixes = ["anrede", "name", "vorname", "strasse", "plz", "ort", "telefon", "email", "bank", "iban"]
    specs = [(cap, "DBEdit%d" % (70 + i), "m" + suffix, None, SLOT_CHECKS.get(suffix))
             for i, (cap, suffix) in enumerate(zip(captions, suffixes))]
    p = page("TabSheet3", "Meldestelle", *rows(specs, EXAM, 16, 170, 16, 32, 360))
    p.add(button("Button13", "Auswahl", 560, 16, 120),
          button("Button12", "Löschen", 560, 56, 120))
    return p


# ---- entries page ------------------------------------------------------------------------------

OWNER_CAPTIONS = ["Anrede :", "Name :", "Vorname :", "Straße :", "PLZ :", "Ort :", "Telefon :", "E-Mail :"]
OWNER_SUFFIXES = ["anrede", "name", "vorname", "strasse", "plz", "ort", "telefon", "email"]


def person_rows(prefix, first_edit, y0):
    specs = []
    for i, (cap, suffix) in enumerate(zip(OWNER_CAPTIONS, OWNER_SUFFIXES)):
        check = "email" if suffix == "email" else None
        specs.append((cap, "DBEdit%d" % (first_edit + i), prefix + suffix, None, check))
    return rows(specs, ENTRY, 16, 150, y0, 30, 400)


def dog_page():
    p = page("TabSheet10", "Hundedaten")
    p.add(*rows([
        ("Name :", "DBEdit83", "name"),
        ("ZB-Nr.:", "DBEdit84", "zbnr", 200),
        ("Verein :", "DBEdit85", "verein"),
        ("Wurftag :", "DBEdit86", "wtag", 200),
    ], ENTRY, 16, 150, 12, 30, 400))
    p.add(label("lblDBComboBox2", "R/H :", 16, 133, 126),
          combo("DBComboBox2", ENTRY, "rh", 150, 132, 60, ["R", "H"], editable=True))
    p.add(*rows([
        ("Chipnr.:", "DBEdit87", "chip", 300),
        ("Mutter :", "DBEdit88", "mutter"),
        ("Vater :", "DBEdit89", "vater"),
    ], ENTRY, 16, 150, 162, 30, 400))
    p.add(edit("DBEdit90", ENTRY, "rh", 230, 132, 30, hidden=True),
          dbcheck("DBCheckBox4", "Zahlung Meldegebühr", ENTRY, "zahlung", 150, 252, 220))
    p.add(*rows([("Betrag und Datum :", "DBEdit117", "betragdatum", 200)], ENTRY, 16, 150, 282, 30, 400))
    p.add(button("Button15", "Auswahl", 600, 12, 120))
    return p


def owner_page():
    return page("TabSheet11", "Eigentümer", *person_rows("b", 91, 12))


def handler_page():
    panel = W("QFrame", "Panel3", (0, 40, 700, 260), props=[("frameShape", enum("QFrame::NoFrame"))],
              children=person_rows("f", 99, 8))
    return page("TabSheet12", "Hundeführer",
                dbcheck("DBCheckBox1", "wie Eigentümer", ENTRY, "wieeigentuemer", 16, 10, 200),
                panel)


def result_pages():
    exam_result = page("TabSheet15", "Ergebnis Prüfung",
                       label("lblDBComboBox5", "Preis:", 16, 17, 50),
                       combo("DBComboBox5", ENTRY, "preis", 70, 16, 100,
                             ["I", "II", "III", "--", "n.best."], editable=False),
                       label("lblDBEdit119", "Punkte:", 200, 17, 60),
                       edit("DBEdit119", ENTRY, "punkte", 264, 16, 80),
                       label("lblDBComboBox6", "Laut:", 380, 17, 44),
                       combo("DBComboBox6", ENTRY, "laut", 428, 16, 120,
                             ["spl", "sil", "fl", "Lt", "waidlaut", "stumm", "fragl.", "--"], editable=True))
    wt_result = page("TabSheet19", "Ergebnis WT",
                     dbcheck("DBCheckBox10", "bestanden", ENTRY, "wtbestanden", 16, 16, 120),
                     label("lblDBEdit120", "zurückgestellt bis:", 200, 17, 140),
                     edit("DBEdit120", ENTRY, "wttermin", 344, 16, 160))
    zs_result = page("TabSheet20", "Ergebnis ZS",
                     label("lblDBComboBox7", "Formwert:", 16, 17, 76),
                     combo("DBComboBox7", ENTRY, "fw", 96, 16, 90, ["V", "Sg", "G", "Ggd", "Disq"], editable=False),
                     label("lblDBEdit121", "WH:", 210, 17, 36),
                     edit("DBEdit121", ENTRY, "wh", 250, 16, 80),
                     label("lblDBEdit122", "Bu:", 350, 17, 36),
                     edit("DBEdit122", ENTRY, "bu", 390, 16, 80),
                     label("lblDBEdit123", "Haar:", 16, 51, 76),
                     edit("DBEdit123", ENTRY, "haar", 96, 50, 160),
                     label("lblDBEdit124", "Gebiss:", 280, 51, 60),
                     edit("DBEdit124", ENTRY, "gebiss", 344, 50, 300))
    return tabs("PageControl4", (16, 196, 760, 140), exam_result, wt_result, zs_result)


def result_page():
    p = page("TabSheet13", "Prüfungsergebnis")
    p.add(label("lblDBComboBox3", "Reihenfolge Sortierung :", 16, 13, 180),
          combo("DBComboBox3", ENTRY, "reihenfolge", 200, 12, 80, [], editable=True))
    p.add(*rows([
        ("gemeldet :", "DBEdit107", "gemeldet"),
        ("erschienen :", "DBEdit108", "erschienen"),
        ("durchgeprüft :", "DBEdit109", "durchgeprueft"),
        ("bestanden :", "DBEdit110", "bestanden"),
    ], EXAM, 16, 200, 44, 30, 50))
    p.add(dbcheck("DBCheckBox9", "ZP ohne Spur", EXAM, "zposp", 200, 164, 160))
    p.add(*rows([
        ("Revierverhältnisse :", "DBEdit111", "revier"),
        ("Wasserverhältnisse :", "DBEdit112", "wasser"),
        ("Witterung :", "DBEdit113", "witterung"),
        ("besondere Vorkommnisse :", "DBEdit115", "vorkommnisse"),
    ], EXAM, 320, 520, 12, 30, 580))
    p.add(label("lblDBComboBox4", "Wildbesatz : Hase :", 320, 133, 192),
          combo("DBComboBox4", EXAM, "wildbesatz", 520, 132, 200,
                ["sehr gut", "gut", "ausreichend", "keine / wenige", "keine"], editable=True))
    p.add(result_pages())
    return p


def entries_page():
    columns = ["id|ID|-", "reihenfolge|Nr.|38", "pruefung|Prüfung|-", "name|Name Hund|250", "rh|R / H|0",
               "wtag|Wurftag|120", "verein|Verein|100", "zbnr|ZB-Nr.|120", "chip|Chip|162", "zahlung|Zahlung|0"]
    return page("TabSheet9", "Meldungen / Ergebnis",
                grid("DBGrid2", (8, 8, 1140, 220), ENTRY, columns),
                navigator("DBNavigator2", (8, 232, 440, 30), ENTRY),
                tabs("PageControl3", (8, 268, 1140, 376), dog_page(), owner_page(), handler_page(), result_page(),
                     hidden=True))


# ---- invitation text and mail pages ------------------------------------------------------------

def invitation_page():
    return page("TabSheet14", "Einladung Text", memo("DBMemo1", EXAM, "mitteilung", (8, 8, 1140, 636), bold=True))


def sent_notice(name):
    return W("QLabel", name, (0, 8, 1130, 24),
             props=[("visible", b(False)), ("font", font(bold=True)), ("text", s("")),
                    ("alignment", "<set>Qt::AlignCenter</set>")])


def mail_participants():
    return page("TabSheet17", "Teilnehmer",
                sent_notice("Label119"),
                dbcheck("DBCheckBox2", "Anhang Zuchtschauordnung", EXAM, "tmailzpo", 16, 44, 260),
                dbcheck("DBCheckBox3", "Anhang FCI Standard", EXAM, "tmailfci", 16, 72, 260),
                label("Label127", "Zusätzlicher Anhang (optional):", 16, 109, 220),
                W("QLineEdit", "Edit2", (240, 108, 500, EDIT_H)),
                button("Button24", "Datei wählen", 750, 104, 130, 31),
                label("Label121", "Auswahl Mailempfänger :", 16, 145, 220),
                W("QComboBox", "DBLookupComboBox1", (240, 144, 300, EDIT_H + 2),
                  props=[("editable", b(False))],
                  dyn=[("dbListSource", s_notr(ENTRY)), ("dbKeyField", s_notr("id")),
                       ("dbListField", s_notr("name"))]),
                label("Label118", "Text E-Mail :", 16, 180, 220),
                memo("DBMemo2", EXAM, "tmailtext", (16, 204, 1100, 340)),
                button("Button17", "Mail versenden", 16, 554, 170),
                button("Button18", "Testmail senden", 200, 554, 170),
                edit("DBEdit114", EXAM, "tmaildate", 960, 44, 120, hidden=True))


def mail_judges():
    return page("TabSheet18", "Richtergruppe",
                sent_notice("Label123"),
                dbcheck("DBCheckBox5", "Anhang Zuchtschauordnung", EXAM, "rmailzpo", 16, 44, 260),
                dbcheck("DBCheckBox6", "Anhang FCI Standard", EXAM, "rmailfci", 16, 72, 260),
                dbcheck("DBCheckBox8", "Prüfungsordnung", EXAM, "rmailpo", 300, 44, 240),
                dbcheck("DBCheckBox7", "Hinweis Prüfungsleitung", EXAM, "rmailpl", 300, 72, 240),
                label("Label107", "Reisekostenabrechnung wird immer mitgeschickt !", 580, 45, 400),
                label("Label125", "Zensurentafel wird mitgeschickt (JP, BP, ZP, GP)", 580, 73, 400),
                label("Label126", "Zusätzlicher Anhang (optional):", 16, 109, 220),
                W("QLineEdit", "Edit1", (240, 108, 500, EDIT_H)),
                button("Button23", "Datei wählen", 750, 104, 130, 31),
                label("Label124", "Auswahl Mailempfänger :", 16, 145, 220),
                W("QComboBox", "ComboBox1", (240, 144, 500, EDIT_H + 2),
                  props=[("editable", b(True)), ("insertPolicy", enum("QComboBox::NoInsert"))]),
                label("Label122", "Text E-Mail :", 16, 180, 220),
                memo("DBMemo3", EXAM, "rmailtext", (16, 204, 1100, 340)),
                button("Button19", "Mail versenden", 16, 554, 170),
                button("Button20", "Testmail senden", 200, 554, 170),
                edit("DBEdit118", EXAM, "rmaildate", 960, 44, 120, hidden=True))


def mail_page():
    return page("TabSheet16", "Mailversand",
                tabs("PageControl5", (8, 8, 1140, 636), mail_participants(), mail_judges()))


# ---- bottom panel ------------------------------------------------------------------------------

def indicator(name, text, x, y, w):
    # Read-only for the user: no focus, and readOnlyIndicator tells the bound-form layer to let
    # mouse clicks pass through (Qt::WA_TransparentForMouseEvents).
    return W("QCheckBox", name, (x, y, w, EDIT_H),
             props=[("focusPolicy", enum("Qt::NoFocus")), ("text", s(text))],
             dyn=[("readOnlyIndicator", b(True))])


def bottom_panel():
    first = [("CheckBox6", "Meldestelle"), ("CheckBox7", "Püfungsort"), ("CheckBox8", "Uhrzeit"),
             ("CheckBox9", "Einladung erstellt")]
    second = [("CheckBox1", "Prüfungsleitung"), ("CheckBox2", "Richterobmann / WS-1 / ZR"),
              ("CheckBox3", "Richter 2 / WS-2"), ("CheckBox4", "Richter 3"),
              ("CheckBox5", "Richteranwärter / WSA")]
    panel = W("QFrame", "Panel2", (8, 700, 1612, 112), props=[("frameShape", enum("QFrame::StyledPanel"))])
    for i, (name, text) in enumerate(first):
        panel.add(indicator(name, text, 16 + 240 * i, 8, 230))
    for i, (name, text) in enumerate(second):
        panel.add(indicator(name, text, 16 + 240 * i, 40, 230))
    panel.add(button("Button26", "Aktuelle Prüfung kopieren (ohne Meldungen)", 16, 74, 330),
              button("Button25", "EDV-Bericht", 360, 74, 160),
              button("Button14", "Einladung als PDF öffnen", 534, 74, 240),
              button("Button16", "Einladung erstellen und Druckvorschau", 788, 74, 320))
    return panel


# ---- main window -------------------------------------------------------------------------------

MENUS = [
    ("MenuItem1", "Datei", [("MenuItem10", "Einstellungen"), ("MenuItem2", "Beenden")]),
    ("MenuItem6", "Stammdaten", [("MenuItem7", "Richter"), ("MenuItem8", "Hunde"), ("MenuItem9", "Meldestellen")]),
    ("MenuItem3", "Hilfe", [("MenuItem4", "Anleitung"), ("MenuItem5", "Info"), ("MenuItem11", "Update")]),
]
HIDDEN_ACTIONS = {"MenuItem11"}


def central():
    c = W("QWidget", "centralwidget")
    c.add(grid("DBGrid1", (8, 8, 440, 646), EXAM, ["id|ID|-", "pruefung|Prüfung|300", "datum|Datum|120"]),
          navigator("DBNavigator1", (8, 660, 440, 32), EXAM),
          tabs("PageControl1", (456, 8, 1164, 686), exam_page(), judges_page(), office_page(), entries_page(),
               invitation_page(), mail_page()),
          bottom_panel())
    return c


def write_widget(w, out, indent):
    pad = " " * indent
    out.append('%s<widget class="%s" name="%s">' % (pad, w.cls, w.name))
    if w.tab_title is not None:
        out.append("%s <attribute name=\"title\">%s</attribute>" % (pad, s(w.tab_title)))
    if w.geom:
        out.append('%s <property name="geometry">%s</property>' % (pad, rect(*w.geom)))
    for name, value in w.props:
        out.append('%s <property name="%s">%s</property>' % (pad, name, value))
    for name, value in w.dyn:
        out.append('%s <property name="%s" stdset="0">%s</property>' % (pad, name, value))
    for item in w.items or []:
        out.append('%s <item><property name="text">%s</property></item>' % (pad, s_notr(item)))
    for child in w.children:
        write_widget(child, out, indent + 1)
    out.append("%s</widget>" % pad)


def collect_names(w, names):
    names.append(w.name)
    for child in w.children:
        collect_names(child, names)


def main():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/gen_tform1_ui.py; edit the script, not this file. -->",
           '<ui version="4.0">', " <class>TForm1</class>", ' <widget class="QMainWindow" name="TForm1">',
           '  <property name="geometry">%s</property>' % rect(0, 0, 1628, 862),
           '  <property name="windowTitle">%s</property>' % s("Prüfungen QENTA")]
    body = central()
    names = []
    collect_names(body, names)
    dupes = {n for n in names if names.count(n) > 1}
    assert not dupes, dupes
    write_widget(body, out, 2)

    out.append('  <widget class="QMenuBar" name="MainMenu1">')
    out.append('   <property name="geometry">%s</property>' % rect(0, 0, 1628, 22))
    for menu, title, actions in MENUS:
        out.append('   <widget class="QMenu" name="%s">' % menu)
        out.append('    <property name="title">%s</property>' % s(title))
        for action, _ in actions:
            out.append('    <addaction name="%s"/>' % action)
        out.append("   </widget>")
    for menu, _, _ in MENUS:
        out.append('   <addaction name="%s"/>' % menu)
    out.append("  </widget>")
    out.append('  <widget class="QStatusBar" name="StatusBar1"/>')
    for _, _, actions in MENUS:
        for action, text in actions:
            out.append('  <action name="%s">' % action)
            out.append('   <property name="text">%s</property>' % s(text))
            if action in HIDDEN_ACTIONS:
                out.append('   <property name="visible">%s</property>' % b(False))
            out.append("  </action>")
    out.append(" </widget>")
    out.append(" <customwidgets>")
    for cls, header in (("DbNavigator", "data/dbnavigator.h"), ("MapView", "documents/mapview.h")):
        out.append("  <customwidget>")
        out.append("   <class>%s</class>" % cls)
        out.append("   <extends>QWidget</extends>")
        out.append("   <header>%s</header>" % header)
        out.append("   <container>0</container>")
        out.append("  </customwidget>")
    out.append(" </customwidgets>")
    out.append(" <resources/>")
    out.append(" <connections/>")
    out.append("</ui>")
    OUT.write_text("\n".join(out) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()

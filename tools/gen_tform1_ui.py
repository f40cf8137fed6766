#!/usr/bin/python3
"""Writes src/gui/mainwindow/tform1.ui, the layout of the main window.

The window has some 300 controls with binding properties, arranged by Qt layouts; keeping them
as tables here is easier to review than hand-edited Designer XML. Run it after changing a
table and commit the generated .ui (the build uses the .ui only):

    /usr/bin/python3 tools/gen_tform1_ui.py

The pages of the page control other than the first are written to files of their own
(tform1_<page>.ui), and tform1.ui holds an empty page in their place: the window builds a page's
controls when the page is first shown (tform1ui.h), so that the start builds only what it shows.

The window is designed for a client area of 1628 x 818 and must stay usable on a 1366 x 768
screen: the exam list keeps its width, the page control takes the rest, the map and the
pictures shrink down to a minimum, and the long pages scroll (QScrollArea) where their fields
cannot shrink. Input fields are as wide as the text of their column needs.
"""

from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "src/gui/mainwindow/tform1.ui"

# Pages of PageControl1 built on first show, each from its own .ui file; tform1ui.h lists the same.
LAZY_PAGES = ("TabSheet2", "TabSheet3", "TabSheet9", "TabSheet14", "TabSheet16")
CUSTOM_WIDGETS = (("DbNavigator", "data/dbnavigator.h"), ("MapView", "documents/mapview.h"))


def page_file(name):
    return OUT.parent / ("tform1_%s.ui" % name.lower())

EXAM = "ZQuery1"     # exam query, table PRUEFUNGEN
ENTRY = "ZQuery3"    # entries query, table MELDUNGEN

BUTTON_H = 31        # height of the buttons of the bottom panel and the map
ROW_SPACING = 8      # between the rows of label + field forms
QT_MAX = 16777215

# Characters a column holds (VARCHAR widths of the schema in src/core/store/schema.cpp) for the
# line edits of this window; a field is made as wide as these characters need.
SLOT_LIMITS = {"anrede": 20, "name": 50, "vorname": 50, "strasse": 50, "plz": 10, "ort": 50, "telefon": 50,
               "email": 50, "bank": 50, "iban": 50, "verein": 50, "richternr": 50, "wsnr": 50}
EXAM_LIMITS = {"pruefung": 30, "datum": 15, "port": 50, "puhrzeit": 10, "platitude": 10, "plongitude": 10,
               "pruefungart": 10, "id": 10, "manrede": 10, "mname": 50, "mvorname": 50, "mstrasse": 50,
               "mplz": 10, "mort": 50, "mtelefon": 50, "memail": 50, "mbank": 50, "miban": 50,
               "gemeldet": 2, "erschienen": 2, "durchgeprueft": 2, "bestanden": 2, "vorkommnisse": 150,
               "witterung": 200, "wasser": 200, "revier": 200, "tmaildate": 15, "rmaildate": 15}
PERSON_LIMITS = {"anrede": 20, "name": 100, "vorname": 100, "strasse": 100, "plz": 10, "ort": 100,
                 "telefon": 30, "email": 100}
ENTRY_LIMITS = {"name": 100, "zbnr": 20, "verein": 100, "wtag": 20, "chip": 50, "rh": 1, "mutter": 100,
                "vater": 100, "betragdatum": 20, "punkte": 10, "wttermin": 20, "wh": 10, "bu": 10, "haar": 20,
                "gebiss": 50}


def column_limit(source, column):
    if source == EXAM:
        if column in EXAM_LIMITS:
            return EXAM_LIMITS[column]
        for prefix in ("pl", "ro", "r2", "r3", "ra"):
            if column.startswith(prefix):
                suffix = column[len(prefix):]
                if suffix == "richternummer":
                    suffix = "richternr"
                if prefix == "ra" and suffix == "anrede":
                    return 10
                return SLOT_LIMITS[suffix]
    else:
        if column in ENTRY_LIMITS:
            return ENTRY_LIMITS[column]
        if column[0] in "bf" and column[1:] in PERSON_LIMITS:
            return PERSON_LIMITS[column[1:]]
    raise KeyError(column)


def chars_px(chars):
    """Pixels a line edit needs for that many characters of ordinary text (7 px a character at
    the usual 9 pt desktop font, plus frame and margins)."""
    return 7 * chars + 14


# ---- the .ui tree ------------------------------------------------------------------------------

class W:
    """One widget of the .ui tree: children are either in its layout or (tab widgets, scroll
    areas) its pages / contents."""

    def __init__(self, cls, name, **kw):
        self.cls = cls
        self.name = name
        self.props = kw.pop("props", [])          # (name, xml-value) in order
        self.dyn = kw.pop("dyn", [])              # dynamic properties
        self.items = kw.pop("items", None)        # combo box items
        self.children = kw.pop("children", [])    # pages of a tab widget, contents of a scroll area
        self.tab_title = kw.pop("tab_title", None)
        self.layout = kw.pop("layout", None)
        assert not kw, kw


class L:
    """A layout: QVBoxLayout / QHBoxLayout (items in order) or QGridLayout (items with row and
    column)."""

    def __init__(self, cls, name, margins=None, spacing=None, hspacing=None, vspacing=None, **attrs):
        self.cls = cls
        self.name = name
        self.margins = margins
        self.spacing = spacing
        self.hspacing = hspacing
        self.vspacing = vspacing
        self.attrs = attrs          # stretch, columnstretch, rowstretch, columnminimumwidth
        self.items = []             # (widget | layout | spacer, position attributes)

    def add(self, thing, **pos):
        self.items.append((thing, pos))
        return self


class Spacer:
    def __init__(self, name, horizontal, size_type="Expanding", width=0, height=0):
        self.name = name
        self.horizontal = horizontal
        self.size_type = size_type
        self.width = width
        self.height = height


def vbox(name, *things, **kw):
    lay = L("QVBoxLayout", name, **kw)
    for t in things:
        lay.add(t)
    return lay


def hbox(name, *things, **kw):
    lay = L("QHBoxLayout", name, **kw)
    for t in things:
        lay.add(t)
    return lay


def hstretch(name):
    return Spacer(name, True)


def vstretch(name):
    return Spacer(name, False)


# ---- property values ---------------------------------------------------------------------------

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


def size(w, h):
    return "<size><width>%d</width><height>%d</height></size>" % (w, h)


def rect(x, y, w, h):
    return "<rect><x>%d</x><y>%d</y><width>%d</width><height>%d</height></rect>" % (x, y, w, h)


def policy(h, v):
    return ('<sizepolicy hsizetype="%s" vsizetype="%s"><horstretch>0</horstretch>'
            "<verstretch>0</verstretch></sizepolicy>" % (h, v))


def min_size(w, h):
    return ("minimumSize", size(w, h))


def max_size(w, h):
    return ("maximumSize", size(w, h))


def fixed_width(px):
    return [min_size(px, 0), max_size(px, QT_MAX)]


def field_width(limit):
    """Size properties of a line edit for a column of `limit` characters: up to 50 characters
    the field shows them all; longer texts get room for 56 characters, and the longest ones
    (remarks of 150 and more) share the free width between 40 and 80 characters."""
    if limit <= 50:
        return fixed_width(chars_px(max(limit, 4)))
    if limit <= 100:
        return fixed_width(chars_px(56))
    return [("sizePolicy", policy("Expanding", "Fixed")), min_size(chars_px(40), 0), max_size(chars_px(80), QT_MAX)]


def bound(source, column, check=None):
    dyn = [("dbSource", s_notr(source)), ("dbColumn", s_notr(column))]
    if check:
        dyn.append(("inputCheck", s_notr(check)))
    return dyn


# ---- small builders ----------------------------------------------------------------------------

def label(name, text, extra=None):
    return W("QLabel", name, props=[("text", s(text))] + (extra or []))


def edit(name, source, column, check=None, hidden=False, width=None):
    props = [("visible", b(False))] if hidden else []
    props += fixed_width(width) if width else field_width(column_limit(source, column))
    return W("QLineEdit", name, props=props, dyn=bound(source, column, check))


def combo(name, source, column, width, items, editable):
    props = [("editable", b(editable))]
    if editable:
        props.append(("insertPolicy", enum("QComboBox::NoInsert")))
    if items:
        # No preselected item: an empty column must not look like the first choice.
        props.append(("currentIndex", "<number>-1</number>"))
    props += fixed_width(width)
    dyn = bound(source, column) if source else []
    return W("QComboBox", name, props=props, dyn=dyn, items=items)


def dbcheck(name, text, source, column):
    return W("QCheckBox", name, props=[("text", s(text))], dyn=bound(source, column))


def button(name, text, width=None, height=None):
    props = [("text", s(text))]
    if width or height:
        props.append(min_size(width or 0, height or 0))
    return W("QPushButton", name, props=props)


def memo(name, source, column, bold=False):
    props = [("verticalScrollBarPolicy", enum("Qt::ScrollBarAsNeeded"))]
    if bold:
        props.insert(0, ("font", font(bold=True)))
    return W("QPlainTextEdit", name, props=props, dyn=bound(source, column))


def page(name, title, layout=None):
    return W("QWidget", name, tab_title=title, layout=layout)


def tabs(name, *pages, hidden=False):
    props = [("currentIndex", "<number>0</number>")]
    if hidden:
        props.insert(0, ("visible", b(False)))
    return W("QTabWidget", name, props=props, children=list(pages))


def scrolled(name, layout):
    """A frameless scroll area whose contents carry `layout`: the page scrolls where its fields
    cannot shrink."""
    contents = W("QWidget", name + "Contents", layout=layout)
    return W("QScrollArea", name,
             props=[("frameShape", enum("QFrame::NoFrame")), ("widgetResizable", b(True))],
             children=[contents])


def scrolled_page(name, title, layout):
    """A tab page whose whole contents scroll."""
    return page(name, title, vbox("lay" + name, scrolled("scroll" + name, layout), margins=(0, 0, 0, 0)))


def form(name, row_items, margins=None, vspacing=ROW_SPACING):
    """A label + field grid. Each row: (label widget or None, field widget or layout)."""
    grid = L("QGridLayout", name, margins=margins, hspacing=8, vspacing=vspacing)
    for r, (lbl, field) in enumerate(row_items):
        if lbl is not None:
            grid.add(lbl, row=r, column=0)
        grid.add(field, row=r, column=1, alignment="Qt::AlignLeft")
    return grid


def rows(fields, source):
    """Label + field rows: (caption, control name, column[, check])."""
    out = []
    for field_item in fields:
        caption, name, column = field_item[:3]
        check = field_item[3] if len(field_item) > 3 else None
        out.append((label("lbl" + name, caption), edit(name, source, column, check)))
    return out


def grid(name, source, columns):
    return W("QTableView", name,
             props=[("editTriggers", "<set>QAbstractItemView::NoEditTriggers</set>"),
                    ("selectionMode", enum("QAbstractItemView::SingleSelection")),
                    ("selectionBehavior", enum("QAbstractItemView::SelectRows"))],
             dyn=[("dbSource", s_notr(source)),
                  ("dbGridColumns", "<stringlist notr=\"true\">%s</stringlist>"
                   % "".join("<string>%s</string>" % escape(c) for c in columns))])


def navigator(name, source, width):
    return W("DbNavigator", name, props=fixed_width(width) + [min_size(width, 30)], dyn=[("dbSource", s_notr(source))])


def buttons_column(name, *buttons):
    """"Auswahl" / "Löschen" beside a form, at its top."""
    return vbox(name, *buttons, vstretch(name + "Stretch"), spacing=9)


def form_page_layout(name, form_grid, side):
    """A form with buttons to its right, both at the top left of the page."""
    return L("QGridLayout", name, margins=(16, 16, 16, 16), hspacing=40, vspacing=0,
             columnstretch="0,0,1", rowstretch="0,1") \
        .add(form_grid, row=0, column=0) \
        .add(side, row=0, column=1) \
        .add(hstretch(name + "HStretch"), row=0, column=2) \
        .add(vstretch(name + "VStretch"), row=1, column=0)


# ---- exam page "Daten Prüfung" -----------------------------------------------------------------

def exam_page():
    fields = L("QGridLayout", "layExamFields", hspacing=8, vspacing=ROW_SPACING,
               columnminimumwidth="0,0,16,0,0,0", columnstretch="0,0,0,0,0,1")
    left = rows([("Prüfung :", "DBEdit61", "pruefung"), ("Datum :", "DBEdit62", "datum", "date")], EXAM)
    left.append((label("lblDBComboBox1", "Prüfung - Typ :"),
                 combo("DBComboBox1", EXAM, "pruefungart", 120,
                       ["JP", "BP", "ZP", "GP", "WT", "ZS", "SJG", "VStP"], editable=False)))
    left += rows([("Prüfungsort :", "DBEdit63", "port"), ("Uhrzeit :", "DBEdit64", "puhrzeit")], EXAM)
    for r, (lbl, field) in enumerate(left):
        fields.add(lbl, row=r, column=0)
        fields.add(field, row=r, column=1, alignment="Qt::AlignLeft")
    coords = [(3, "Koordinaten Lat.:", "DBEdit66", "platitude"), (4, "Koordinaten Long.:", "DBEdit65", "plongitude")]
    for r, caption, name, column in coords:
        fields.add(label("lbl" + name, caption), row=r, column=3)
        fields.add(edit(name, EXAM, column), row=r, column=4, alignment="Qt::AlignLeft")
    fields.add(edit("DBEdit80", EXAM, "pruefungart", hidden=True), row=0, column=4)
    fields.add(edit("DBEdit81", EXAM, "id", hidden=True), row=1, column=4)
    fields.add(hstretch("spcExamFields"), row=0, column=5)

    # Picture and map keep their designed size where the window has room and shrink together
    # on a smaller screen; the zoom buttons stay at the map's top and bottom edge. The size of a
    # stored picture must not move them: the layout ignores the size hints of both.
    picture = W("QLabel", "DBImage1",
                props=[("sizePolicy", policy("Ignored", "Ignored")), min_size(260, 220), max_size(424, 390),
                       ("frameShape", enum("QFrame::Box")), ("scaledContents", b(True)),
                       ("alignment", "<set>Qt::AlignCenter</set>")],
                dyn=bound(EXAM, "karte"))
    mapview = W("MapView", "MapView1",
                props=[("sizePolicy", policy("Ignored", "Ignored")), min_size(260, 220), max_size(416, 390),
                       ("toolTip", s("Use Mousewheel to Zoom\nLeft Mouse Klick to move"))])
    zoom = vbox("layZoom",
                button("Button21", "+", 34, BUTTON_H),
                Spacer("spcZoom", False, "Maximum", 20, 390 - 2 * BUTTON_H),
                button("Button22", "-", 34, BUTTON_H),
                spacing=0)
    for btn in zoom.items:
        if isinstance(btn[0], W):
            btn[0].props.append(max_size(34, BUTTON_H))
    map_header = hbox("layMapHeader", label("lblMapView1", "Karte nach Koordinaten :"),
                      button("Button11", "Karte übernehmen", 181, BUTTON_H), spacing=12)
    pictures = L("QGridLayout", "layExamMap", hspacing=14, vspacing=4,
                 columnstretch="1,0,1,0", rowstretch="0,1")
    pictures.add(label("lblDBImage1", "Karte für Einladung :"), row=0, column=0, alignment="Qt::AlignLeft|Qt::AlignBottom")
    pictures.add(map_header, row=0, column=2, alignment="Qt::AlignLeft")
    pictures.add(picture, row=1, column=0)
    pictures.add(zoom, row=1, column=1)
    pictures.add(mapview, row=1, column=2)
    pictures.add(hstretch("spcExamMap"), row=1, column=3)

    return page("TabSheet1", "Daten Prüfung",
                vbox("layTabSheet1", fields, pictures, vstretch("spcTabSheet1"),
                     margins=(16, 16, 16, 8), spacing=18, stretch="0,1,0"))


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
    fields = []
    for cap, suffix, number in zip(SLOT_CAPTIONS, SLOT_SUFFIXES, edits):
        column = prefix + suffix
        if prefix == "r2" and suffix == "richternr":
            column = "r2richternummer"
        fields.append((cap, "DBEdit%d" % number, column, SLOT_CHECKS.get(suffix)))
    if ws_edit:
        fields.append(("WS-Nummer :", "DBEdit%d" % ws_edit, prefix + "wsnr"))
    side = buttons_column("lay%sButtons" % sheet, button("Button%d" % pick, "Auswahl", 120),
                          button("Button%d" % clear, "Löschen", 120))
    return scrolled_page(sheet, caption, form_page_layout("lay%sContents" % sheet,
                                                          form("lay%sForm" % sheet, rows(fields, EXAM)), side))


def judges_page():
    return page("TabSheet2", "Richter",
                vbox("layTabSheet2", tabs("PageControl2", *[slot_page(*slot) for slot in SLOTS]),
                     margins=(8, 8, 8, 8)))


def office_page():
    captions = ["Anrede :", "Name :", "Vorname :", "Straße :", "PLZ :", "Ort :", "Mobilnummer :",
                "E-Mail Adresse :", "Bankinstitut :", "IBAN :"]
    suffixes = ["anrede", "name", "vorname", "strasse", "plz", "ort", "telefon", "email", "bank", "iban"]
    fields = [(cap, "DBEdit%d" % (70 + i), "m" + suffix, SLOT_CHECKS.get(suffix))
             for i, (cap, suffix) in enumerate(zip(captions, suffixes))]
    side = buttons_column("layTabSheet3Buttons", button("Button13", "Auswahl", 120), button("Button12", "Löschen", 120))
    return scrolled_page("TabSheet3", "Meldestelle",
                         form_page_layout("layTabSheet3Contents", form("layTabSheet3Form", rows(fields, EXAM)), side))


# ---- entries page ------------------------------------------------------------------------------

OWNER_CAPTIONS = ["Anrede :", "Name :", "Vorname :", "Straße :", "PLZ :", "Ort :", "Telefon :", "E-Mail :"]
OWNER_SUFFIXES = ["anrede", "name", "vorname", "strasse", "plz", "ort", "telefon", "email"]

ENTRY_ROW_SPACING = 6


def person_rows(prefix, first_edit):
    fields = []
    for i, (cap, suffix) in enumerate(zip(OWNER_CAPTIONS, OWNER_SUFFIXES)):
        check = "email" if suffix == "email" else None
        fields.append((cap, "DBEdit%d" % (first_edit + i), prefix + suffix, check))
    return rows(fields, ENTRY)


def entry_page(name, title, layout):
    """A page of the entry: its fields at the top left. Each page scrolls on its own, so it keeps
    its place when another page or another entry is shown."""
    contents = L("QGridLayout", "lay%sContents" % name, margins=(16, 10, 16, 10), hspacing=0, vspacing=0,
                 columnstretch="0,1", rowstretch="0,1") \
        .add(layout, row=0, column=0) \
        .add(hstretch("spc%sH" % name), row=0, column=1) \
        .add(vstretch("spc%sV" % name), row=1, column=0)
    page_ = scrolled_page(name, title, contents)
    # The page may shrink to its tab: the list above keeps its ten rows on a small screen too.
    page_.layout.items[0][0].props.append(min_size(0, 10))
    return page_


def dog_page():
    fields = rows([("Name :", "DBEdit83", "name"), ("ZB-Nr.:", "DBEdit84", "zbnr"),
                  ("Verein :", "DBEdit85", "verein"), ("Wurftag :", "DBEdit86", "wtag")], ENTRY)
    rh = hbox("layRh", combo("DBComboBox2", ENTRY, "rh", 60, ["R", "H"], editable=True),
              edit("DBEdit90", ENTRY, "rh", hidden=True))
    fields.append((label("lblDBComboBox2", "R/H :"), rh))
    fields += rows([("Chipnr.:", "DBEdit87", "chip"), ("Mutter :", "DBEdit88", "mutter"),
                   ("Vater :", "DBEdit89", "vater")], ENTRY)
    # The fee below "Auswahl", beside the dog's first lines: in view together with the ten rows of
    # the list on a 1366 x 768 screen.
    side = L("QVBoxLayout", "layTabSheet10Buttons", spacing=ENTRY_ROW_SPACING)
    side.add(button("Button15", "Auswahl", 120), alignment="Qt::AlignLeft")
    side.add(Spacer("spcFee", False, "Fixed", 0, 6))
    for thing in (dbcheck("DBCheckBox4", "Zahlung Meldegebühr", ENTRY, "zahlung"),
                  label("lblDBEdit117", "Betrag und Datum :"), edit("DBEdit117", ENTRY, "betragdatum")):
        side.add(thing, alignment="Qt::AlignLeft")
    side.add(vstretch("layTabSheet10ButtonsStretch"))
    both = hbox("layTabSheet10Form", form("layDogFields", fields, vspacing=ENTRY_ROW_SPACING), side, spacing=40)
    return entry_page("TabSheet10", "Hundedaten", both)


def owner_page():
    return entry_page("TabSheet11", "Eigentümer",
                      form("layOwnerFields", person_rows("b", 91), vspacing=ENTRY_ROW_SPACING))


def handler_page():
    panel = W("QFrame", "Panel3", props=[("frameShape", enum("QFrame::NoFrame"))],
              layout=form("layHandlerFields", person_rows("f", 99), margins=(0, 0, 0, 0),
                          vspacing=ENTRY_ROW_SPACING))
    return entry_page("TabSheet12", "Hundeführer",
                      vbox("layTabSheet12Form", dbcheck("DBCheckBox1", "wie Eigentümer", ENTRY, "wieeigentuemer"),
                           panel, spacing=12))


def result_pages():
    def row_page(name, title, *row_layouts):
        lay = vbox("lay" + name, *row_layouts, vstretch("spc%sV" % name), margins=(16, 12, 16, 8), spacing=8)
        return page(name, title, lay)

    exam_result = row_page("TabSheet15", "Ergebnis Prüfung",
                           hbox("layTabSheet15Row",
                                label("lblDBComboBox5", "Preis:"),
                                combo("DBComboBox5", ENTRY, "preis", 100, ["I", "II", "III", "--", "n.best."],
                                      editable=False),
                                Spacer("spcTabSheet15a", True, "Fixed", 20),
                                label("lblDBEdit119", "Punkte:"),
                                edit("DBEdit119", ENTRY, "punkte"),
                                Spacer("spcTabSheet15b", True, "Fixed", 20),
                                label("lblDBComboBox6", "Laut:"),
                                combo("DBComboBox6", ENTRY, "laut", 120,
                                      ["spl", "sil", "fl", "Lt", "waidlaut", "stumm", "fragl.", "--"], editable=True),
                                hstretch("spcTabSheet15Row")))
    wt_result = row_page("TabSheet19", "Ergebnis WT",
                         hbox("layTabSheet19Row",
                              dbcheck("DBCheckBox10", "bestanden", ENTRY, "wtbestanden"),
                              Spacer("spcTabSheet19a", True, "Fixed", 40),
                              label("lblDBEdit120", "zurückgestellt bis:"),
                              edit("DBEdit120", ENTRY, "wttermin"),
                              hstretch("spcTabSheet19Row")))
    zs_grid = L("QGridLayout", "layTabSheet20Grid", hspacing=8, vspacing=8, columnminimumwidth="0,0,12,0,0,12,0,0,0",
                columnstretch="0,0,0,0,0,0,0,0,1")
    zs_cells = [
        (0, 0, label("lblDBComboBox7", "Formwert:")),
        (0, 1, combo("DBComboBox7", ENTRY, "fw", 90, ["V", "Sg", "G", "Ggd", "Disq"], editable=False)),
        (0, 3, label("lblDBEdit121", "WH:")), (0, 4, edit("DBEdit121", ENTRY, "wh")),
        (0, 6, label("lblDBEdit122", "Bu:")), (0, 7, edit("DBEdit122", ENTRY, "bu")),
        (1, 0, label("lblDBEdit123", "Haar:")), (1, 1, edit("DBEdit123", ENTRY, "haar")),
        (1, 3, label("lblDBEdit124", "Gebiss:")),
    ]
    for r, c, w in zs_cells:
        zs_grid.add(w, row=r, column=c, alignment="Qt::AlignLeft")
    zs_grid.add(edit("DBEdit124", ENTRY, "gebiss"), row=1, column=4, colspan=5, alignment="Qt::AlignLeft")
    zs_result = row_page("TabSheet20", "Ergebnis ZS", zs_grid)
    return tabs("PageControl4", exam_result, wt_result, zs_result)


def result_page():
    left = [(label("lblDBComboBox3", "Reihenfolge Sortierung :"),
             combo("DBComboBox3", ENTRY, "reihenfolge", 80, [], editable=True))]
    left += rows([("gemeldet :", "DBEdit107", "gemeldet"), ("erschienen :", "DBEdit108", "erschienen"),
                  ("durchgeprüft :", "DBEdit109", "durchgeprueft"), ("bestanden :", "DBEdit110", "bestanden")], EXAM)
    left.append((None, dbcheck("DBCheckBox9", "ZP ohne Spur", EXAM, "zposp")))
    right = rows([("Revierverhältnisse :", "DBEdit111", "revier"), ("Wasserverhältnisse :", "DBEdit112", "wasser"),
                  ("Witterung :", "DBEdit113", "witterung"),
                  ("besondere Vorkommnisse :", "DBEdit115", "vorkommnisse")], EXAM)
    right.append((label("lblDBComboBox4", "Wildbesatz : Hase :"),
                   combo("DBComboBox4", EXAM, "wildbesatz", 200,
                         ["sehr gut", "gut", "ausreichend", "keine / wenige", "keine"], editable=True)))
    right_form = form("layResultRight", right, vspacing=ENTRY_ROW_SPACING)
    # The remarks fields share the width that is left; the form stretches with them.
    right_form.attrs["columnstretch"] = "0,1"
    for item, pos in right_form.items:
        if isinstance(item, W) and item.cls == "QLineEdit":
            pos.pop("alignment")
    top = L("QGridLayout", "layResultTop", hspacing=32, vspacing=0, columnstretch="0,1")
    top.add(form("layResultLeft", left, vspacing=ENTRY_ROW_SPACING), row=0, column=0, alignment="Qt::AlignTop")
    top.add(right_form, row=0, column=1)
    pc4 = result_pages()
    pc4.props.append(min_size(0, 110))
    pc4.props.append(max_size(760, QT_MAX))
    lay = vbox("layTabSheet13Form", top, pc4, spacing=12)
    return entry_page("TabSheet13", "Prüfungsergebnis", lay)


def entries_page():
    columns = ["id|ID|-", "reihenfolge|Nr.|38", "pruefung|Prüfung|-", "name|Name Hund|250", "rh|R / H|0",
               "wtag|Wurftag|120", "verein|Verein|100", "zbnr|ZB-Nr.|120", "chip|Chip|162", "zahlung|Zahlung|0"]
    # The list keeps at least ten rows (its minimum is set from the row height when the window is
    # made), and all of the page while no entry is shown. The entry's pages below it get the height
    # they need as far as there is room, and scroll below that; the user moves the border between
    # the two (the window remembers it).
    entries = grid("DBGrid2", ENTRY, columns)
    entries.props += [("sizePolicy", policy("Expanding", "Ignored"))]
    listing = W("QWidget", "panelDBGrid2",
                layout=vbox("layDBGrid2", entries, navigator("DBNavigator2", ENTRY, 440), margins=(0, 0, 0, 0),
                            spacing=6, stretch="1,0"))
    pc3 = tabs("PageControl3", dog_page(), owner_page(), handler_page(), result_page(), hidden=True)
    split = W("QSplitter", "splitMeldungen",
              props=[("orientation", enum("Qt::Vertical")), ("childrenCollapsible", b(False)),
                     ("handleWidth", "<number>6</number>")],
              children=[listing, pc3])
    return page("TabSheet9", "Meldungen / Ergebnis",
                vbox("layTabSheet9Contents", split, margins=(8, 8, 8, 8)))


# ---- invitation text and mail pages ------------------------------------------------------------

def invitation_page():
    return page("TabSheet14", "Einladung Text",
                vbox("layTabSheet14", memo("DBMemo1", EXAM, "mitteilung", bold=True),
                     label("LabelEinladungText", "Anrede, Grußformel und Unterschrift ergänzt die Vorlage"),
                     margins=(8, 8, 8, 8)))


def sent_notice(name):
    return W("QLabel", name,
             props=[("visible", b(False)), ("font", font(bold=True)), ("text", s("")),
                    ("alignment", "<set>Qt::AlignCenter</set>")])


def attachment_row(name, lbl, field, pick):
    field.props += [("sizePolicy", policy("Expanding", "Fixed")), min_size(200, 0), max_size(500, QT_MAX)]
    return hbox(name, lbl, field, pick, hstretch(name + "Stretch"), spacing=8, stretch="0,1,0,0")


def attachment_list(name, lbl, files):
    """The files the mail will carry, listed before sending (missing ones marked); read-only."""
    files.props += [("focusPolicy", enum("Qt::NoFocus")),
                    ("selectionMode", enum("QAbstractItemView::NoSelection")),
                    ("sizePolicy", policy("Expanding", "Fixed")), min_size(200, 96), max_size(500, 96)]
    row = L("QHBoxLayout", name, spacing=8, stretch="0,1,0")
    row.add(lbl, alignment="Qt::AlignTop")
    row.add(files)
    row.add(hstretch(name + "Stretch"))
    return row


def mail_page_layout(name, notice, options, attachment, files, recipients_lbl, recipients, text_lbl, text, send,
                     test, hidden):
    label_w = [min_size(224, 0)]
    attachment.items[0][0].props += label_w
    files.items[0][0].props += label_w
    recipients_lbl.props += label_w
    actions = hbox("lay%sButtons" % name, send, test, hstretch("spc%sButtons" % name), spacing=14)
    return vbox("lay" + name, notice, options, attachment, files,
                hbox("lay%sRecipients" % name, recipients_lbl, recipients, hstretch("spc%sRecipients" % name),
                     spacing=8),
                text_lbl, text, actions, hidden,
                margins=(16, 8, 16, 12), spacing=8, stretch="0,0,0,0,0,0,1,0,0")


def mail_participants():
    for_text = button("Button17", "Mail versenden", 170)
    test = button("Button18", "Testmail senden", 170)
    options = vbox("layTabSheet17Options",
                   dbcheck("DBCheckBox2", "Anhang Zuchtschauordnung", EXAM, "tmailzpo"),
                   dbcheck("DBCheckBox3", "Anhang FCI Standard", EXAM, "tmailfci"), spacing=4)
    recipients = W("QComboBox", "DBLookupComboBox1",
                   props=[("editable", b(False))] + fixed_width(300),
                   dyn=[("dbListSource", s_notr(ENTRY)), ("dbKeyField", s_notr("id")),
                        ("dbListField", s_notr("name"))])
    lay = mail_page_layout(
        "TabSheet17", sent_notice("Label119"), options,
        attachment_row("layTabSheet17Attachment", label("Label127", "Zusätzlicher Anhang (optional):"),
                       W("QLineEdit", "Edit2"), button("Button24", "Datei wählen", 130)),
        attachment_list("layTabSheet17Files", label("Label128", "Anhänge :"), W("QListWidget", "ListBox1")),
        label("Label121", "Auswahl Mailempfänger :"), recipients,
        label("Label118", "Text E-Mail :"), memo("DBMemo2", EXAM, "tmailtext"), for_text, test,
        edit("DBEdit114", EXAM, "tmaildate", hidden=True))
    return page("TabSheet17", "Teilnehmer", lay)


def mail_judges():
    options = L("QGridLayout", "layTabSheet18Options", hspacing=24, vspacing=4)
    options.add(dbcheck("DBCheckBox5", "Anhang Zuchtschauordnung", EXAM, "rmailzpo"), row=0, column=0)
    options.add(dbcheck("DBCheckBox6", "Anhang FCI Standard", EXAM, "rmailfci"), row=1, column=0)
    options.add(dbcheck("DBCheckBox8", "Prüfungsordnung", EXAM, "rmailpo"), row=0, column=1)
    options.add(dbcheck("DBCheckBox7", "Hinweis Prüfungsleitung", EXAM, "rmailpl"), row=1, column=1)
    options.add(label("Label107", "Reisekostenabrechnung wird immer mitgeschickt !"), row=0, column=2)
    options.add(label("Label125", "Zensurentafel wird mitgeschickt (JP, BP, ZP, GP)"), row=1, column=2)
    options.add(hstretch("spcTabSheet18Options"), row=0, column=3)
    options.attrs["columnstretch"] = "0,0,0,1"
    recipients = W("QComboBox", "ComboBox1",
                   props=[("editable", b(True)), ("insertPolicy", enum("QComboBox::NoInsert")),
                          ("sizePolicy", policy("Expanding", "Fixed")), min_size(200, 0), max_size(500, QT_MAX)])
    lay = mail_page_layout(
        "TabSheet18", sent_notice("Label123"), options,
        attachment_row("layTabSheet18Attachment", label("Label126", "Zusätzlicher Anhang (optional):"),
                       W("QLineEdit", "Edit1"), button("Button23", "Datei wählen", 130)),
        attachment_list("layTabSheet18Files", label("Label129", "Anhänge :"), W("QListWidget", "ListBox2")),
        label("Label124", "Auswahl Mailempfänger :"), recipients,
        label("Label122", "Text E-Mail :"), memo("DBMemo3", EXAM, "rmailtext"),
        button("Button19", "Mail versenden", 170), button("Button20", "Testmail senden", 170),
        edit("DBEdit118", EXAM, "rmaildate", hidden=True))
    # The recipients box takes the free width up to its designed 500 pixels.
    rec = lay.items[4][0]
    rec.attrs["stretch"] = "0,1,0"
    return page("TabSheet18", "Richtergruppe", lay)


def mail_confirmations():
    """One mail per entry: confirmation or payment reminder, with the editable text of each kind
    (kept in the program's own table, not bound to a column), its placeholders, and the entries
    with the dates of their last mails."""
    kind = combo("ConfirmKind", None, None, 220, ["Meldebestätigung", "Zahlungserinnerung"], editable=False)
    kind.props = [p for p in kind.props if p[0] != "currentIndex"]
    # Up to 300 pixels, narrower on a small screen so the row still fits.
    recipient = W("QComboBox", "ConfirmRecipient",
                  props=[("editable", b(False)), min_size(160, 0), max_size(300, QT_MAX)])
    attach = W("QCheckBox", "ConfirmAttachInvitation", props=[("text", s("Einladung (PDF) anhängen"))])
    choice = hbox("layTabSheetBestaetigungChoice", label("LabelConfirmKind", "Art :"), kind,
                  label("LabelConfirmRecipient", "Empfänger :"), recipient, attach,
                  hstretch("spcTabSheetBestaetigungChoice"), spacing=8)
    text = W("QPlainTextEdit", "ConfirmText", props=[("verticalScrollBarPolicy", enum("Qt::ScrollBarAsNeeded"))])
    fields = W("QListWidget", "ConfirmPlaceholders",
               props=[("toolTip", s("Doppelklick fügt den Platzhalter an der Schreibmarke ein")), min_size(260, 0),
                      max_size(320, QT_MAX)])
    texts = hbox("layTabSheetBestaetigungText",
                 vbox("layConfirmTextColumn", label("LabelConfirmText", "Text E-Mail :"), text, spacing=4),
                 vbox("layConfirmFieldsColumn", label("LabelConfirmPlaceholders", "Platzhalter :"), fields, spacing=4),
                 spacing=12, stretch="1,0")
    entries = W("QTableWidget", "ConfirmEntries",
                props=[("editTriggers", "<set>QAbstractItemView::NoEditTriggers</set>"),
                       ("selectionBehavior", enum("QAbstractItemView::SelectRows")),
                       ("selectionMode", enum("QAbstractItemView::SingleSelection")), min_size(0, 160)])
    actions = hbox("layTabSheetBestaetigungButtons", button("ConfirmSendButton", "Senden", 170),
                   button("ConfirmTestButton", "Testmail senden", 170), hstretch("spcTabSheetBestaetigungButtons"),
                   spacing=14)
    lay = vbox("layTabSheetBestaetigung", choice, texts, label("LabelConfirmEntries", "Meldungen :"), entries,
               actions, margins=(16, 8, 16, 12), spacing=8, stretch="0,1,0,1,0")
    return page("TabSheetBestaetigung", "Meldebestätigung", lay)


def mail_page():
    return page("TabSheet16", "Mailversand",
                vbox("layTabSheet16", tabs("PageControl5", mail_participants(), mail_judges(), mail_confirmations()),
                     margins=(8, 8, 8, 8)))


# ---- bottom panel ------------------------------------------------------------------------------

def indicator(name, text):
    # Read-only for the user: no focus, and readOnlyIndicator tells the bound-form layer to let
    # mouse clicks pass through (Qt::WA_TransparentForMouseEvents).
    return W("QCheckBox", name,
             props=[("focusPolicy", enum("Qt::NoFocus")), ("text", s(text))],
             dyn=[("readOnlyIndicator", b(True))])


def bottom_panel():
    first = [("CheckBox6", "Meldestelle"), ("CheckBox7", "Püfungsort"), ("CheckBox8", "Uhrzeit"),
             ("CheckBox9", "Einladung erstellt")]
    second = [("CheckBox1", "Prüfungsleitung"), ("CheckBox2", "Richterobmann / WS-1 / ZR"),
              ("CheckBox3", "Richter 2 / WS-2"), ("CheckBox4", "Richter 3"),
              ("CheckBox5", "Richteranwärter / WSA")]
    # Fixed columns: the slot captions change with the exam type and must not move the others.
    indicators = L("QGridLayout", "layIndicators", hspacing=10, vspacing=8,
                   columnminimumwidth="230,230,230,230,230,0", columnstretch="0,0,0,0,0,1")
    for i, (name, text) in enumerate(first):
        indicators.add(indicator(name, text), row=0, column=i)
    for i, (name, text) in enumerate(second):
        indicators.add(indicator(name, text), row=1, column=i)
    indicators.add(hstretch("spcIndicators"), row=0, column=5)
    # "Einladung als PDF öffnen" is shown only when the invitation exists; its column keeps its
    # width so that the button beside it does not move.
    # The gaps are spacers, not layout spacing, which would go with the hidden button.
    actions = L("QGridLayout", "layPanel2Buttons", hspacing=0, vspacing=0,
                columnminimumwidth="330,14,160,14,240,14,320,0", columnstretch="0,0,0,0,0,0,0,1")
    for i, btn in enumerate([button("Button26", "Aktuelle Prüfung kopieren (ohne Meldungen)", 330, BUTTON_H),
                             button("Button25", "EDV-Bericht", 160, BUTTON_H),
                             button("Button14", "Einladung als PDF öffnen", 240, BUTTON_H),
                             button("Button16", "Einladung erstellen und Druckvorschau", 320, BUTTON_H)]):
        actions.add(btn, row=0, column=2 * i)
        if i < 3:
            actions.add(Spacer("spcPanel2Gap%d" % i, True, "Fixed", 14), row=0, column=2 * i + 1)
    actions.add(hstretch("spcPanel2Buttons"), row=0, column=7)
    return W("QFrame", "Panel2", props=[("frameShape", enum("QFrame::StyledPanel"))],
             layout=vbox("layPanel2", indicators, actions, margins=(16, 6, 16, 5), spacing=6))


# ---- main window -------------------------------------------------------------------------------

MENUS = [
    ("MenuItem1", "Datei", [("MenuItem10", "Einstellungen"), ("MenuItemImportEntries", "Meldungen importieren …"),
                           ("MenuItemExportEntries", "Meldungen und Ergebnisse exportieren …"),
                           ("MenuItem2", "Beenden")]),
    ("MenuItem6", "Stammdaten", [("MenuItem7", "Richter"), ("MenuItem8", "Hunde"), ("MenuItem9", "Meldestellen")]),
    ("MenuItem3", "Hilfe", [("MenuItem4", "Anleitung"), ("MenuItem5", "Info"), ("MenuItem11", "Update")]),
]
HIDDEN_ACTIONS = {"MenuItem11"}


def central():
    exam_list = grid("DBGrid1", EXAM, ["id|ID|-", "pruefung|Prüfung|300", "datum|Datum|120"])
    exam_list.props += fixed_width(440)
    left = vbox("layExamList", exam_list, navigator("DBNavigator1", EXAM, 440), spacing=6, stretch="1,0")
    left.items[1][0].props.append(min_size(440, 32))
    pages = tabs("PageControl1", exam_page(), judges_page(), office_page(), entries_page(), invitation_page(),
                 mail_page())
    top = hbox("layTop", left, pages, spacing=8, stretch="0,1")
    return W("QWidget", "centralwidget",
             layout=vbox("layCentral", top, bottom_panel(), margins=(8, 6, 8, 6), spacing=4, stretch="1,0"))


# ---- writing -----------------------------------------------------------------------------------

def write_spacer(sp, out, pad):
    out.append('%s<spacer name="%s">' % (pad, sp.name))
    out.append('%s <property name="orientation">%s</property>'
               % (pad, enum("Qt::Horizontal" if sp.horizontal else "Qt::Vertical")))
    if sp.size_type != "Expanding":
        out.append('%s <property name="sizeType">%s</property>' % (pad, enum("QSizePolicy::" + sp.size_type)))
    out.append('%s <property name="sizeHint" stdset="0">%s</property>' % (pad, size(sp.width, sp.height)))
    out.append("%s</spacer>" % pad)


def write_layout(lay, out, indent, lazy=()):
    pad = " " * indent
    attrs = "".join(' %s="%s"' % (k, v) for k, v in lay.attrs.items())
    out.append('%s<layout class="%s" name="%s"%s>' % (pad, lay.cls, lay.name, attrs))
    if lay.margins is not None:
        for side, value in zip(("left", "top", "right", "bottom"), lay.margins):
            out.append('%s <property name="%sMargin"><number>%d</number></property>' % (pad, side, value))
    for prop, value in (("spacing", lay.spacing), ("horizontalSpacing", lay.hspacing),
                        ("verticalSpacing", lay.vspacing)):
        if value is not None:
            out.append('%s <property name="%s"><number>%d</number></property>' % (pad, prop, value))
    for thing, pos in lay.items:
        keys = ("row", "column", "rowspan", "colspan", "alignment")
        position = "".join(' %s="%s"' % (k, pos[k]) for k in keys if k in pos)
        out.append("%s <item%s>" % (pad, position))
        if isinstance(thing, W):
            write_widget(thing, out, indent + 2, lazy)
        elif isinstance(thing, L):
            write_layout(thing, out, indent + 2, lazy)
        else:
            write_spacer(thing, out, pad + "  ")
        out.append("%s </item>" % pad)
    out.append("%s</layout>" % pad)


def write_widget(w, out, indent, lazy=()):
    """Writes w and what it holds; a page named in `lazy` only as an empty page with its title."""
    pad = " " * indent
    out.append('%s<widget class="%s" name="%s">' % (pad, w.cls, w.name))
    if w.tab_title is not None:
        out.append("%s <attribute name=\"title\">%s</attribute>" % (pad, s(w.tab_title)))
    if w.name in lazy:
        out.append("%s</widget>" % pad)
        return
    for name, value in w.props:
        out.append('%s <property name="%s">%s</property>' % (pad, name, value))
    for name, value in w.dyn:
        out.append('%s <property name="%s" stdset="0">%s</property>' % (pad, name, value))
    for item in w.items or []:
        out.append('%s <item><property name="text">%s</property></item>' % (pad, s_notr(item)))
    if w.layout is not None:
        write_layout(w.layout, out, indent + 1, lazy)
    for child in w.children:
        write_widget(child, out, indent + 1, lazy)
    out.append("%s</widget>" % pad)


def things(thing):
    """thing and all it holds: widgets, layouts and spacers."""
    yield thing
    if isinstance(thing, W):
        if thing.layout is not None:
            yield from things(thing.layout)
        for child in thing.children:
            yield from things(child)
    elif isinstance(thing, L):
        for item, _ in thing.items:
            yield from things(item)


def collect_names(thing, names):
    """Names of widgets, layouts and spacers: uic makes a member of each, so all must differ."""
    names.extend(t.name for t in things(thing))


def main():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/gen_tform1_ui.py; edit the script, not this file. -->",
           '<ui version="4.0">', " <class>TForm1Frame</class>", ' <widget class="QMainWindow" name="TForm1">',
           '  <property name="geometry">%s</property>' % rect(0, 0, 1628, 862),
           '  <property name="windowTitle">%s</property>' % s("Prüfungen QENTA")]
    body = central()
    names = []
    collect_names(body, names)
    dupes = {n for n in names if names.count(n) > 1}
    assert not dupes, dupes
    write_widget(body, out, 2, LAZY_PAGES)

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
    write_tail(out)
    OUT.write_text("\n".join(out) + "\n", encoding="utf-8")

    pages = {t.name: t for t in things(body) if isinstance(t, W)}
    for name in LAZY_PAGES:
        out = ['<?xml version="1.0" encoding="UTF-8"?>',
               "<!-- Generated by tools/gen_tform1_ui.py; edit the script, not this file. -->",
               '<ui version="4.0">', " <class>TForm1%s</class>" % name]
        contents = pages[name]
        # The page itself is the empty page of tform1.ui: title and place come from there.
        write_widget(W(contents.cls, contents.name, layout=contents.layout, children=contents.children), out, 1)
        write_tail(out)
        page_file(name).write_text("\n".join(out) + "\n", encoding="utf-8")


def write_tail(out):
    out.append(" <customwidgets>")
    for cls, header in CUSTOM_WIDGETS:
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


if __name__ == "__main__":
    main()

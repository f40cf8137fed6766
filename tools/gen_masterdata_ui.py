#!/usr/bin/python3
"""Writes the layouts of the three master data windows (src/gui/masterdata/*.ui).

The windows are laid out with Qt layouts: at their designed size they look as designed (list and
navigator on the left, the record panel on the right, the buttons below it), and they shrink to
small screens, the record panel scrolling where its rows cannot shrink. Every field is as wide
as its content needs, within what its column holds. Run it after changing a table and commit the
.ui files:

    /usr/bin/python3 tools/gen_masterdata_ui.py
"""

from pathlib import Path
from xml.sax.saxutils import escape

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "src/gui/masterdata"
SOURCE = "ZQuery1"  # each window's own query on its table
CHAR_W = 7          # average character width of the window font, in pixels
MAX_FIELD_W = 560
COLUMN_WIDTHS = {}  # filled per window: column -> characters the column holds


def s(text):
    return "<string>%s</string>" % escape(text)


def s_notr(text):
    return '<string notr="true">%s</string>' % escape(text)


def b(value):
    return "<bool>%s</bool>" % ("true" if value else "false")


def enum(value):
    return "<enum>%s</enum>" % value


def size(w, h):
    return "<size><width>%d</width><height>%d</height></size>" % (w, h)


class Widget:
    def __init__(self, cls, name, props=None, dyn=None, layout=None, children=None, items=None):
        self.cls, self.name = cls, name
        self.props = props or []
        self.dyn = dyn or []
        self.items = items or []    # combo box items
        self.layout = layout        # a Layout set on the widget
        self.children = children or []  # widgets without layout (scroll area content)


class Layout:
    """items: (thing, attributes) where thing is a Widget, a Layout or a Spacer."""

    def __init__(self, cls, name, items=None, margins=None, spacing=None, stretch=None):
        self.cls, self.name = cls, name
        self.items = items or []
        self.margins, self.spacing, self.stretch = margins, spacing, stretch


class Spacer:
    def __init__(self, name, horizontal=True):
        self.name, self.horizontal = name, horizontal


def bound(column, check=None):
    dyn = [("dbSource", s_notr(SOURCE)), ("dbColumn", s_notr(column))]
    if check:
        dyn.append(("inputCheck", s_notr(check)))
    return dyn


def fixed_width(w):
    return [("minimumSize", size(w, 0)), ("maximumSize", size(w, 16777215))]


def label(name, text, bold=False):
    props = [("text", s(text))]
    if bold:
        props.insert(0, ("font", "<font><bold>true</bold></font>"))
    return Widget("QLabel", name, props)


def field(name, column, width, check=None):
    """A bound edit: at least its designed width, growing to what its column holds."""
    chars = COLUMN_WIDTHS.get(column, 0)
    most = max(width, min(MAX_FIELD_W, CHAR_W * chars + 12)) if chars else width
    props = [("minimumSize", size(width, 0)), ("maximumSize", size(most, 16777215)),
             ("sizePolicy", '<sizepolicy hsizetype="Expanding" vsizetype="Fixed"><horstretch>%d</horstretch>'
                            '<verstretch>0</verstretch></sizepolicy>' % max(1, chars))]
    return Widget("QLineEdit", name, props, bound(column, check))


def hidden_field(name, column):
    return Widget("QLineEdit", name, [("visible", b(False))], bound(column))


def push_button(name, text, visible=True):
    props = [] if visible else [("visible", b(False))]
    props += [("text", s(text)), ("autoDefault", b(False)), ("minimumSize", size(100, 31)),
              ("maximumSize", size(100, 16777215))]
    return Widget("QPushButton", name, props)


def mail_button(name):
    return Widget("QToolButton", name, [("toolTip", s("E-Mail schreiben")), ("text", s("@"))])


def hbox(name, *items, margins=(0, 0, 0, 0), spacing=None, stretch=None):
    return Layout("QHBoxLayout", name, [(i, {}) for i in items], margins, spacing, stretch)


def vbox(name, *items, margins=(0, 0, 0, 0), spacing=None, stretch=None):
    return Layout("QVBoxLayout", name, [(i, {}) for i in items], margins, spacing, stretch)


def record_panel(rows, tail=None):
    """The record panel in a scroll area: rows are (caption or None, name, [widgets of the line])."""
    grid = Layout("QGridLayout", "gridPanel1", margins=(8, 8, 8, 8), spacing=6)
    r = 0
    for row in rows:
        kind = row[0]
        if kind == "heading":
            grid.items.append((row[1], {"row": r, "column": 0, "colspan": 2}))
        elif kind == "line":
            _, caption, name, widgets = row
            grid.items.append((label("lbl" + name, caption), {"row": r, "column": 0}))
            line = hbox("line" + name, *widgets, spacing=8)
            grid.items.append((line, {"row": r, "column": 1}))
        elif kind == "wide":
            _, caption_widget, widget = row
            if caption_widget is not None:
                grid.items.append((caption_widget, {"row": r, "column": 0, "alignment": "Qt::AlignTop"}))
            grid.items.append((widget, {"row": r, "column": 1}))
        r += 1
    grid.items.append((Spacer("panelBottom", horizontal=False), {"row": r, "column": 0, "colspan": 2}))
    if tail:
        grid.items.append((tail, {"row": r + 1, "column": 0}))
    content = Widget("QWidget", "Panel1", layout=grid)
    return Widget("QScrollArea", "ScrollBox1",
                  [("frameShape", enum("QFrame::StyledPanel")), ("widgetResizable", b(True)),
                   ("horizontalScrollBarPolicy", enum("Qt::ScrollBarAsNeeded"))],
                  children=[content])


def line(caption, name, column, width, check=None, partner=None):
    """One line of the record panel; partner: (caption or None, name, column, width[, check or combo
    box items])."""
    widgets = [field(name, column, width, check)]
    if partner:
        p_caption, p_name, p_column, p_width = partner[:4]
        p_check = partner[4] if len(partner) > 4 else None
        if p_caption:
            widgets.append(label("lbl" + p_name, p_caption))
        if p_name.startswith("BitBtn"):
            widgets.append(mail_button(p_name))
            widgets.append(Spacer("after" + p_name))
        elif p_name.startswith("DBComboBox"):
            widgets.append(Widget("QComboBox", p_name,
                                  [("editable", b(True)), ("insertPolicy", enum("QComboBox::NoInsert")),
                                   ("currentIndex", "<number>-1</number>")] + fixed_width(p_width),
                                  bound(p_column), items=p_check))
            widgets.append(Spacer("after" + p_name))
        else:
            widgets.append(field(p_name, p_column, p_width, p_check))
    elif COLUMN_WIDTHS.get(column, 0) * CHAR_W + 12 <= width:
        widgets.append(Spacer("after" + name))
    return ("line", caption, name, widgets)


def grid_view(name, columns, min_width):
    return Widget("QTableView", name,
                  [("minimumSize", size(min_width, 120)),
                   ("editTriggers", "<set>QAbstractItemView::NoEditTriggers</set>"),
                   ("selectionMode", enum("QAbstractItemView::SingleSelection")),
                   ("selectionBehavior", enum("QAbstractItemView::SelectRows"))],
                  [("dbSource", s_notr(SOURCE)),
                   ("dbGridColumns", "<stringlist notr=\"true\">%s</stringlist>"
                    % "".join("<string>%s</string>" % escape(c) for c in columns))])


def navigator(name, width):
    return Widget("DbNavigator", name, [("minimumSize", size(width, 32)), ("maximumSize", size(width, 32))],
                  [("dbSource", s_notr(SOURCE))])


def body(grid, nav, panel, buttons, left_width):
    """List and navigator on the left; the record panel with the buttons below it on the right."""
    left = vbox("layoutList", grid, nav, spacing=8, stretch="1,0")
    right = vbox("layoutRecord", panel, hbox("layoutButtons", Spacer("beforeButtons"), *buttons, spacing=12),
                 spacing=12, stretch="1,0")
    return hbox("layoutBody", left, right, spacing=14, stretch="%d,%d" % (left_width, 1000 - left_width))


SCHEMA = {
    "RICHTER": {"name": 50, "vorname": 50, "strasse": 50, "plz": 10, "ort": 100, "telefon": 20, "email": 100,
                "anrede": 20, "bank": 100, "iban": 30, "verein": 20, "richternummer": 20, "wsnr": 10},
    "HUNDE": {"name": 100, "zbnr": 20, "verein": 100, "wtag": 20, "chip": 50, "rh": 1, "mutter": 100, "vater": 100,
              "banrede": 20, "bname": 100, "bvorname": 100, "bstrasse": 100, "bplz": 10, "bort": 100,
              "btelefon": 30, "bemail": 100},
    "MELDESTELLE": {"name": 30, "vorname": 40, "telefon": 30, "email": 100, "strasse": 100, "plz": 10,
                    "ort": 100, "anrede": 20, "bank": 50, "iban": 30},
}


def judges():
    COLUMN_WIDTHS.clear()
    COLUMN_WIDTHS.update(SCHEMA["RICHTER"])
    rows = [
        line("Anrede :", "DBEdit8", "anrede", 150),
        line("Name :", "DBEdit1", "name", 300),
        line("Vorname :", "DBEdit2", "vorname", 300),
        line("Straße :", "DBEdit3", "strasse", 300),
        line("PLZ :", "DBEdit4", "plz", 80, partner=("Ort :", "DBEdit5", "ort", 220)),
        line("Mobilnummer :", "DBEdit6", "telefon", 150),
        line("E-Mail Adresse :", "DBEdit7", "email", 320, "email", (None, "BitBtn1", None, 0)),
        line("Bankinstitut :", "DBEdit9", "bank", 300),
        line("IBAN :", "DBEdit10", "iban", 240, "iban"),
        line("Verein :", "DBEdit11", "verein", 150),
        line("Richternummer :", "DBEdit12", "richternummer", 150),
        line("WS-Nr.:", "DBEdit13", "wsnr", 90),
    ]
    boxes = []
    for name, caption, column in [("DBCheckBox1", "Richter BP :", "bp"), ("DBCheckBox2", "Richter SW :", "sw"),
                                  ("DBCheckBox3", "Richter WT :", "ws"), ("DBCheckBox4", "Richter ZS :", "zs")]:
        # The caption stands left of the box.
        boxes.append(Widget("QCheckBox", name, [("layoutDirection", enum("Qt::RightToLeft")),
                                                ("text", s(caption))], bound(column)))
    rows.append(("wide", None, hbox("lineQualification", *boxes, Spacer("afterQualification"), spacing=24)))
    memo = Widget("QPlainTextEdit", "DBMemo1",
                  [("minimumSize", size(471, 92)), ("maximumSize", size(16777215, 92)),
                   ("verticalScrollBarPolicy", enum("Qt::ScrollBarAsNeeded"))], bound("hinweis"))
    rows.append(("wide", label("lblDBMemo1", "Hinweis :"), memo))
    panel = record_panel(rows, hidden_field("DBEdit14", "id"))
    filters = [Widget("QCheckBox", "CheckBox%d" % (i + 1), [("text", s(text))] + fixed_width(134))
               for i, text in enumerate(["Filter Richter BP", "Filter Richter WT", "Filter Richter ZS",
                                         "Filter Richter SW"])]
    main = vbox("layoutMain",
                hbox("layoutFilters", *filters, Spacer("afterFilters"), margins=(4, 0, 0, 0), spacing=10),
                body(grid_view("DBGrid1", ["id|ID|40", "name|Name|200", "vorname|Vorname|200"], 300),
                     navigator("DBNavigator1", 440), panel,
                     [push_button("Button3", "übernehmen", visible=False), push_button("Button2", "Liste drucken"),
                      push_button("Button1", "schließen")], 430),
                margins=(16, 8, 16, 14), spacing=8, stretch="0,1")
    return "TFormRichter", "Richter", (1200, 679), main


def dogs():
    COLUMN_WIDTHS.clear()
    COLUMN_WIDTHS.update(SCHEMA["HUNDE"])
    rows = [
        ("heading", label("lblDatenHund", "Daten Hund", bold=True)),
        line("Name :", "DBEdit1", "name", 300),
        line("ZB-Nr.:", "DBEdit2", "zbnr", 110, partner=("Verein :", "DBEdit3", "verein", 170)),
        line("Wurftag :", "DBEdit4", "wtag", 110, partner=("R/H :", "DBComboBox1", "rh", 60, ["R", "H"])),
        line("Chipnummer :", "DBEdit5", "chip", 250),
        line("Mutter :", "DBEdit6", "mutter", 300),
        line("Vater :", "DBEdit7", "vater", 300),
        ("heading", label("lblDatenEigentuemer", "Daten Eigentümer", bold=True)),
        line("Anrede :", "DBEdit8", "banrede", 150),
        line("Name :", "DBEdit9", "bname", 300),
        line("Vorname :", "DBEdit10", "bvorname", 300),
        line("Straße :", "DBEdit11", "bstrasse", 300),
        line("PLZ :", "DBEdit12", "bplz", 70, partner=("Ort :", "DBEdit13", "bort", 200)),
        line("Telefon :", "DBEdit14", "btelefon", 200),
        line("E-Mail :", "DBEdit15", "bemail", 300, "email", (None, "BitBtn1", None, 0)),
    ]
    panel = record_panel(rows, hidden_field("DBEdit16", "id"))
    filter_edit = Widget("QLineEdit", "Edit1", fixed_width(80))
    main = vbox("layoutMain",
                hbox("layoutFilter", label("lblEdit1", "Filter ZB-Nr.:"), filter_edit, Spacer("afterFilter"),
                     spacing=6),
                body(grid_view("DBGrid1", ["id|ID|32", "name|Name|240", "zbnr|ZB-Nummer|88"], 300),
                     navigator("DBNavigator1", 392), panel,
                     [push_button("Button2", "übernehmen", visible=False), push_button("Button1", "schließen")], 410),
                margins=(13, 8, 13, 14), spacing=6, stretch="0,1")
    return "TFormHunde", "Hunde", (960, 544), main


def offices():
    COLUMN_WIDTHS.clear()
    COLUMN_WIDTHS.update(SCHEMA["MELDESTELLE"])
    rows = [
        line("Anrede :", "DBEdit8", "anrede", 150),
        line("Name :", "DBEdit1", "name", 220),
        line("Vorname :", "DBEdit2", "vorname", 280),
        line("Straße :", "DBEdit3", "strasse", 300),
        line("PLZ :", "DBEdit4", "plz", 80, partner=("Ort :", "DBEdit5", "ort", 220)),
        line("Mobilnummer :", "DBEdit6", "telefon", 200),
        line("E-Mai Adresse :", "DBEdit7", "email", 320, "email", (None, "BitBtn1", None, 0)),
        line("Bankinstitut :", "DBEdit9", "bank", 300),
        line("IBAN :", "DBEdit10", "iban", 240, "iban"),
    ]
    panel = record_panel(rows, hidden_field("DBEdit11", "id"))
    main = vbox("layoutMain",
                body(grid_view("DBGrid1", ["id|ID|40", "name|Name|200", "vorname|Vorname|200"], 300),
                     navigator("DBNavigator1", 440), panel,
                     [push_button("Button3", "übernehmen", visible=False), push_button("Button1", "schließen")], 430),
                margins=(16, 8, 16, 14), spacing=8)
    return "TFormMeldestellen", "Meldestellen", (1200, 680), main


# ---- writing ---------------------------------------------------------------------------------

def write_widget(w, out, pad):
    out.append('%s<widget class="%s" name="%s">' % (pad, w.cls, w.name))
    for name, value in w.props:
        out.append('%s <property name="%s">%s</property>' % (pad, name, value))
    for name, value in w.dyn:
        out.append('%s <property name="%s" stdset="0">%s</property>' % (pad, name, value))
    for item in w.items:
        out.append('%s <item><property name="text">%s</property></item>' % (pad, s_notr(item)))
    if w.layout:
        write_layout(w.layout, out, pad + " ")
    for child in w.children:
        write_widget(child, out, pad + " ")
    out.append("%s</widget>" % pad)


def write_layout(layout, out, pad):
    stretch = ' stretch="%s"' % layout.stretch if layout.stretch else ""
    out.append('%s<layout class="%s" name="%s"%s>' % (pad, layout.cls, layout.name, stretch))
    if layout.spacing is not None:
        key = "spacing" if layout.cls != "QGridLayout" else "horizontalSpacing"
        out.append('%s <property name="%s"><number>%d</number></property>' % (pad, key, layout.spacing))
        if layout.cls == "QGridLayout":
            out.append('%s <property name="verticalSpacing"><number>%d</number></property>' % (pad, layout.spacing))
    if layout.margins is not None:
        for side, value in zip(("leftMargin", "topMargin", "rightMargin", "bottomMargin"), layout.margins):
            out.append('%s <property name="%s"><number>%d</number></property>' % (pad, side, value))
    for thing, attrs in layout.items:
        attr = "".join(' %s="%s"' % (k, v) for k, v in attrs.items())
        out.append("%s <item%s>" % (pad, attr))
        if isinstance(thing, Widget):
            write_widget(thing, out, pad + "  ")
        elif isinstance(thing, Layout):
            write_layout(thing, out, pad + "  ")
        else:
            out.append('%s  <spacer name="%s">' % (pad, thing.name))
            out.append('%s   <property name="orientation">%s</property>'
                       % (pad, enum("Qt::Horizontal" if thing.horizontal else "Qt::Vertical")))
            out.append('%s   <property name="sizeHint" stdset="0">%s</property>' % (pad, size(0, 0)))
            out.append("%s  </spacer>" % pad)
        out.append("%s </item>" % pad)
    out.append("%s</layout>" % pad)


def collect_names(thing, names):
    names.append(thing.name)
    if isinstance(thing, Widget):
        if thing.layout:
            collect_names(thing.layout, names)
        for child in thing.children:
            collect_names(child, names)
    elif isinstance(thing, Layout):
        for item, _ in thing.items:
            collect_names(item, names)


def write_dialog(cls, title, dialog_size, main):
    names = []
    collect_names(main, names)
    dupes = {n for n in names if names.count(n) > 1}
    assert not dupes, (cls, dupes)
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/gen_masterdata_ui.py; edit the script, not this file. -->",
           '<ui version="4.0">', " <class>%s</class>" % cls, ' <widget class="QDialog" name="%s">' % cls,
           '  <property name="geometry"><rect><x>0</x><y>0</y><width>%d</width><height>%d</height></rect></property>'
           % dialog_size,
           '  <property name="windowTitle">%s</property>' % s(title)]
    write_layout(main, out, "  ")
    out.append(" </widget>")
    out.append(" <customwidgets>")
    out.append("  <customwidget>")
    out.append("   <class>DbNavigator</class>")
    out.append("   <extends>QWidget</extends>")
    out.append("   <header>data/dbnavigator.h</header>")
    out.append("   <container>0</container>")
    out.append("  </customwidget>")
    out.append(" </customwidgets>")
    out.append(" <resources/>")
    out.append(" <connections/>")
    out.append("</ui>")
    Path(OUT / (cls.lower() + ".ui")).write_text("\n".join(out) + "\n", encoding="utf-8")


def main():
    for form in (judges(), dogs(), offices()):
        write_dialog(*form)


if __name__ == "__main__":
    main()

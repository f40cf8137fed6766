#!/usr/bin/python3
"""Writes the layouts of the three master data windows (src/gui/masterdata/*.ui).

Uses the builders of gen_tform1_ui.py; run it after changing a table and commit the .ui files:

    /usr/bin/python3 tools/gen_masterdata_ui.py
"""

from pathlib import Path

from gen_tform1_ui import (EDIT_H, ROOT, W, b, bound, button, combo, dbcheck, edit, enum, font, grid, label,
                           memo, navigator, rect, s, write_widget)

OUT = ROOT / "src/gui/masterdata"
SOURCE = "ZQuery1"  # each window's own query on its table


def record_rows(specs, x_label=8, x_field=150, y0=8, step=32, default_w=360):
    """Rows of the record panel: (caption, name, column, width, check, same-line partner).

    A partner (caption, name, column, width) sits to the right on the same line, as Ort beside PLZ.
    """
    out = []
    y = y0
    for spec in specs:
        caption, name, column, width, check, partner = (list(spec) + [None] * 6)[:6]
        out.append(label("lbl" + name, caption, x_label, y + 1, x_field - x_label - 8))
        out.append(edit(name, SOURCE, column, x_field, y, width or default_w, check))
        if partner:
            p_caption, p_name, p_column, p_width = partner[:4]
            p_check = partner[4] if len(partner) > 4 else None
            px = x_field + (width or default_w) + 16
            if p_caption:
                out.append(label("lbl" + p_name, p_caption, px, y + 1, 8 * len(p_caption) + 4))
                px += 8 * len(p_caption) + 8
            if p_name.startswith("BitBtn"):
                out.append(W("QToolButton", p_name, (px, y - 1, 28, 26), props=[("text", s("@"))]))
            elif p_name.startswith("DBComboBox"):
                out.append(combo(p_name, SOURCE, p_column, px, y, p_width, ["R", "H"], editable=True))
            else:
                out.append(edit(p_name, SOURCE, p_column, px, y, p_width, p_check))
        y += step
    return out, y


def take_over_button(name, x, y):
    # Shown by the window only while the main window waits for a choice.
    return W("QPushButton", name, (x, y, 100, 31), props=[("visible", b(False)), ("text", s("übernehmen"))])


def judges():
    specs = [
        ("Anrede :", "DBEdit8", "anrede", 200),
        ("Name :", "DBEdit1", "name"),
        ("Vorname :", "DBEdit2", "vorname"),
        ("Straße :", "DBEdit3", "strasse"),
        ("PLZ :", "DBEdit4", "plz", 80, None, ("Ort :", "DBEdit5", "ort", 220)),
        ("Mobilnummer :", "DBEdit6", "telefon", 200),
        ("E-Mail Adresse :", "DBEdit7", "email", 360, "email", (None, "BitBtn1", None, 0)),
        ("Bankinstitut :", "DBEdit9", "bank"),
        ("IBAN :", "DBEdit10", "iban", 300, "iban"),
        ("Verein :", "DBEdit11", "verein", 200),
        ("Richternummer :", "DBEdit12", "richternummer", 200),
        ("WS-Nr.:", "DBEdit13", "wsnr", 120),
    ]
    rows, y = record_rows(specs)
    panel = W("QFrame", "Panel1", (520, 40, 640, 550), props=[("frameShape", enum("QFrame::StyledPanel"))],
              children=rows)
    for i, (name, caption, column) in enumerate([("DBCheckBox1", "Richter BP :", "bp"),
                                                 ("DBCheckBox2", "Richter SW :", "sw"),
                                                 ("DBCheckBox3", "Richter WT :", "ws"),
                                                 ("DBCheckBox4", "Richter ZS :", "zs")]):
        box = dbcheck(name, caption, SOURCE, column, 8 + 150 * i, y, 130)
        box.props.insert(0, ("layoutDirection", enum("Qt::RightToLeft")))  # caption left of the box
        panel.add(box)
    panel.add(label("lblDBMemo1", "Hinweis :", 8, y + 37, 134),
              memo("DBMemo1", SOURCE, "hinweis", (150, y + 36, 471, 92)),
              edit("DBEdit14", SOURCE, "id", 8, 500, 60, hidden=True))
    return ("TFormRichter", "Richter", (1200, 679), [
        W("QCheckBox", "CheckBox1", (20, 11, 130, EDIT_H), props=[("text", s("Filter Richter BP"))]),
        W("QCheckBox", "CheckBox2", (160, 11, 130, EDIT_H), props=[("text", s("Filter Richter WT"))]),
        W("QCheckBox", "CheckBox3", (304, 11, 130, EDIT_H), props=[("text", s("Filter Richter ZS"))]),
        W("QCheckBox", "CheckBox4", (448, 11, 130, EDIT_H), props=[("text", s("Filter Richter SW"))]),
        grid("DBGrid1", (16, 40, 490, 550), SOURCE, ["id|ID|40", "name|Name|200", "vorname|Vorname|200"]),
        navigator("DBNavigator1", (20, 612, 440, 32), SOURCE),
        panel,
        take_over_button("Button3", 820, 616),
        button("Button2", "Liste drucken", 936, 616, 100),
        button("Button1", "schließen", 1048, 616, 100),
    ])


def dogs():
    dog_specs = [
        ("Name :", "DBEdit1", "name"),
        ("ZB-Nr.:", "DBEdit2", "zbnr", 110, None, ("Verein :", "DBEdit3", "verein", 170)),
        ("Wurftag :", "DBEdit4", "wtag", 110, None, ("R/H :", "DBComboBox1", "rh", 60)),
        ("Chipnummer :", "DBEdit5", "chip", 250),
        ("Mutter :", "DBEdit6", "mutter"),
        ("Vater :", "DBEdit7", "vater"),
    ]
    owner_specs = [
        ("Anrede :", "DBEdit8", "banrede", 200),
        ("Name :", "DBEdit9", "bname"),
        ("Vorname :", "DBEdit10", "bvorname"),
        ("Straße :", "DBEdit11", "bstrasse"),
        ("PLZ :", "DBEdit12", "bplz", 70, None, ("Ort :", "DBEdit13", "bort", 200)),
        ("Telefon :", "DBEdit14", "btelefon", 200),
        ("E-Mail :", "DBEdit15", "bemail", 320, "email", (None, "BitBtn1", None, 0)),
    ]
    dog_rows, y = record_rows(dog_specs, x_field=120, y0=30, step=28, default_w=360)
    owner_rows, _ = record_rows(owner_specs, x_field=120, y0=y + 28, step=28, default_w=360)
    panel = W("QFrame", "Panel1", (422, 38, 512, 440), props=[("frameShape", enum("QFrame::StyledPanel"))])
    panel.add(W("QLabel", "lblDatenHund", (8, 4, 200, 22),
                props=[("font", font(bold=True)), ("text", s("Daten Hund"))]),
              *dog_rows,
              W("QLabel", "lblDatenEigentuemer", (8, y + 2, 200, 22),
                props=[("font", font(bold=True)), ("text", s("Daten Eigentümer"))]),
              *owner_rows,
              edit("DBEdit16", SOURCE, "id", 440, 4, 60, hidden=True))
    return ("TFormHunde", "Hunde", (960, 544), [
        label("lblEdit1", "Filter ZB-Nr.:", 13, 9, 72),
        W("QLineEdit", "Edit1", (88, 8, 80, EDIT_H)),
        grid("DBGrid1", (13, 38, 392, 440), SOURCE, ["id|ID|32", "name|Name|240", "zbnr|ZB-Nummer|88"]),
        navigator("DBNavigator1", (13, 493, 392, 32), SOURCE),
        panel,
        take_over_button("Button2", 742, 493),
        button("Button1", "schließen", 845, 493, 100),
    ])


def offices():
    specs = [
        ("Anrede :", "DBEdit8", "anrede", 200),
        ("Name :", "DBEdit1", "name"),
        ("Vorname :", "DBEdit2", "vorname"),
        ("Straße :", "DBEdit3", "strasse"),
        ("PLZ :", "DBEdit4", "plz", 80, None, ("Ort :", "DBEdit5", "ort", 220)),
        ("Mobilnummer :", "DBEdit6", "telefon", 200),
        ("E-Mai Adresse :", "DBEdit7", "email", 360, "email", (None, "BitBtn1", None, 0)),
        ("Bankinstitut :", "DBEdit9", "bank"),
        ("IBAN :", "DBEdit10", "iban", 300, "iban"),
    ]
    rows, _ = record_rows(specs)
    panel = W("QFrame", "Panel1", (528, 8, 640, 570), props=[("frameShape", enum("QFrame::StyledPanel"))],
              children=rows + [edit("DBEdit11", SOURCE, "id", 8, 500, 60, hidden=True)])
    return ("TFormMeldestellen", "Meldestellen", (1200, 680), [
        grid("DBGrid1", (16, 8, 490, 610), SOURCE, ["id|ID|40", "name|Name|200", "vorname|Vorname|200"]),
        navigator("DBNavigator1", (16, 624, 440, 32), SOURCE),
        panel,
        take_over_button("Button3", 920, 612),
        button("Button1", "schließen", 1040, 612, 100),
    ])


def write_dialog(cls, title, size, children):
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by tools/gen_masterdata_ui.py; edit the script, not this file. -->",
           '<ui version="4.0">', " <class>%s</class>" % cls, ' <widget class="QDialog" name="%s">' % cls,
           '  <property name="geometry">%s</property>' % rect(0, 0, *size),
           '  <property name="windowTitle">%s</property>' % s(title)]
    for child in children:
        write_widget(child, out, 2)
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

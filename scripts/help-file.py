#!/usr/bin/env python3
"""Writes the editor's help files (platform/resources/res/tkapphel<letter>.xml, the
names the editor asks for)
from the language resource files: one topic per menu command, toolbar button
and status pane (context 0x10000 + id), per menu (the popup contexts), per
dialog (0x20000 + id), per chart view and chart element (0x50000 + id), and
the index pages the help menu opens. What each topic says comes from
scripts/help_texts.py; a topic it has no text for keeps its prompt.

Usage: scripts/help-file.py   (rewrites the files of every language file found)
"""
import os
import re
import sys
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape, quoteattr

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import help_texts  # noqa: E402  (beside this script)

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RES = os.path.join(TOP, "platform", "resources", "res")

# The first command of each main-menu popup, in the order of its context
# (66536 + index).
POPUP_COMMANDS = [32871, 57634, 57635, 32881, 57643, 32854, 32822, 32824, 57600, 57666, 32789, 32905,
                  32793, 32785, 32850, 32791, 32800, 32807, 32903, 32808, 32814, 57650, 57648]

# The status bar's panes (their help context is 0x10000 + id).
PANES = [50065, 50062, 50059, 50058, 57347, 50046, 50035, 50040, 57350]
# A pane whose own string is empty takes its tip's as the title.
PANE_TITLES = {57350: 57349}

TEXTS = {
    "a": {
        "title": "Z9-Takro Hilfe",
        "index": ("Z9-Takro", "Der grafische Editor für Ablaufketten der Z9-Steuerungen. "
                  "Drücken Sie F1 auf einem Element, einem Befehl oder in einem Dialog, um dessen Thema zu sehen."),
        "contents": ("Inhalt", "Die Themen der Hilfe: Befehle der Menüs und Symbolleisten, "
                     "Ansichten, Elemente der Ablaufkette und Dialoge."),
        "search": ("Hilfe durchsuchen", "Wählen Sie ein Thema über F1 oder Umschalt+F1."),
        "helponhelp": ("Hilfe verwenden",
                       "Die Hilfe hat ein Thema zu jedem Befehl, jeder Ansicht, jedem Element der Ablaufkette "
                       "und jedem Dialog. F1 zeigt das Thema dessen, worin Sie gerade arbeiten. Umschalt+F1 "
                       "schaltet die Direkthilfe ein: Klicken Sie danach auf ein Element, einen Menübefehl oder "
                       "eine Schaltfläche, um dessen Thema zu sehen. Hilfethemen im Menü Hilfe zeigt die "
                       "Startseite. Das Hilfefenster zeigt ein Thema zur Zeit; das nächste Thema erscheint im "
                       "selben Fenster."),
        "command": "Befehl",
        "menu": "Menü",
        "dialog": "Dialog",
        "view": "Ansicht",
        "element": "Element der Ablaufkette",
        "pane": "Statusleiste",
        "main": ("Hauptfenster", "Das Hauptfenster des Editors mit Menüs, Symbolleisten, Bausteinfenstern "
                 "und der Statusleiste."),
        "zoom": ("Zoom", "Der Zoomfaktor der aktiven Ansicht: wählen Sie einen Wert in der Liste oder tippen "
                 "Sie einen ein und drücken Sie Eingabe."),
        "statusbar": "Die Statusleiste zeigt zu jedem Befehl eine kurze Erklärung und rechts den Zustand des "
                     "aktiven Bausteins: Bearbeitungsmodus, Änderungen, Schreibschutz und während der "
                     "Statusanzeige den Zustand der Steuerung.",
        "views": {120: "Übersicht", 121: "Ablaufkette", 122: "Schrittdetail",
                  128: "Tabellen: Operandenliste und permanente Anweisungen"},
        "elements": {103: "Schritt", 104: "Transition", 105: "Verriegelung", 106: "Überwachung",
                     107: "Aktionen", 108: "Bausteinaufruf", 109: "Permanente Anweisung",
                     113: "Bausteinkommentar", 114: "Schrittkommentar", 115: "Querverweise", 116: "Sprung",
                     118: "Kettenende", 123: "Alternativverzweigung", 124: "Simultanverzweigung",
                     125: "Transitionsbedingung", 254: "Zeile einer Liste"},
    },
    "b": {
        "title": "Z9-Takro Help",
        "index": ("Z9-Takro", "The graphical editor of sequence chains for Z9 controllers. "
                  "Press F1 on an element, a command or in a dialog to see its topic."),
        "contents": ("Contents", "The topics of the help: commands of the menus and toolbars, views, "
                     "elements of the chain and dialogs."),
        "search": ("Search the help", "Choose a topic with F1 or Shift+F1."),
        "helponhelp": ("Using help",
                       "The help has a topic for every command, view, element of the chain and dialog. F1 "
                       "shows the topic of what you are working in. Shift+F1 switches the context help on: "
                       "click an element, a menu command or a button afterwards to see its topic. Help topics "
                       "in the Help menu shows the start page. The help window shows one topic at a time; the "
                       "next topic appears in the same window."),
        "command": "Command",
        "menu": "Menu",
        "dialog": "Dialog",
        "view": "View",
        "element": "Element of the chain",
        "pane": "Status bar",
        "main": ("Main window", "The editor's main window with menus, toolbars, block windows and the "
                 "status bar."),
        "zoom": ("Zoom", "The zoom of the active view: choose a value in the list or type one and press "
                 "Enter."),
        "statusbar": "The status bar explains each command briefly and shows on its right the state of the "
                     "active block: edit mode, changes, write protection and, while the status display runs, "
                     "the controller's state.",
        "views": {120: "Overview", 121: "Chain", 122: "Step detail",
                  128: "Tables: operand list and permanent instructions"},
        "elements": {103: "Step", 104: "Transition", 105: "Interlock", 106: "Supervision", 107: "Actions",
                     108: "Block call", 109: "Permanent instruction", 113: "Block comment",
                     114: "Step comment", 115: "Cross references", 116: "Jump", 118: "Chain end",
                     123: "Alternative branch", 124: "Simultaneous branch", 125: "Transition condition",
                     254: "Row of a list"},
    },
}


def clean(text):
    """A menu text as a title: no shortcut, no "...", no "&"."""
    text = text.split("\t")[0]
    text = text.replace("...", "").replace("&", "")
    return text.strip()


def first_command(popup):
    for child in popup:
        if child.tag == "item":
            return int(child.get("id"))
        if child.tag == "popup":
            found = first_command(child)
            if found:
                return found
    return 0


def write(letter, source, target):
    texts = TEXTS.get(letter, TEXTS["b"])
    root = ET.parse(source).getroot()
    strings = {int(s.get("id")): (s.text or "") for s in root.iter("string")}
    topics = {}  # context -> (title, kind, body)

    def add(context, title, kind, body=""):
        if context not in topics and title:
            topics[context] = (title, kind, body)

    language = 0 if letter == "a" else 1

    def described(table, number, fallback=""):
        entry = table.get(number)
        return entry[language] if entry else fallback

    def prompt(command):
        text = strings.get(command, "")
        return text.split("\n")[0].strip()

    for menu in root.iter("menu"):
        for item in menu.iter("item"):
            command = int(item.get("id"))
            add(0x10000 + command, clean(item.get("text", "")), texts["command"],
                described(help_texts.COMMANDS, command, prompt(command)))
        if menu.get("id") == "129":
            for popup in menu.iter("popup"):
                command = first_command(popup)
                if command in POPUP_COMMANDS:
                    add(66536 + POPUP_COMMANDS.index(command), clean(popup.get("text", "")), texts["menu"],
                        described(help_texts.MENUS, command))
    # Toolbar buttons: their tooltip (the text after the prompt) as the title.
    for command, text in strings.items():
        if "\n" in text and (32768 <= command < 50000 or 57344 <= command <= 59999):
            parts = text.split("\n")
            title = clean(parts[1] if parts[1].strip() else parts[0])
            add(0x10000 + command, title, texts["command"],
                described(help_texts.COMMANDS, command, parts[0].strip()))
    # The status bar's panes.
    for pane in PANES:
        title = strings.get(PANE_TITLES.get(pane, pane), "").split("\n")[0].strip() or texts["pane"]
        add(0x10000 + pane, title, texts["pane"], described(help_texts.PANES, pane))
    for dialog in root.iter("dialog"):
        number = int(dialog.get("id"))
        add(0x20000 + number, clean(dialog.get("caption", "")), texts["dialog"],
            described(help_texts.DIALOGS, number))
    add(0x20000 + 129, texts["main"][0], texts["view"], texts["main"][1])
    add(0x1802D, texts["zoom"][0], texts["command"], texts["zoom"][1])
    add(0x500E0, texts["pane"], texts["pane"], texts["statusbar"])
    # Contexts the editor hands on to another one's topic.
    for mapped, source in ((0x1E109, 0x18076), (0x1802D, 0x18009), (0x20602, 0x27008)):
        if source in topics:
            add(mapped, *topics[source])
    for number, title in texts["views"].items():
        add(0x50000 + number, title, texts["view"], described(help_texts.VIEWS, number))
    for number, title in texts["elements"].items():
        add(0x50000 + number, title, texts["element"], described(help_texts.ELEMENTS, number))

    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             "<!-- Written by scripts/help-file.py from the language file; do not edit. -->",
             f"<help language={quoteattr(letter)} title={quoteattr(texts['title'])}>"]
    for name, key in (("Title.htm", "index"), ("tkh00012.htm", "contents"), ("tkh00002.htm", "search"),
                      ("HelpOnHelp", "helponhelp")):
        title, body = texts[key]
        lines.append(f"  <topic name={quoteattr(name)} title={quoteattr(title)}>{escape(body)}</topic>")
    for context in sorted(topics):
        title, kind, body = topics[context]
        lines.append(f'  <topic context="0x{context:X}" kind={quoteattr(kind)} title={quoteattr(title)}>'
                     f"{escape(body)}</topic>")
    lines.append("</help>")
    with open(target, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return len(topics)


def main():
    for name in sorted(os.listdir(RES)):
        match = re.fullmatch(r"tkres([a-z])\.xml", name)
        if not match:
            continue
        letter = match.group(1)
        target = os.path.join(RES, f"tkapphel{letter}.xml")
        count = write(letter, os.path.join(RES, name), target)
        print(f"{os.path.relpath(target, TOP)}: {count} topics")
    return 0


if __name__ == "__main__":
    sys.exit(main())

"""The texts of the editor's help topics: what each command, dialog, view,
chart element, status pane and menu does, in German and English.

scripts/help-file.py takes them into the help files; a topic without an entry
here keeps only its title and the prompt of its language file.
Each entry is (German, English).
"""

# Menu commands and toolbar buttons, by command id.
COMMANDS = {
    # File
    57600: ("Legt einen neuen Baustein oder eine neue Quelle an. Im Dialog des Projekts wählen Sie den Ordner "
            "und den Namen; der neue Baustein öffnet sich in einem eigenen Bausteinfenster.",
            "Creates a new block or source. In the project's dialog you choose the folder and the name; the new "
            "block opens in a block window of its own."),
    57601: ("Öffnet einen vorhandenen Baustein oder eine Quelle des Projekts. Wählen Sie das Objekt im Dialog "
            "des Projekts und bestätigen Sie mit OK, Eingabe oder einem Doppelklick.",
            "Opens an existing block or source of the project. Choose the object in the project's dialog and "
            "confirm with OK, Enter or a double click."),
    57602: ("Schließt den aktiven Baustein. Ist er geändert, fragt der Editor, ob er gespeichert werden soll.",
            "Closes the active block. When it was changed, the editor asks whether to save it."),
    57603: ("Speichert den aktiven Baustein: er wird übersetzt und im Projekt abgelegt. Meldungen des "
            "Übersetzers erscheinen in der Ausgabeleiste; ein Doppelklick auf eine Meldung springt zu ihrer "
            "Stelle.",
            "Saves the active block: it is compiled and stored in the project. The compiler's messages appear "
            "in the output bar; a double click on a message goes to its place."),
    57604: ("Speichert den aktiven Baustein unter einem anderen Namen oder einer anderen Nummer im Projekt.",
            "Saves the active block under another name or number in the project."),
    32776: ("Erzeugt aus dem Baustein eine Quelle (Text der Ablaufkette) und legt sie im Quellenordner des "
            "Projekts ab.",
            "Generates a source (the chart as text) from the block and stores it in the project's sources "
            "folder."),
    32771: ("Übersetzt die Quelle in ihren Funktionsbaustein. Fehler und Warnungen erscheinen in der "
            "Ausgabeleiste.",
            "Compiles the source into its function block. Errors and warnings appear in the output bar."),
    32773: ("Erzeugt den Instanz-Datenbaustein zum gespeicherten Baustein. Der Baustein muss dazu ungeändert "
            "sein.",
            "Generates the instance data block of the saved block. The block must be unchanged for this."),
    32774: ("Zeigt die Objekteigenschaften des Bausteins im Projekt (Name, Autor, Familie, Version).",
            "Shows the block's object properties in the project (name, author, family, version)."),
    32775: ("Prüft den Baustein, ohne ihn zu speichern; die Meldungen erscheinen in der Ausgabeleiste.",
            "Checks the block without saving it; the messages appear in the output bar."),
    32868: ("Druckt die aktive Ansicht des Bausteins mit den Einstellungen der Druckbeschreibung.",
            "Prints the active view of the block with the settings of the print description."),
    32886: ("Zeigt die Seiten so, wie sie gedruckt würden. Aus der Seitenansicht heraus können Sie blättern und "
            "drucken.",
            "Shows the pages as they would be printed. From the preview you can turn the pages and print."),
    57605: ("Richtet die Seite der aktiven Ansicht ein: Papier und Ausrichtung, in der diese Ansicht gedruckt wird.",
            "Sets up the page of the active view: the paper and the orientation this view prints in."),
    57606: ("Wählt den Drucker und richtet Papier und Ausrichtung ein.",
            "Chooses the printer and sets up paper and orientation."),
    57616: ("Öffnet einen der zuletzt geschlossenen Bausteine wieder.",
            "Opens one of the blocks closed last again."),
    32826: ("Schließt alle Bausteinfenster. Für jeden geänderten Baustein fragt der Editor, ob er gespeichert "
            "werden soll; Abbrechen hält an.",
            "Closes all block windows. For each changed block the editor asks whether to save it; Cancel stops."),
    57665: ("Beendet den Editor. Geänderte Bausteine werden vorher zum Speichern angeboten.",
            "Ends the editor. Changed blocks are offered for saving first."),
    # Edit
    57643: ("Macht den letzten Bearbeitungsschritt rückgängig. Die Liste am Pfeil der Symbolleiste zeigt die "
            "Schritte; ein Klick auf einen Eintrag nimmt ihn und alle späteren zurück.",
            "Undoes the last editing step. The list at the toolbar's arrow shows the steps; a click on an entry "
            "undoes it and all later ones."),
    57644: ("Stellt den zuletzt rückgängig gemachten Schritt wieder her. Die Liste am Pfeil der Symbolleiste "
            "zeigt die Schritte.",
            "Redoes the step undone last. The list at the toolbar's arrow shows the steps."),
    57635: ("Schneidet die markierten Elemente oder den markierten Text aus und legt sie in die "
            "Zwischenablage.",
            "Cuts the selected elements or the selected text and puts them on the clipboard."),
    57634: ("Kopiert die markierten Elemente oder den markierten Text in die Zwischenablage.",
            "Copies the selected elements or the selected text to the clipboard."),
    57637: ("Fügt den Inhalt der Zwischenablage an der Markierung ein, wenn er dort erlaubt ist.",
            "Pastes the clipboard's contents at the selection where they are allowed."),
    32783: ("Löscht die markierten Elemente. Was nicht gelöscht werden kann, meldet der Editor mit einem "
            "Signalton.",
            "Deletes the selected elements. What cannot be deleted, the editor answers with a beep."),
    32936: ("Leert die markierten Elemente: Bedingungen, Aktionen und Kommentare werden entfernt, die Struktur "
            "der Kette bleibt.",
            "Empties the selected elements: conditions, actions and comments are removed, the chain's "
            "structure stays."),
    57636: ("Sucht einen Text in Namen, Operanden und Kommentaren des Bausteins und ersetzt ihn auf Wunsch, "
            "einzeln oder überall.",
            "Finds a text in the block's names, operands and comments and replaces it on request, one by one "
            "or everywhere."),
    32853: ("Springt zu einem Schritt oder einer Transition, die Sie mit Nummer oder Name angeben.",
            "Goes to a step or transition that you give by number or name."),
    32854: ("Springt zum Ziel des Querverweises am markierten Element, etwa zu einem aufgerufenen Baustein.",
            "Goes to the target of the cross reference at the selected element, such as a called block."),
    32782: ("Öffnet die Eigenschaften des markierten Elements: Name, Nummer und Kommentar eines Schritts oder "
            "einer Transition, Operand und Bestimmungszeichen einer Aktion.",
            "Opens the properties of the selected element: name, number and comment of a step or transition, "
            "operand and qualifier of an action."),
    32901: ("Nummeriert Schritte und Transitionen neu, ab den Startnummern, die Sie angeben: in der "
            "Teilkette, der Kette oder im ganzen Baustein.",
            "Renumbers steps and transitions from the start numbers you give: in the part of the chain, the "
            "chain or the whole block."),
    32956: ("Ordnet den Operanden der Markierung Symbole der Symboltabelle zu.",
            "Assigns symbols of the symbol table to the operands of the selection."),
    32913: ("Schaltet die automatische Ergänzung von Operanden beim Tippen ein oder aus.",
            "Switches the automatic completion of operands while typing on or off."),
    32928: ("Ergänzt den Operanden an der Schreibmarke aus der Symboltabelle.",
            "Completes the operand at the caret from the symbol table."),
    32884: ("Zeigt die Querverweise des markierten Operanden: wo er im Programm gelesen und geschrieben wird.",
            "Shows the cross references of the selected operand: where it is read and written in the program."),
    32952: ("Zeigt die Querverweise des aufgerufenen Bausteins.",
            "Shows the cross references of the called block."),
    32960: ("Gleicht den markierten Bausteinaufruf an die Schnittstelle des aufgerufenen Bausteins an.",
            "Aligns the selected block call with the interface of the called block."),
    32962: ("Sucht die nächste Stelle, an der die lokale Variable verwendet wird.",
            "Finds the next place where the local variable is used."),
    32963: ("Markiert die nächste Stelle, an der die lokale Variable verwendet wird.",
            "Selects the next place where the local variable is used."),
    # Insert
    32785: ("Fügt eine neue Kette mit einem Schritt und einer Transition in den Baustein ein.",
            "Inserts a new chain with one step and one transition into the block."),
    32786: ("Fügt unter der Markierung einen Schritt und eine Transition ein.",
            "Inserts a step and a transition below the selection."),
    32787: ("Fügt am Ende der Teilkette einen Sprung zu einem Schritt ein.",
            "Inserts a jump to a step at the end of the part of the chain."),
    32788: ("Schließt die Teilkette mit einem Kettenende ab.",
            "Ends the part of the chain with a chain end."),
    32789: ("Öffnet eine Alternativverzweigung: genau einer der Zweige wird durchlaufen, der erste, dessen "
            "Transition schaltet.",
            "Opens an alternative branch: exactly one of the branches runs, the first whose transition fires."),
    32790: ("Führt die Zweige einer Alternativverzweigung wieder zusammen.",
            "Joins the branches of an alternative branch again."),
    32791: ("Öffnet eine Simultanverzweigung: alle Zweige werden gleichzeitig durchlaufen.",
            "Opens a simultaneous branch: all branches run at the same time."),
    32792: ("Führt die Zweige einer Simultanverzweigung wieder zusammen; die Kette geht weiter, wenn alle "
            "Zweige angekommen sind.",
            "Joins the branches of a simultaneous branch again; the chain goes on when all branches have "
            "arrived."),
    32850: ("Fügt eine permanente Bedingung ein, die in jedem Zyklus vor oder nach der Kette bearbeitet wird.",
            "Inserts a permanent condition, processed in every cycle before or after the chain."),
    32851: ("Fügt einen permanenten Bausteinaufruf ein, der in jedem Zyklus vor oder nach der Kette "
            "bearbeitet wird.",
            "Inserts a permanent block call, processed in every cycle before or after the chain."),
    32793: ("Fügt in die Bedingung einen Schließer ein: er ist erfüllt, wenn der Operand 1 ist.",
            "Inserts a normally open contact into the condition: it is true when the operand is 1."),
    32794: ("Fügt in die Bedingung einen Öffner ein: er ist erfüllt, wenn der Operand 0 ist.",
            "Inserts a normally closed contact into the condition: it is true when the operand is 0."),
    32795: ("Fügt in die Bedingung einen Vergleicher ein, der zwei Werte vergleicht.",
            "Inserts a comparator into the condition, which compares two values."),
    32796: ("Fügt einen Oder-Zweig parallel zur Markierung ein.",
            "Inserts an OR branch parallel to the selection."),
    32797: ("Verbindet zwei Zweige der Bedingung.",
            "Connects two branches of the condition."),
    32905: ("Fügt in die Bedingung eine UND-Box ein: sie ist erfüllt, wenn alle Eingänge erfüllt sind.",
            "Inserts an AND box into the condition: it is true when all its inputs are true."),
    32906: ("Fügt in die Bedingung eine ODER-Box ein: sie ist erfüllt, wenn ein Eingang erfüllt ist.",
            "Inserts an OR box into the condition: it is true when one of its inputs is true."),
    32907: ("Fügt der markierten Box einen weiteren Eingang hinzu.",
            "Adds one more input to the selected box."),
    32908: ("Negiert den markierten Eingang oder Ausgang.",
            "Negates the selected input or output."),
    32909: ("Fügt in die Bedingung einen Vergleicher ein, der zwei Werte vergleicht.",
            "Inserts a comparator into the condition, which compares two values."),
    32911: ("Zeigt die Bedingungen im Kontaktplan (KOP).",
            "Shows the conditions as ladder logic (LAD)."),
    32912: ("Zeigt die Bedingungen im Funktionsplan (FUP).",
            "Shows the conditions as function block diagram (FBD)."),
    32858: ("Fügt dem markierten Schritt eine Aktionszeile hinzu: Bestimmungszeichen und Operand tippen Sie "
            "in ihre Zellen.",
            "Adds an action line to the selected step: you type the qualifier and the operand into its cells."),
    32914: ("Fügt in die Überwachung die Überwachungszeit U ein.",
            "Inserts the supervision time U into the supervision."),
    32915: ("Fügt in die Überwachung die Schrittzeit T ein.",
            "Inserts the step time T into the supervision."),
    32863: ("Beendet ein gewähltes Werkzeug; danach markiert ein Klick wieder Elemente.",
            "Ends a chosen tool; afterwards a click selects elements again."),
    32887: ("Schaltet zwischen Werkzeugmodus und direktem Einfügen um: im Werkzeugmodus bleibt ein gewähltes "
            "Werkzeug aktiv, bis Sie es beenden.",
            "Switches between tool mode and direct insertion: in tool mode a chosen tool stays active until you "
            "end it."),
    # View
    32808: ("Zeigt die Ketten des Bausteins nebeneinander mit Schritten, Transitionen und Bedingungen.",
            "Shows the block's chains side by side with steps, transitions and conditions."),
    32809: ("Zeigt nur eine Kette; mit Zur nächsten Kette und Zur vorigen Kette blättern Sie.",
            "Shows one chain only; Next chain and Previous chain turn the chains."),
    32810: ("Zeigt den markierten Schritt mit seinen Aktionen, der Verriegelung, der Überwachung und den "
            "Transitionen davor und danach.",
            "Shows the selected step with its actions, interlock, supervision and the transitions before and "
            "after it."),
    32865: ("Zeigt die permanenten Anweisungen, die in jedem Zyklus vor und nach der Kette bearbeitet werden.",
            "Shows the permanent instructions, processed in every cycle before and after the chain."),
    32980: ("Zeigt die Eigenschaften des Bausteins: Name, Typ, Ablagepfad, Autor, Zeitstempel und Längen.",
            "Shows the block's properties: name, type, storage path, author, time stamps and lengths."),
    32981: ("Zeigt die Compileroptionen des Bausteins.",
            "Shows the block's compiler options."),
    32982: ("Zeigt die Variablen der Bausteinschnittstelle.",
            "Shows the variables of the block's interface."),
    32811: ("Vergrößert die Darstellung der aktiven Ansicht um eine Stufe.",
            "Zooms the active view in by one step."),
    32812: ("Verkleinert die Darstellung der aktiven Ansicht um eine Stufe.",
            "Zooms the active view out by one step."),
    32813: ("Stellt den Zoomfaktor der aktiven Ansicht im Dialog ein.",
            "Sets the zoom of the active view in a dialog."),
    32814: ("Zeigt die Operanden mit ihren Symbolen statt mit ihren Adressen, oder wieder mit den Adressen; das Häkchen zeigt die symbolische Darstellung.",
            "Shows the operands by their symbols instead of their addresses, or by their addresses again; the check mark shows the symbolic display."),
    32897: ("Vergrößert einen Bereich: ziehen Sie ein Rechteck um den Teil der Kette, den Sie sehen wollen.",
            "Zooms to an area: drag a rectangle around the part of the chain you want to see."),
    32815: ("Blendet die Kommentare der Schritte und Transitionen ein oder aus.",
            "Shows or hides the comments of steps and transitions."),
    32932: ("Zeigt das Objekt der markierten Übersetzungsmeldung im Bausteinfenster und markiert es.",
            "Shows the object of the selected compile message in the block window and selects it."),
    32840: ("Zeigt in der Einzelkette die nächste Kette.", "Shows the next chain in the single-chain view."),
    32842: ("Zeigt in der Einzelkette die vorige Kette.", "Shows the previous chain in the single-chain view."),
    32859: ("Löscht die markierte Kette mit allen Schritten und Transitionen.",
            "Deletes the selected chain with all its steps and transitions."),
    32885: ("Blendet die Ausgabeleiste mit den Übersetzungsmeldungen, der Schnittstelle, den Operanden und den Querverweisen ein oder aus.",
            "Shows or hides the output bar with the compile messages, the interface, the operands and the cross references."),
    32895: ("Blendet die Schnittstellenleiste ein oder aus, in der Sie die Variablen des Bausteins "
            "bearbeiten.",
            "Shows or hides the interface bar, in which you edit the block's variables."),
    32968: ("Dockt die Schnittstellenleiste links an.", "Docks the interface bar on the left."),
    32969: ("Dockt die Schnittstellenleiste oben an.", "Docks the interface bar at the top."),
    32970: ("Dockt die Schnittstellenleiste rechts an.", "Docks the interface bar on the right."),
    32971: ("Dockt die Schnittstellenleiste unten an.", "Docks the interface bar at the bottom."),
    32871: ("Wählt, welche Symbolleisten sichtbar sind: Standard, Ansicht, Kette und Bedingung.",
            "Chooses which toolbars show: standard, view, chain and condition."),
    32926: ("Blendet die Ausgabeleiste mit den Meldungen des Übersetzers ein oder aus.",
            "Shows or hides the output bar with the compiler's messages."),
    32780: ("Springt zur nächsten Meldung des Übersetzers und markiert ihre Stelle im Baustein.",
            "Goes to the compiler's next message and selects its place in the block."),
    32781: ("Springt zur vorigen Meldung des Übersetzers und markiert ihre Stelle im Baustein.",
            "Goes to the compiler's previous message and selects its place in the block."),
    32838: ("Öffnet das Kontextmenü des markierten Elements an der Stelle der Tastatur.",
            "Opens the context menu of the selected element at the keyboard's position."),
    # Target system
    32800: ("Lädt den gespeicherten Baustein und seinen Instanz-Datenbaustein in die Steuerung. Der Baustein "
            "muss dazu ungeändert sein.",
            "Downloads the saved block and its instance data block to the controller. The block must be "
            "unchanged for this."),
    32806: ("Wählt den Instanz-Datenbaustein, mit dem die Statusanzeige die Werte der Kette liest.",
            "Chooses the instance data block from which the status display reads the chain's values."),
    32807: ("Schaltet die Statusanzeige ein oder aus: der Editor zeigt die aktiven Schritte, die Werte der "
            "Operanden und die erfüllten Bedingungen, wie die Steuerung sie gerade hat.",
            "Switches the status display on or off: the editor shows the active steps, the operands' values "
            "and the fulfilled conditions as the controller has them now."),
    32869: ("Öffnet den Dialog, in dem Sie die Ablaufkette in der Steuerung steuern: Betriebsart "
            "(Automatik, Hand, Tippen), Schritte anwählen und Fehler quittieren.",
            "Opens the dialog in which you control the sequencer in the controller: mode (automatic, manual, "
            "jog), selecting steps and acknowledging errors."),
    32951: ("Lässt die Ansicht dem aktiven Schritt folgen, während die Statusanzeige läuft.",
            "Lets the view follow the active step while the status display runs."),
    32930: ("Liest die Forceliste der Steuerung sofort neu. Der Eintrag ist markiert, solange in der "
            "Steuerung Eingänge geforct sind. Nur bei einer erreichbaren Steuerung, die eine Forceliste führt.",
            "Reads the controller's force list again at once. The entry is checked while inputs are forced in "
            "the controller. Only with a reachable controller that keeps a force list."),
    32973: ("Zeigt das Protokoll der Online-Aktionen: wann welche Aktion an welchem Baustein ausgeführt "
            "wurde, mit dem Zustand davor und danach.",
            "Shows the log of online actions: when which action was carried out on which block, with the "
            "state before and after."),
    32872: ("Synchronisiert die Kette mit der Steuerung: Schritte, die Sie markieren, werden in der "
            "Steuerung aktiviert.",
            "Synchronises the chain with the controller: steps that you mark are activated in the controller."),
    32873: ("Aktiviert die markierten Schritte in der Steuerung und beendet die Synchronisation.",
            "Activates the marked steps in the controller and ends the synchronisation."),
    32874: ("Liest den Instanz-Datenbaustein für die Synchronisation neu.",
            "Reads the instance data block for the synchronisation again."),
    32875: ("Schaltet das Werkzeug ein, mit dem Sie Schritte für die Synchronisation markieren.",
            "Switches on the tool with which you mark steps for the synchronisation."),
    # Options
    32822: ("Öffnet die Einstellungen des Editors: Standardansicht, Darstellung der Bedingungen, Farben und "
            "Schriften, Druck und Übersetzer.",
            "Opens the editor's settings: default view, notation of the conditions, colours and fonts, "
            "printing and compiler."),
    32879: ("Öffnet die Compilereinstellungen des Bausteins: Schrittstruktur, Zielmaschine, Optionen, "
            "Warnungen und Meldungen.",
            "Opens the block's compiler settings: step structure, target machine, options, warnings and "
            "messages."),
    # Window
    57648: ("Öffnet ein weiteres Fenster auf denselben Baustein.",
            "Opens one more window on the same block."),
    32940: ("Wechselt zum nächsten Bausteinfenster.", "Changes to the next block window."),
    32942: ("Wechselt zum vorigen Bausteinfenster.", "Changes to the previous block window."),
    32892: ("Wechselt in den nächsten Bereich des Bausteinfensters.",
            "Changes to the next pane of the block window."),
    32827: ("Speichert die Anordnung des Hauptfensters, seiner Leisten und der Bausteinfenster des aktiven "
            "Bausteins mit ihren Ansichten.",
            "Saves the arrangement of the main window, its bars and the block windows of the active block with "
            "their views."),
    32828: ("Stellt die gespeicherte Anordnung wieder her: die Bausteinfenster des aktiven Bausteins zeigen "
            "wieder die gespeicherten Ansichten an ihren Plätzen.",
            "Restores the saved arrangement: the block windows of the active block show the saved views at "
            "their places again."),
    # Help
    57666: ("Zeigt die Startseite der Hilfe.", "Shows the start page of the help."),
    32829: ("Zeigt den Inhalt der Hilfe: die Themen der Befehle, Ansichten und Dialoge.",
            "Shows the contents of the help: the topics of the commands, views and dialogs."),
    57668: ("Zeigt, wie Sie ein Thema der Hilfe finden: mit F1 oder der Direkthilfe.",
            "Shows how you find a topic of the help: with F1 or the context help."),
    57670: ("Zeigt die Hilfe zu dem, worin Sie gerade arbeiten.",
            "Shows the help on what you are working in."),
    57669: ("Schaltet die Direkthilfe ein: klicken Sie danach auf ein Element, einen Befehl oder eine "
            "Schaltfläche, um dessen Thema zu sehen.",
            "Switches the context help on: click an element, a command or a button afterwards to see its "
            "topic."),
    32832: ("Erklärt, wie Sie die Hilfe benutzen.", "Explains how to use the help."),
    57664: ("Zeigt die Version des Editors und für wen er lizenziert ist.",
            "Shows the editor's version and who it is licensed to."),
}

# Dialogs, by dialog id.
DIALOGS = {
    100: ("Zeigt die Version des Editors, die technische Version und für wen er lizenziert ist.",
          "Shows the editor's version, the technical version and who it is licensed to."),
    121: ("Die Version der Bedingungsdarstellung.", "The version of the condition control."),
    160: ("Die Einstellungen des Editors: die Ansicht, in der ein Baustein öffnet, die Darstellung der "
          "Bedingungen (KOP oder FUP) und wie Operanden geschrieben werden.",
          "The editor's settings: the view a block opens in, the notation of the conditions (LAD or FBD) and "
          "how operands are written."),
    142: ("Farben, Schriften und Größen, mit denen Ketten und Bedingungen gezeichnet werden.",
          "The colours, fonts and sizes with which chains and conditions are drawn."),
    143: ("Die Compileroptionen, mit denen neue Bausteine übersetzt werden.",
          "The compiler options with which new blocks are compiled."),
    1291: ("Welche Meldungen der Übersetzer ausgibt und ob Alarme für Verriegelung und Überwachung erzeugt "
           "werden.",
           "Which messages the compiler gives and whether alarms are made for interlock and supervision."),
    1290: ("Die Programme, die der Editor von sich aus startet.",
           "The programs that the editor starts by itself."),
    1093: ("Was gedruckt wird: Ansichten, Deckblatt, Schnittstelle, Operandenliste und Querverweise.",
           "What is printed: views, cover page, interface, operand list and cross references."),
    1543: ("Wählt eine Schrift für die Darstellung.", "Chooses a font for the drawing."),
    1289: ("Wählt, welche Symbolleisten sichtbar sind.", "Chooses which toolbars show."),
    181: ("Nummeriert Schritte und Transitionen neu, ab den Startnummern, die Sie angeben: in der Teilkette, "
          "der Kette oder im ganzen Baustein.",
          "Renumbers steps and transitions from the start numbers you give: in the part of the chain, the "
          "chain or the whole block."),
    196: ("Ein Hinweis des Editors, den Sie für künftige Fälle abschalten können.",
          "A note of the editor that you can switch off for later cases."),
    1538: ("Wählt Drucker, Seiten und Anzahl für den Druck.",
           "Chooses printer, pages and copies for printing."),
    179: ("Die Nummer des Funktionsbausteins, in den die Quelle übersetzt wird.",
          "The number of the function block that the source is compiled into."),
    139: ("Sucht einen Text in Namen, Operanden und Kommentaren und ersetzt ihn: Weitersuchen geht zur "
          "nächsten Stelle, Ersetzen ersetzt sie, Alle ersetzen ersetzt jede Stelle in einem Schritt, der sich "
          "rückgängig machen lässt.",
          "Finds a text in names, operands and comments and replaces it: Find next goes to the next place, "
          "Replace replaces it, Replace all replaces every place in one step that can be undone."),
    136: ("Stellt den Zoomfaktor der aktiven Ansicht ein.", "Sets the zoom of the active view."),
    134: ("Name, Nummer, Kommentar und Anfangsschritt des Schritts.",
          "The step's name, number, comment and initial flag."),
    135: ("Name, Nummer und Kommentar der Transition.", "The transition's name, number and comment."),
    1090: ("Bestimmungszeichen, Operand und Zeit der Aktion.", "The action's qualifier, operand and time."),
    157: ("Springt zu einem Schritt oder einer Transition, die Sie mit Nummer oder Name angeben.",
          "Goes to a step or transition that you give by number or name."),
    188: ("Die Druckbeschreibung: welche Teile des Bausteins gedruckt werden und in welcher Größe.",
          "The print description: which parts of the block are printed and at which size."),
    141: ("Wählt den Instanz-Datenbaustein, mit dem die Statusanzeige arbeitet.",
          "Chooses the instance data block the status display works with."),
    144: ("Erzeugt den Instanz-Datenbaustein des Bausteins unter der Nummer, die Sie angeben.",
          "Generates the block's instance data block under the number you give."),
    132: ("Lädt Baustein und Instanz-Datenbaustein in die Steuerung.",
          "Downloads the block and the instance data block to the controller."),
    242: ("Vergleicht einen Bausteinaufruf mit der Schnittstelle des aufgerufenen Bausteins und gleicht die "
          "Parameter an.",
          "Compares a block call with the interface of the called block and aligns its parameters."),
    209: ("Bereitet die Ablaufkette in der Steuerung für das Steuern vor.",
          "Prepares the sequencer in the controller for control."),
    1544: ("Die letzten Einträge des Protokolls der Online-Aktionen, die ältesten zuerst.",
           "The last entries of the log of online actions, the oldest first."),
    1293: ("Die Schritte, die bei der Synchronisation in der Steuerung aktiviert werden.",
           "The steps that the synchronisation activates in the controller."),
    197: ("Steuert die Ablaufkette in der Steuerung: Betriebsart Automatik, Hand oder Tippen, Schritte "
          "anwählen, Fehler quittieren.",
          "Controls the sequencer in the controller: automatic, manual or jog mode, selecting steps, "
          "acknowledging errors."),
}

# Views and chart elements, by the number of their help context.
VIEWS = {
    120: ("Zeigt alle Ketten des Bausteins verkleinert; ein Klick wählt die Stelle, die die Kettenansicht "
          "zeigt.",
          "Shows all the block's chains reduced; a click chooses the place the chain view shows."),
    121: ("Zeigt die Ablaufkette mit Schritten, Transitionen, Verzweigungen und Bedingungen. Sie markieren "
          "mit Maus und Pfeiltasten, benennen durch Tippen um und fügen über Menüs und Symbolleisten ein.",
          "Shows the sequence chain with steps, transitions, branches and conditions. You select with the "
          "mouse and the arrow keys, rename by typing and insert through the menus and toolbars."),
    122: ("Zeigt einen Schritt mit Aktionen, Verriegelung, Überwachung und den Transitionen davor und danach.",
          "Shows one step with actions, interlock, supervision and the transitions before and after it."),
    128: ("Die Operandenliste zeigt die Operanden des Bausteins mit Symbol und Kommentar; die permanenten "
          "Anweisungen werden in jedem Zyklus vor und nach der Kette bearbeitet.",
          "The operand list shows the block's operands with symbol and comment; the permanent instructions "
          "are processed in every cycle before and after the chain."),
}

ELEMENTS = {
    103: ("Ein Schritt der Kette. Ist er aktiv, werden seine Aktionen ausgeführt; er bleibt aktiv, bis die "
          "Transition danach schaltet. Doppelklick öffnet das Schrittdetail.",
          "A step of the chain. While it is active its actions run; it stays active until the transition "
          "after it fires. A double click opens the step detail."),
    104: ("Eine Transition: schaltet weiter zum nächsten Schritt, sobald ihre Bedingung erfüllt ist.",
          "A transition: moves on to the next step as soon as its condition is true."),
    105: ("Die Verriegelung eines Schritts: nur wenn sie erfüllt ist, werden seine verriegelten Aktionen "
          "ausgeführt; sonst meldet der Schritt einen Fehler.",
          "A step's interlock: only while it is true do the step's interlocked actions run; otherwise the step "
          "reports an error."),
    106: ("Die Überwachung eines Schritts: ist sie erfüllt, meldet der Schritt einen Fehler, und die Kette "
          "schaltet nicht weiter.",
          "A step's supervision: when it is true, the step reports an error and the chain does not move on."),
    107: ("Die Aktionen eines Schritts: je Zeile Bestimmungszeichen (etwa N, S, R, D, L) und Operand.",
          "A step's actions: per line a qualifier (such as N, S, R, D, L) and an operand."),
    108: ("Ein Bausteinaufruf in den Aktionen oder den permanenten Anweisungen, mit seinen Parametern.",
          "A block call in the actions or the permanent instructions, with its parameters."),
    109: ("Eine permanente Anweisung: in jedem Zyklus vor oder nach der Kette bearbeitet.",
          "A permanent instruction: processed in every cycle before or after the chain."),
    113: ("Der Kommentar des Bausteins.", "The block's comment."),
    114: ("Der Kommentar eines Schritts: Titel und Text.", "A step's comment: title and text."),
    115: ("Die Querverweise eines Operanden: wo er im Programm verwendet wird.",
          "An operand's cross references: where it is used in the program."),
    116: ("Ein Sprung: die Kette geht am genannten Schritt weiter.",
          "A jump: the chain goes on at the step it names."),
    118: ("Das Ende einer Teilkette: hier endet der Ablauf dieses Zweigs.",
          "The end of a part of the chain: the branch's sequence ends here."),
    123: ("Eine Alternativverzweigung: genau einer der Zweige wird durchlaufen, der erste, dessen Transition "
          "schaltet.",
          "An alternative branch: exactly one branch runs, the first whose transition fires."),
    124: ("Eine Simultanverzweigung: alle Zweige werden gleichzeitig durchlaufen und wieder zusammengeführt.",
          "A simultaneous branch: all branches run at the same time and are joined again."),
    125: ("Die Bedingung einer Transition in KOP oder FUP: Kontakte, Boxen und Vergleicher mit ihren "
          "Operanden.",
          "A transition's condition in LAD or FBD: contacts, boxes and comparators with their operands."),
    254: ("Eine Zeile einer Liste: Doppelklick oder Eingabe öffnet sie zum Bearbeiten.",
          "A row of a list: a double click or Enter opens it for editing."),
}

# Status bar panes, by indicator id.
PANES = {
    50035: ("Der Bearbeitungsmodus: EINF fügt Text ein, ÜB überschreibt, LESEN heißt, der Baustein kann hier "
            "nicht geändert werden. Ein Doppelklick schaltet zwischen Einfügen und Überschreiben um.",
            "The edit mode: INS inserts text, OVR overwrites, READ means the block cannot be changed here. A "
            "double click switches between insert and overwrite."),
    50040: ("Ob der Baustein geändert wurde und neu übersetzt werden muss.",
            "Whether the block was changed and has to be compiled again."),
    50046: ("Ob der Ordner des Bausteins schreibgeschützt ist.",
            "Whether the block's folder is write-protected."),
    50058: ("Zahlen der Statusanzeige für die Fehlersuche.", "Figures of the status display for diagnosis."),
    50059: ("Zahlen der Statusanzeige für die Fehlersuche.", "Figures of the status display for diagnosis."),
    50062: ("Der Betriebszustand der Steuerung während der Statusanzeige.",
            "The controller's operating state while the status display runs."),
    50065: ("Der Online-Pfad, über den der Baustein in der Steuerung beobachtet wird.",
            "The online path through which the block is watched in the controller."),
    57347: ("Rot, wenn die Statusanzeige einen Fehler der Kette meldet.",
            "Red when the status display reports an error of the chain."),
    57350: ("Der Benutzer, der beim Zugriffsschutz des Projekts angemeldet ist.",
            "The user logged on at the project's access control."),
}

# The main menu's popups, by their first command.
MENUS = {
    57600: ("Bausteine anlegen, öffnen, speichern, drucken und schließen.",
            "Creating, opening, saving, printing and closing blocks."),
    57643: ("Rückgängig, Wiederherstellen, Zwischenablage, Löschen, Suchen und Eigenschaften.",
            "Undo, redo, clipboard, delete, find and properties."),
    32808: ("Ansichten des Bausteins, Zoom, Leisten und Kommentare.",
            "Views of the block, zoom, bars and comments."),
    32800: ("Laden in die Steuerung, Statusanzeige, Steuern und Synchronisieren der Ablaufkette.",
            "Download to the controller, status display, control and synchronisation of the sequencer."),
    57648: ("Bausteinfenster öffnen, anordnen und wechseln.", "Opening, arranging and changing block windows."),
    57666: ("Hilfethemen, Direkthilfe und die Version des Editors.",
            "Help topics, context help and the editor's version."),
}

// What a screen reader learns of a dialog's controls: a control with no
// text of its own is named by the label beside it on the screen, and
// related to it both ways; a group box holds the controls it frames; the
// program's icon bears the program's name. What a sighted user sees, and
// the keyboard, stay as they are.
#pragma once

#include <vector>

#include "AfxQt.h"

class QLabel;

// Runs once a dialog's controls are built, before it shows. base gives the
// dialog's base units (a line of its text is one base unit high).
void AfxMakeAccessible(QWidget* dlg, std::vector<AfxControl>& controls, const QSize& base);

// The text a label widget is given for what it shows: once the label names
// a control, the toolkit would take an '&' in it for a mark, so it is
// written doubled and still shows as one.
QString AfxLabelWidgetText(const QLabel* label, const QString& shown);

// A control's text as a screen reader reads it: "&" before a character
// only marks it, "&&" is one "&".
QString AfxWithoutMnemonics(const QString& text);

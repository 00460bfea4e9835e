#pragma once
// The border of the host's dialogs.

class QDialog;

// Gives a dialog the dialog border: the program's icon, a title and a close button, no minimise
// or maximise button.
void SetDialogBorder(QDialog* dialog);

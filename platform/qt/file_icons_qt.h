// Icons and type names for the file dialogs' lists, from each file's name and kind alone. The
// toolkit's own provider reads a file to tell its type, and that read blocks on a kernel file, a
// FIFO or a slow mount the dialog merely lists; a file is read only once the user has chosen it.
#pragma once
#include <QFileIconProvider>

class QFileDialog;

// The provider the program's file dialogs share (never null).
QFileIconProvider* NameOnlyFileIcons();
// Gives Dialog the name-only icons; every file dialog the program makes goes through this.
void UseNameOnlyFileIcons(QFileDialog& dialog);

#pragma once
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "RecordTable.h"

class QApplication;
class QMainWindow;

// What every run of the program sets up before its main window: the title,
// the font the window's pixel figures are designed for, and the Czech texts
// of Qt's own buttons and dialogs: Qt's catalogue and the program's own
// additions to it, both shipped in the program directory's translations/.
void NastavAplikaci(QApplication& app);

// The program's whole run, as main() does it: the register starts being
// read on a thread of its own at once, the application and the main window
// are made meanwhile, and the event loop runs until the window closes.
// `adresarProgramu` empty: the executable's directory. `predZobrazenim`,
// when given, gets the main window once it is made, before it is shown.
int BehProgramu(int argc, char* argv[], const QString& adresarProgramu = {},
                const std::function<void(QMainWindow&)>& predZobrazenim = {});

// Starts reading the register `soubor` ahead, for the main window to take
// (an earlier one not taken is dropped).
void ZacniNacitatRegistrPredem(const std::filesystem::path& soubor);
// The register read ahead, when the file now at `soubor` is the one read
// and it was read without error; else nothing (the caller reads the file).
// Waits for the reading to end; hands the table over once.
std::optional<store::RecordTable> PrevezmiRegistrNactenyPredem(const std::filesystem::path& soubor);

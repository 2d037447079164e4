#pragma once

#include <QString>

namespace temirio {

// Where the program keeps its settings file and which folder it works in.
struct TProgramPlaces {
  QString settingsFile;
  // The current directory from start-up on: an empty or relative SavePath and a relative
  // WaveFile are taken from here.
  QString workingFolder;

  friend bool operator==(const TProgramPlaces&, const TProgramPlaces&) = default;
};

// A program with a settings file beside it, or whose folder it may write to, is a portable one:
// the settings file beside it, and its own folder to work in, wherever it was started from. A
// portable copy on a read-only disk keeps its file all the same (a write that fails is shown).
// Only a program with neither, an installed one, keeps the settings file, under the same name,
// in configHome/temirio/ and works in the user's pictures folder.
TProgramPlaces ProgramPlaces(const QString& executablePath, const QString& configHome,
                             const QString& picturesFolder);

// The places of the running program, from its executable and the user's standard folders.
TProgramPlaces RunningProgramPlaces();

// Makes the folder (with its parents, when missing) the current directory. Throws
// temirio::Exception when it cannot.
void EnterWorkingFolder(const QString& folder);

}  // namespace temirio

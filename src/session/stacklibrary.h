#pragma once

#include <QString>

// The stacks a program that is only opened never needs (sharing, positions, map tiles) live in
// libraries of their own beside the program's core library, loaded the first time a feature
// needs one: a start links none of Qt Network, Qt Positioning, libical or the keychain.
namespace StackLibrary {

// The directory the core library was loaded from, where the stacks lie (the build tree's
// library directory, or the installed private one); never a path from outside the program.
QString directory();

// Loads libkestrova-<stack>.so once and returns its entry point named symbol, or nullptr with
// the reason in *why. A library that is already loaded (a test links it) is used as it is.
void *resolve(const char *stack, const char *symbol, QString *why = nullptr);

// Whether libkestrova-<stack>.so is in the process, loaded by resolve() or linked.
bool isLoaded(const char *stack);

// For tests of an installation that lacks a stack: looks there instead from now on.
void setDirectory(const QString &directory);

} // namespace StackLibrary

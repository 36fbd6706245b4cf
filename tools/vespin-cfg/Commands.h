#pragma once

#include <QStringList>

// One function per vespin-cfg command; args are the words after the command name.
// Each returns the process exit code.
int runTokens(const QStringList& args);
int runCheck(const QStringList& args);
int runSave(const QStringList& args);
int runRender(const QStringList& args);

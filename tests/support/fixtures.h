#pragma once

#include <QByteArray>
#include <QString>

namespace Fixtures {

// The bytes of a real, healthy Kestrova database with the full schema and rows stores and
// lists, made through SQLite at scratchPath (which is removed again).
QByteArray databaseBytes(const QString &scratchPath, int rows);

// Bytes that are no database: a fixed pseudo-random sequence.
QByteArray randomBytes(int size);

bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

} // namespace Fixtures
